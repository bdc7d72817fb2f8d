/*
 * Made-up sound and video readers stand in for the first operation of a media chain. A scoped
 * object copies its spec, points a file-level pointer at the copy and registers a factory for two
 * plan codes, and the factory builds a reader from the spec the pointer then holds. The reader's
 * open fills in the source description. Each execute then pushes one packet flagged with its
 * position in the sound or movie, until it returns false at the end.
 */
#include "tests/support/FakeMediaOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/MovieSource.h"
#include "media/OpStatus.h"
#include "model/OpJob.h"

namespace {

const FakeSoundSpec* g_sound = nullptr;
const FakeVideoSpec* g_video = nullptr;

OpBase* makeSound(const OpMakeArgs& a) { return g_sound ? new FakeSoundReader(*g_sound, a.job, a.log) : nullptr; }
OpBase* makeVideo(const OpMakeArgs& a) { return g_video ? new FakeVideoReader(*g_video, a.source, a.log) : nullptr; }

// Rounds before it limits, so a value such as 32767.6 becomes 32768 and is then held at 32767
// instead of overflowing the cast.
int32_t clampInt(double v, double lo, double hi) {
  double r = std::nearbyint(v);
  return static_cast<int32_t>(r < lo ? lo : r > hi ? hi : r);
}

// Takes a value in 16-bit units and scales it to the width of the spec. For 16384, half of full
// scale, 8 bits give 64 and 24 bits give 4194304, stored as the bytes 00 00 40.
void encode(const FakeSoundSpec& spec, double v, uint8_t* out) {
  switch (spec.bits) {
    case 8: {
      int32_t s = clampInt(v / 256.0, -128, 127);
      // The 'raw ' format stores 8-bit sound unsigned with silence at 128, so 64 becomes 192;
      // other formats keep the signed byte.
      out[0] = spec.format == fourCharCode("raw ") ? static_cast<uint8_t>(s + 128) : static_cast<uint8_t>(s);
      break;
    }
    case 16: {
      int16_t s = static_cast<int16_t>(clampInt(v, -32768, 32767));
      std::memcpy(out, &s, 2);
      break;
    }
    case 24: {
      int32_t s = clampInt(v * 256.0, -8388608, 8388607);
      out[0] = static_cast<uint8_t>(s);
      out[1] = static_cast<uint8_t>(s >> 8);
      out[2] = static_cast<uint8_t>(s >> 16);
      break;
    }
    case 32:
      if (spec.floatSamples) {
        float f = static_cast<float>(v / 32767.0);
        std::memcpy(out, &f, 4);
      } else {
        int32_t s = clampInt(v * 65536.0, -2147483648.0, 2147483647.0);
        std::memcpy(out, &s, 4);
      }
      break;
    default:
      // Doubles go out unscaled, still in 16-bit units, unlike the floats above, where 32767
      // becomes 1.0.
      std::memcpy(out, &v, 8);
  }
}

}  // namespace

// The base gets the job's destination figures, or zeros without a job; the spec's own rate and
// depth are reported later, at open, as those of the source.
FakeSoundReader::FakeSoundReader(const FakeSoundSpec& spec, OpJob* job, FILE* logStream)
    : OpBase(job ? job->destRate[0] : 0, job ? job->destRate[1] : 0, job ? job->destBits : 0,
             job ? static_cast<int32_t>(job->sampleCount) : 0, logStream, "FakeRead"),
      spec_(spec) {}

bool FakeSoundReader::open(OpStack* stack) {
  OpBase::open(stack);
  status |= spec_.openStatus;
  OpStackData* top = stack ? stack->top() : nullptr;
  if (top && top->source) {
    MovieSource& source = *top->source;
    source.rate[0] = spec_.rate[0];
    source.rate[1] = spec_.rate[1];
    source.bits = spec_.bits;
    source.channels = 1;
    source.sampleCount = static_cast<int32_t>(spec_.samples.size());
    source.soundFormat.format = spec_.format;
    source.soundFormat.formatFlags = spec_.formatFlags;
    source.soundFormat.sampleSize = static_cast<int16_t>(spec_.bits);
  }
  // The one buffer is reused by each cycle, so it must hold the largest block that can be asked
  // for; negative sizes count as 0. The extra byte keeps the size above zero for an empty sound:
  // 1000 samples at 24 bits take 3001 bytes.
  size_t largest = spec_.samples.size();
  for (int32_t b : spec_.blocks) largest = std::max(largest, static_cast<size_t>(b > 0 ? b : 0));
  buffer_ = Handle::allocate(largest * static_cast<size_t>((spec_.bits + 7) / 8) + 1, true);
  return spec_.openResult;
}

// The cycle number picks the block size and the last size repeats. Ten samples with blocks of 4
// and 3 come out as 4, 3 and 3, flagged first, middle and last. A size of 0 pushes a packet
// without samples and still returns true.
bool FakeSoundReader::execute(OpStack* stack) {
  size_t remaining = spec_.samples.size() - next_;
  if (remaining == 0) return false;
  size_t n = remaining;
  if (!spec_.blocks.empty()) {
    size_t index = static_cast<size_t>(cycles) < spec_.blocks.size() ? static_cast<size_t>(cycles) : spec_.blocks.size() - 1;
    n = std::min(remaining, static_cast<size_t>(std::max(0, spec_.blocks[index])));
  }
  size_t width = static_cast<size_t>((spec_.bits + 7) / 8);
  // Writing starts at the head of the buffer each time, so a packet's samples hold only until the
  // next call.
  for (size_t i = 0; i < n; ++i) encode(spec_, spec_.samples[next_ + i], buffer_.bytes() + i * width);
  next_ += n;
  bool first = cycles == 0;
  bool last = next_ == spec_.samples.size();
  uint32_t flags = last ? (first ? OpBlockOnly : OpBlockLast) : (first ? OpBlockFirst : OpBlockMiddle);
  ++cycles;
  stack->push(new OpStackData(spec_.rate, spec_.bits, static_cast<int32_t>(n), flags, buffer_, false));
  return true;
}

ScopedSoundReader::ScopedSoundReader(const FakeSoundSpec& spec) : spec_(spec) {
  // Points at the member copy, not at the argument, so the caller's spec may be a temporary. It is
  // set before the factories are registered because they return null without it.
  g_sound = &spec_;
  previous_[0] = OpInstantiate::registerOperation(OpCodeQTConvert, makeSound);
  previous_[1] = OpInstantiate::registerOperation(OpCodeQTConvertForced, makeSound);
}

ScopedSoundReader::~ScopedSoundReader() {
  OpInstantiate::registerOperation(OpCodeQTConvert, previous_[0]);
  OpInstantiate::registerOperation(OpCodeQTConvertForced, previous_[1]);
  g_sound = nullptr;
}

FakeVideoReader::FakeVideoReader(const FakeVideoSpec& spec, MovieSource* source, FILE* logStream)
    : OpBase(spec.rate[0], spec.rate[1], -1, spec.frames, logStream, "FakeVideoRead"), spec_(spec), source_(source) {}

// A refused open leaves the source untouched, whereas the sound reader fills it in and then
// returns the refusal.
bool FakeVideoReader::open(OpStack* stack) {
  OpBase::open(stack);
  status |= spec_.openStatus;
  if (!spec_.openResult) return false;
  if (source_) {
    source_->rate[0] = spec_.rate[0];
    source_->rate[1] = spec_.rate[1];
    source_->channels = 1;
    source_->sampleCount = spec_.frames;
    // The image description is big-endian whatever the host, hence the byte-by-byte writes: a
    // width of 720 is stored as 02 D0.
    uint8_t* d = source_->imageDescription.bytes;
    d[4] = static_cast<uint8_t>(spec_.codec >> 24);
    d[5] = static_cast<uint8_t>(spec_.codec >> 16);
    d[6] = static_cast<uint8_t>(spec_.codec >> 8);
    d[7] = static_cast<uint8_t>(spec_.codec);
    d[32] = static_cast<uint8_t>(spec_.width >> 8);
    d[33] = static_cast<uint8_t>(spec_.width);
    d[34] = static_cast<uint8_t>(spec_.height >> 8);
    d[35] = static_cast<uint8_t>(spec_.height);
    d[83] = 24;
  }
  return true;
}

bool FakeVideoReader::execute(OpStack* stack) {
  if (delivered_ >= spec_.frames) return false;
  Handle frame = Handle::allocate(spec_.frameBytes, false);
  if (!frame.valid()) return false;
  // Every byte of a frame holds the low eight bits of its index, so a test can tell frames apart;
  // frame 257 is filled with 1.
  std::memset(frame.bytes(), delivered_ & 0xFF, spec_.frameBytes);
  bool first = delivered_ == 0;
  ++delivered_;
  bool last = delivered_ == spec_.frames;
  uint32_t flags = last ? (first ? OpBlockOnly : OpBlockLast) : (first ? OpBlockFirst : OpBlockMiddle);
  ++cycles;
  stack->push(OpStackData::videoFrame(spec_.rate, 1, flags, frame, true));
  return true;
}

ScopedVideoReader::ScopedVideoReader(const FakeVideoSpec& spec) : spec_(spec) {
  g_video = &spec_;
  previous_[0] = OpInstantiate::registerOperation(OpCodeQTVideoRead, makeVideo);
  previous_[1] = OpInstantiate::registerOperation(OpCodeQTVideoConvert, makeVideo);
}

ScopedVideoReader::~ScopedVideoReader() {
  OpInstantiate::registerOperation(OpCodeQTVideoRead, previous_[0]);
  OpInstantiate::registerOperation(OpCodeQTVideoConvert, previous_[1]);
  g_video = nullptr;
}
