/*
 * Reads one channel of sound from a movie or sound file and hands it to the operation chain block
 * by block, with silence where the file gives nothing. The constructor copies the job's plan, open
 * finds the source and sizes readBuffer, execute fills that buffer and pushes one block per call,
 * and close releases both. The field remaining drives the loop: execute lowers it by what it got
 * and returns false once it is zero. A failed open returns false but still leaves a description
 * and a buffer behind, so that execute can pad the planned length.
 */
#include "media/OpQTRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/OpStatus.h"
#include "model/OpJob.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMedia.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

// In bytes. Eight channels of 4-byte samples at 48000 Hz would want 15,360,000 bytes for ten
// seconds; the limit gives such a source fewer seconds a block instead.
constexpr size_t kReadBufferLimit = 10000000;

const char* codeText(uint32_t code, char out[5]) { return qtFourCCText(code, out); }

}  // namespace

OpQTRead::OpQTRead(OpJob* job, FILE* logStream, bool swap)
    : OpBase(job ? job->destRate[0] : 0, job ? job->destRate[1] : 0, job ? job->destBits : 0,
             job ? static_cast<int32_t>(job->sampleCount) : 0, logStream, "QTRead"),
      swapAllowed(swap ? 1 : 0) {
  if (!job) return;
  remaining = static_cast<int32_t>(job->sampleCount);
  if (job->speedChange && job->speed[0] > 0 && job->speed[1] > 0) {
    // Footage played at another speed reads the samples the speed change
    // turns into the planned count. A speed that is not positive leaves the
    // count (the speed change delivers silence for it).
    double wanted = std::ceil(static_cast<double>(job->sampleCount) * job->speed[1] / job->speed[0]) + 1;
    // With 48000 samples and speed {1, 2} the count becomes 48000 * 2 / 1 + 1 = 96001. The cap is
    // applied while the value is still a double, because converting one beyond the int32_t range
    // is undefined.
    int32_t changed = static_cast<int32_t>(std::min(wanted, 2147483647.0));
    plog(log, "++ changing qt samples to read %d -> %d (speed %1.2lf)\n", remaining, changed,
         static_cast<double>(job->speed[1]) / job->speed[0]);
    remaining = changed;
  }
  channels = job->channels;
  channel = job->channel;
  path = job->path ? job->path : "";
  handles = job->handles;
  startFrame = job->startFrame;
  sourceStartFrame = job->sourceStartFrame;
  editRate[0] = job->editRate[0];
  editRate[1] = job->editRate[1];
  sourceRate[0] = job->sourceRate[0];
  sourceRate[1] = job->sourceRate[1];
  sourceBits = job->sourceBits;
}

OpQTRead::~OpQTRead() {
  // Repeats the releases of close, for a reader that is destroyed without having been closed.
  closeMovieSource(&source);
  readBuffer.dispose();
}

int32_t OpQTRead::bytesPerSourceSample() const {
  // A source that states no sample size counts as 16 bits. Rounding up to whole bytes makes 20
  // bits (20 + 7) / 8 = 3 bytes.
  int32_t bits = source.bits > 0 ? source.bits : 16;
  return (bits + 7) / 8;
}

bool OpQTRead::allocateReadBuffer(int32_t bytesPerSample) {
  // Ten seconds of every channel the reads bring in, at the source's rate
  // (the target's, or 48 kHz, when the source has none).
  double rate = rateOf(source.rate);
  // Written as a negated comparison so that a NaN rate falls through to the next choice too.
  if (!(rate >= 1.0)) rate = rateOf(opRate);
  if (!(rate >= 1.0)) rate = 48000.0;
  int32_t width = std::max(1, std::max(source.channels, 1));
  // Stereo 3-byte samples at 48000 Hz want 48000 * 3 * 2 * 10 = 2,880,000 bytes; width is the
  // channel count here, not a byte width.
  double want = rate * bytesPerSample * width * 10.0;
  size_t size = static_cast<size_t>(std::min(want, static_cast<double>(kReadBufferLimit)));
  // Room for at least one sample of every channel, since execute counts in whole interleaved
  // frames.
  size = std::max<size_t>(size, static_cast<size_t>(bytesPerSample) * width);
  readBuffer.dispose();
  readBuffer = Handle::allocate(size, true);
  return readBuffer.valid();
}

double OpQTRead::halfEditUnit(const uint32_t rate[2]) const {
  double edit = rateOf(editRate);
  // Without an edit rate there is no tolerance, and execute then reports any short read as missing
  // media. At 48000 Hz and 25 frames a second the result is 48000 / 25 * 0.5 = 960 samples.
  if (!(edit > 0.0)) return 0.0;
  return rateOf(rate) / edit * 0.5;
}

bool OpQTRead::open(OpStack* stack) {
  OpBase::open(stack);
  int32_t err = openMovieSourceAtPath(path.c_str(), &source, channel, MovieSourceSound, log);
  OpStackData* top = stack ? stack->top() : nullptr;
  if (err != 0) {
    // Switches execute to padding; it does not try to read the file after this.
    openFailed = 1;
    plog(log, "   '%s'\n", path.c_str());
    plog(log, "** qt open failure %d, %d\n", source.lastError, remaining);
    // What stands for the missing source: the job's channels, rate and size.
    closeMovieSource(&source);
    int16_t lastError = source.lastError;
    // The fresh description wipes lastError, so the code is carried across by hand; the status
    // choice below and whoever reads the published source depend on it.
    source = MovieSource();
    source.lastError = lastError;
    source.channels = channels;
    // Both halves of the rate must be set, otherwise the target's rate stands in for the source's.
    bool hasRate = sourceRate[0] > 0 && sourceRate[1] > 0;
    source.rate[0] = hasRate ? sourceRate[0] : opRate[0];
    source.rate[1] = hasRate ? sourceRate[1] : opRate[1];
    source.bits = sourceBits > 0 ? sourceBits : 16;
    source.soundFormat.format = fourCharCode("twos");
    source.soundFormat.compressionId = 0;
    source.soundFormat.channels = static_cast<int16_t>(channels);
    source.soundFormat.sampleSize = static_cast<int16_t>(source.bits);
    source.soundFormat.sampleRate[0] = source.rate[0];
    source.soundFormat.sampleRate[1] = source.rate[1];
    status |= lastError == qtAccessDenied ? OpStatusAccessDenied
              : lastError == qtFileNotFound ? OpStatusNotFound
                                            : OpStatusNotOpened;
    // Needed although open is about to return false: execute gives up without a valid buffer, and
    // the planned silence would not be delivered.
    allocateReadBuffer(bytesPerSourceSample());
    if (top && top->source) *top->source = source;
    sampleFormat = source.soundFormat.format;
    return false;
  }
  // A job without a target rate plans no length of its own, so the file's sample count and
  // channels take over.
  if (opRate[0] == 0) {
    remaining = source.sampleCount;
    channels = source.channels;
  }
  // The order matters: track and media are tested before their durations, and the first reason
  // found is the one logged.
  const char* offline = !source.track ? "no track"
                        : !source.media ? "no media"
                        : source.trackDuration == 0 ? "track=0"
                        : source.mediaDuration == 0 ? "media=0"
                                                    : nullptr;
  if (offline) {
    plog(log, "** qt chan %d offline (%s)\n", channel, offline);
    status |= OpStatusNoMedia;
    // Not a failure of open, which still returns true; execute sees the flag and delivers silence
    // for the whole count.
    channelOffline = 1;
  }
  allocateReadBuffer(bytesPerSourceSample());
  if (handles && !channelOffline) applyHandleOffset();

  char code[5];
  plog(log, "++ qt open fmt[%s] chan:%d,%d,%d  @%d %dHz [%d]\n", codeText(source.soundFormat.format, code), channel,
       source.channels, source.channelIndex, source.position,
       source.rate[1] ? wholeInt(source.rate[0] / source.rate[1]) : 0, remaining);
  // A source that names no format leaves the earlier value, which pushSilence looks at to choose
  // its fill byte.
  sampleFormat = source.soundFormat.format ? source.soundFormat.format : sampleFormat;
  sourceIsFloat = soundFormatIsFloat(source.soundFormat) ? 1 : 0;
  if (top && top->source) {
    // The chain's description of the source; the movie itself stays this
    // reader's.
    *top->source = source;
    top->source->movie = nullptr;
    top->source->track = nullptr;
    top->source->media = nullptr;
  }
  return true;
}

void OpQTRead::applyHandleOffset() {
  // Both frame numbers are unsigned 32-bit, so they are widened first; a start before the source's
  // start would otherwise wrap to a huge offset instead of going negative and being set to 0
  // below.
  int64_t offset = static_cast<int64_t>(startFrame) - static_cast<int64_t>(sourceStartFrame);
  plog(log, "++ media handle offset %df (ofst=%d)\n", wholeInt(offset), 0);
  if (offset < 0) offset = 0;
  const QtMedia* media = source.media;
  double edit = rateOf(editRate);
  if (media && offset > 0 && edit > 0.0) {
    // The offset in media units (the media's time scale counts its
    // samples), then on to the start of the next media sample.
    double units = std::floor(offset * static_cast<double>(media->timeScale()) / edit + 0.5);
    // For 50 frames at 25 frames a second and a time scale of 48000, units is 50 * 48000 / 25 =
    // 96000, added to the position the source was opened at.
    int64_t target = source.position + static_cast<int64_t>(units);
    // Sample numbers count from 1 here, and 0 means that no sample starts there or later.
    int64_t n = media->sampleStartingAtOrAfter(target);
    int64_t at = n ? media->decodeTimeOfSample(n) : -1;
    if (at < 0) {
      // The footage starts past the media's end: reading starts at the end
      // and delivers silence, never the start of the file.
      plog(log, "** start pos failed; %d, %d [%d]\n", wholeInt(offset), wholeInt(target),
           wholeInt(media->duration()));
      at = media->duration();
    }
    source.position = static_cast<int32_t>(std::min<int64_t>(at, 0x7FFFFFFF));
  }
  source.sampleCount = opCount;
}

// Depends on the order in execute: remaining is already lowered and cycle not yet raised when this
// is called. With the old remaining, the final block would be flagged as a middle one.
uint32_t OpQTRead::blockFlags() const {
  if (remaining <= 0) return cycle == 0 ? OpBlockOnly : OpBlockLast;
  return cycle == 0 ? OpBlockFirst : OpBlockMiddle;
}

void OpQTRead::extractChannel(uint8_t* buffer, int32_t count, int32_t index, int32_t channelCount, int32_t bits,
                              bool needSwap) const {
  if (!buffer || count <= 0) return;
  int32_t width = (bits + 7) / 8;
  // One-byte samples have no byte order, so they are left as they are.
  bool swap = swapAllowed && needSwap && width > 1;
  if (channelCount < 1) channelCount = 1;
  // An index outside the channels is pulled to the nearest one, which keeps the reads inside the
  // interleaved data.
  if (index > channelCount - 1) index = channelCount - 1;
  if (index < 0) index = 0;
  size_t step = static_cast<size_t>(width) * channelCount;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* to = buffer + static_cast<size_t>(i) * width;
    // Working forwards in place is sound because a sample's target does not lie beyond its origin.
    // For index 1 of 16-bit stereo, sample 0 moves from byte 2 to 0 and sample 1 from byte 6 to 2,
    // so data still to be read is not overwritten.
    const uint8_t* from = buffer + static_cast<size_t>(i) * step + static_cast<size_t>(index) * width;
    if (channelCount > 1) std::memmove(to, from, width);
    if (!swap) continue;
    if (width == 3) {
      std::swap(to[0], to[2]);
    } else {
      std::reverse(to, to + width);
    }
  }
}

void OpQTRead::pushSilence(OpStack* stack, const uint32_t rate[2], int32_t bits, int32_t count) {
  size_t bytes = static_cast<size_t>(count) * ((bits + 7) / 8);
  if (bytes > readBuffer.size()) bytes = readBuffer.size();
  // Unsigned 8-bit samples ('raw ') have their zero level at 0x80; zero bytes would be full
  // negative deflection, not silence.
  std::memset(readBuffer.bytes(), bits == 8 && sampleFormat == fourCharCode("raw ") ? 0x80 : 0, bytes);
  stack->push(new OpStackData(rate, bits, count, blockFlags(), readBuffer, false));
}

bool OpQTRead::execute(OpStack* stack) {
  if (!stack || remaining <= 0 || !readBuffer.valid()) return false;
  int32_t width = bytesPerSourceSample();
  int32_t readChannels = std::max(1, source.channels);
  double rate = rateOf(source.rate);
  size_t frameBytes = static_cast<size_t>(width) * readChannels;
  size_t second = static_cast<size_t>(std::max(1.0, rate)) * frameBytes;
  int64_t seconds = static_cast<int64_t>(readBuffer.size() / second);
  // Blocks hold whole seconds where at least one fits: 10,000,000 bytes of eight 4-byte channels
  // at 48000 Hz give 10,000,000 / 1,536,000 = 6 seconds, or 288000 samples. A smaller buffer is
  // filled with as many whole frames as it holds.
  int64_t n = seconds > 0 ? seconds * static_cast<int64_t>(std::max(1.0, rate)) : static_cast<int64_t>(readBuffer.size() / frameBytes);
  n = std::min<int64_t>(n, remaining);
  int32_t wanted = static_cast<int32_t>(n);
  int32_t got = 0;
  bool silent = false;
  if (openFailed || channelOffline) {
    plog(log, "** qt %s offline, padding %d\n", openFailed ? "file" : "chan", wanted);
    status |= OpStatusPadded;
    got = wanted;
    silent = true;
  } else {
    int32_t at = source.position;
    int32_t bytes = 0;
    int32_t err = readAudioSamples(&source, wanted, &readBuffer, &bytes, &got, log);
    if (err == qtNoMoreSamples || err == qtBadSampleNumber) {
      // Running out of samples turns the entire block into silence. Only a block longer than half
      // an edit unit is reported as padded; a shorter one passes as rounding of the length.
      bool missing = wanted > halfEditUnit(source.rate);
      plog(log, "%s short, padding %db\n", missing ? "**" : "  ", wanted * width);
      if (missing) status |= OpStatusPadded;
      got = wanted;
      silent = true;
    } else if (err != 0) {
      plog(log, "** qt read failure %d, padding %d\n", err, wanted);
      status |= OpStatusPadded;
      got = wanted;
      silent = true;
    } else {
      plog(log, "++ qt read @%d chan %d/%d req=%d got:%d rem:%d\n", at, source.channelIndex + 1, readChannels, wanted,
           got, remaining);
      // Must follow the read at once: the buffer holds all channels interleaved until this packs
      // the wanted one to its start.
      extractChannel(readBuffer.bytes(), got, source.channelIndex, readChannels, source.bits, source.needsSwap != 0);
      bytesGot = bytes;
    }
  }
  samplesGot = got;
  // Lowered before the push, since blockFlags reads it to recognise the last block.
  remaining = std::max(0, remaining - got);
  // A read that succeeds without samples pushes nothing and leaves remaining unchanged; false
  // tells the caller that no block was added.
  if (got <= 0) {
    ++cycle;
    return false;
  }
  if (silent) {
    // The size fallback of 16 bits matches bytesPerSourceSample, so the silence has the width the
    // count was worked out with.
    pushSilence(stack, source.rate, source.bits > 0 ? source.bits : 16, got);
  } else {
    stack->push(new OpStackData(source.rate, source.bits, got, blockFlags(), readBuffer, false));
  }
  ++cycle;
  return true;
}

bool OpQTRead::close(OpStack* stack) {
  bool result = OpBase::close(stack);
  closeMovieSource(&source);
  readBuffer.dispose();
  return result;
}
