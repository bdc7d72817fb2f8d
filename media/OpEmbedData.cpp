/*
 * Passes packets popped from the stack to a writer's video or sound calls, and makes a sound track
 * as long as its job's frames. The open takes the job, the edit rate and the kind of media from
 * the packet on top of the stack, and the later steps build on those values. Sound packets go
 * through getData to reach the written sample size, and their counts add up in samplesWritten,
 * which the close compares with frameCount to work out the padding. The flag opened_ decides
 * whether the writer is closed at all, while refused_ makes execute drop packets and still return
 * true.
 */
#include "media/OpEmbedData.h"

#include <algorithm>

#include "media/MovieSource.h"
#include "media/OpStatus.h"
#include "model/FcpBaseExport.h"
#include "model/OpJob.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

// Silence is written in blocks of at most this many samples, so that a long
// pad never needs its whole length in memory.
constexpr int64_t kPadBlockSamples = 65536;

// A 63-bit sample count times two 32-bit rates takes up to 127 bits, so the products in close fit
// here without rounding.
typedef __int128 Wide;

// floor(a / b) and ceil(a / b) for b > 0.
Wide floorDiv(Wide a, Wide b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounding up is rounding the negated value down: for 7 / 2, floorDiv(-7, 2) is -((7 + 1) / 2) =
// -4, and the result is 4.
Wide ceilDiv(Wide a, Wide b) { return -floorDiv(-a, b); }

}  // namespace

OpEmbedData::OpEmbedData(FcpBaseExport* w, int32_t t, int32_t c, uint32_t rateNumerator, uint32_t rateDenominator,
                         int32_t bits, int32_t count, FILE* logStream)
    : OpBase(rateNumerator, rateDenominator, bits, count, logStream, "Embed"), writer(w), track(t), channels(c) {
  sampleRate[0] = opRate[0];
  sampleRate[1] = opRate[1];
}

// Has to run before open, which passes all three values to the writer; the writes use masterMob
// alone.
void OpEmbedData::setTarget(uintptr_t master, uintptr_t trackObject, uintptr_t source) {
  masterMob = master;
  trackMob = trackObject;
  sourceMob = source;
}

// Nothing in this class clears the flag again, so one refusal lasts for the life of the object.
void OpEmbedData::refuse() {
  refused_ = true;
  status |= OpStatusNoData;
}

bool OpEmbedData::open(OpStack* stack) {
  OpBase::open(stack);
  OpStackData* top = stack ? stack->top() : nullptr;
  // Without a packet the kind of media is unknown. opened_ stays false, so close neither pads nor
  // calls the writer.
  if (!top) return false;
  // Without a job frameCount stays 0, which turns the padding in close off.
  if (top->job) {
    frameCount = top->job->frameCount;
    Rational canonical = canonicalRate(static_cast<int32_t>(top->job->editRate[0]),
                                       static_cast<int32_t>(top->job->editRate[1]));
    editRate[0] = static_cast<uint32_t>(canonical.numerator);
    editRate[1] = static_cast<uint32_t>(canonical.denominator);
  }
  // With refused_ set, execute drops its packets before it would call through the null pointer.
  if (!writer) {
    refuse();
    return false;
  }
  int32_t result;
  if (top->isVideo) {
    FcpVideoSourceDesc desc;
    if (top->source) {
      const ImageDescription& image = top->source->imageDescription;
      desc.codec = image.codec();
      desc.width = image.width();
      desc.height = image.height();
      desc.depth = image.depth();
      desc.dataSize = image.dataSize();
    }
    result = writer->OpenVideoMedia(masterMob, trackMob, sourceMob, static_cast<uint32_t>(track),
                                    static_cast<int32_t>(editRate[0]), static_cast<int32_t>(editRate[1]), &desc);
    if (result != 0) plog(log, "** OpenVideoMedia failed %x\n", static_cast<unsigned>(result));
  } else {
    // The size goes over in bytes: (24 + 7) / 8 = 3, or (16 + 7) / 8 = 2.
    result = writer->OpenAudioMedia(masterMob, trackMob, sourceMob, static_cast<uint32_t>(track), 1,
                                    static_cast<int32_t>(editRate[0]), static_cast<int32_t>(editRate[1]),
                                    static_cast<int32_t>(sampleRate[0]), static_cast<int32_t>(sampleRate[1]),
                                    static_cast<uint32_t>((writtenBits() + 7) / 8));
    if (result != 0) plog(log, "** openAudioMedia failed %x\n", static_cast<unsigned>(result));
  }
  if (result != 0) {
    refuse();
    return false;
  }
  opened_ = true;
  return true;
}

bool OpEmbedData::execute(OpStack* stack) {
  // Popping takes the packet over, so each way out below has to delete it.
  OpStackData* packet = stack ? stack->pop() : nullptr;
  if (!packet) {
    plog(log, "** embed no data\n");
    return true;
  }
  if (refused_) {
    delete packet;
    return true;
  }
  packet = getData(writtenBits() == 24 ? OpData24 : OpData16, packet);
  int32_t n = packet->count > 0 ? packet->count : 0;
  // Sound is measured by its count, so 1000 samples of 24 bits are 3000 bytes and anything behind
  // them in the Handle is not written. Video goes out whole.
  size_t bytes = packet->isVideo ? packet->data.size() : static_cast<size_t>(n) * static_cast<size_t>((writtenBits() + 7) / 8);
  if (!packet->isVideo && (packet->bits != writtenBits() || packet->data.size() < bytes)) {
    // A block getData could not bring to the written size, or one whose
    // Handle is shorter than its count: nothing of it is written.
    plog(log, "** embed bad block %d [%d] %d bytes\n", n, packet->bits, wholeInt(packet->data.size()));
    // Only the status is marked and refused_ stays clear, so later blocks are still written.
    // samplesWritten does not grow for this one, so close makes up its length at the end of the
    // track.
    status |= OpStatusNoData;
    delete packet;
    return true;
  }
  // Counted before the write is known to have worked; a failed write sets refused_, which keeps
  // close from padding on this total.
  samplesWritten += n;
  plog(log, "   embed write %d [%d]\n", n, packet->isVideo ? wholeInt(packet->data.size()) : packet->bits);
  FcpMediaBlock block = packet->data.block(bytes);
  int32_t result = packet->isVideo ? writer->WriteVideoSamples(masterMob, static_cast<uint32_t>(n), &block)
                                   : writer->WriteAudioSamples(masterMob, static_cast<uint32_t>(n), &block);
  if (result != 0) {
    plog(log, "** embed write failed %d\n", result);
    refuse();
  }
  delete packet;
  return true;
}

// Expects needed to be at least 1, as close ensures. One buffer serves all blocks: 150000 samples
// of 24 bits use a buffer of 65536 samples (196608 bytes) and go out as 65536, 65536 and 18928.
void OpEmbedData::pad(int64_t needed) {
  int64_t blockSamples = std::min(needed, kPadBlockSamples);
  size_t sampleBytes = static_cast<size_t>((writtenBits() + 7) / 8);
  Handle silence = Handle::allocate(static_cast<size_t>(blockSamples) * sampleBytes, true);
  if (!silence.valid()) {
    plog(log, "** embed write pad failed %d\n", -108);
    refuse();
    return;
  }
  while (needed > 0) {
    int64_t n = std::min(needed, blockSamples);
    FcpMediaBlock block = silence.block(static_cast<size_t>(n) * sampleBytes);
    int32_t result = writer->WriteAudioSamples(masterMob, static_cast<uint32_t>(n), &block);
    if (result != 0) {
      plog(log, "** embed write pad failed %d\n", result);
      refuse();
      return;
    }
    // Counted only once the writer has taken the block, so the total logged by close includes just
    // the silence that was written.
    samplesWritten += n;
    needed -= n;
  }
}

bool OpEmbedData::close(OpStack* stack) {
  OpStackData* top = stack ? stack->top() : nullptr;
  bool video = top && top->isVideo;
  const OpJob* job = top ? top->job : nullptr;
  // A zero in either rate would make one of the divisors below zero, and a frameCount of 0 means
  // there is no length to reach.
  if (!video && frameCount != 0 && opened_ && !refused_ && sampleRate[0] && sampleRate[1] && editRate[0] &&
      editRate[1]) {
    // The samples of whole frames: samples x edit rate / sample rate, exact.
    Wide perFrameNum = static_cast<Wide>(editRate[0]) * sampleRate[1];  // frames = samples x this / den
    // At 48000/1 Hz and 30000/1001 frames per second the two terms are 30000 and 48048000, so a
    // frame lasts 1601.6 samples.
    Wide perFrameDen = static_cast<Wide>(editRate[1]) * sampleRate[0];
    Wide framesWritten = floorDiv(static_cast<Wide>(samplesWritten) * perFrameNum, perFrameDen);
    if (framesWritten != frameCount) {
      // Rounding up makes the last frame whole. For 5 frames at the rates above 8008 samples are
      // due; with 8000 written, framesWritten is 4 and needed is 8.
      Wide needed = ceilDiv(static_cast<Wide>(frameCount) * perFrameDen, perFrameNum) - samplesWritten;
      // Sound that is longer than the frames gives a needed of zero or less and is left as it is.
      if (needed >= 1) {
        if (job && job->userAborted && job->userAborted()) {
          // The export is being cancelled and its files deleted: no
          // silence is written for it.
          plog(log, "   padding of %lld samples left out after user abort\n", static_cast<long long>(needed));
        } else {
          plog(log, "   padding %lld samples to achieve %lld len\n", static_cast<long long>(needed),
               static_cast<long long>(frameCount));
          pad(static_cast<int64_t>(needed));
        }
      }
    }
  }
  plog(log, "   embed close total:%lld\n", static_cast<long long>(samplesWritten));
  bool closed = false;
  // Media that was opened is closed even after a refused write, and clearing opened_ keeps a
  // second close from calling the writer again.
  if (opened_) {
    int32_t result = video ? writer->CloseVideoMedia() : writer->CloseAudioMedia();
    closed = result == 0;
    if (!closed) {
      plog(log, "** embed close failed %d\n", result);
      status |= OpStatusNoData;
    }
    opened_ = false;
  }
  OpBase::close(stack);
  return closed;
}
