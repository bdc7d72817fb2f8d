/*
 * Delivers a movie's pictures one frame per block at the job's edit rate. open finds the video
 * track, works out the first frame from the handle offset and publishes a description of the
 * source; execute then reads at source.frameIndex, advances it and pushes the frame. When a read
 * fails, or when the clip's rate calls for it, the frame at lastFrameIndex is read again through
 * readFrameAt, so the planned length is kept as long as some frame can be read. The source keeps
 * the movie itself, and publish passes on copies without it.
 */
#include "media/OpQTVideoRead.h"

#include <algorithm>
#include <cmath>

#include "media/OpStatus.h"
#include "model/OpJob.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMedia.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

// Brings a 64-bit count into the int32_t range: negative counts become 0 and larger ones
// 0x7FFFFFFF.
int32_t clampCount(int64_t n) { return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(n, 0x7FFFFFFF))); }

}  // namespace

OpQTVideoRead::OpQTVideoRead(OpJob* job, MovieSource* scratch, FILE* logStream)
    : OpBase(job ? job->editRate[0] : 0, job ? job->editRate[1] : 0, -1, job ? clampCount(job->frameCount) : 0,
             logStream, "QTVideoRead"),
      chainSource(scratch) {
  remaining = opCount;
  // The edit rate is stored in the source already here, because open carries it over when it
  // resets the source.
  source.rate[0] = opRate[0];
  source.rate[1] = opRate[1];
  if (!job) return;
  path = job->path ? job->path : "";
  still = job->still;
  handles = job->handles;
  startFrame = job->startFrame;
  sourceStartFrame = job->sourceStartFrame;
  rateConvert = job->rateConvert;
  rateFactor = job->rateFactor;
}

OpQTVideoRead::~OpQTVideoRead() { closeMovieSource(&source); }

void OpQTVideoRead::publish(OpStack* stack) {
  // The copy loses its movie pointers and handles, so the chain gets a description only and this
  // reader stays the one that closes the movie.
  MovieSource copy = source;
  copy.movie = nullptr;
  copy.track = nullptr;
  copy.media = nullptr;
  copy.dataHandle = Handle();
  copy.waveAtom = Handle();
  if (chainSource) *chainSource = copy;
  OpStackData* top = stack ? stack->top() : nullptr;
  // The stack's top may point at the same scratch source, which has then been written already.
  if (top && top->source && top->source != chainSource) *top->source = copy;
}

bool OpQTVideoRead::open(OpStack* stack) {
  OpBase::open(stack);
  closeMovieSource(&source);
  uint32_t rate[2] = {source.rate[0], source.rate[1]};
  source = MovieSource();
  // The frames are delivered at the job's edit rate, whatever the media's.
  source.rate[0] = rate[0];
  source.rate[1] = rate[1];
  int32_t err = openMovieSourceAtPath(path.c_str(), &source, 1, MovieSourceVideo, log);
  if (err != 0) {
    plog(log, "   '%s'\n", path.c_str());
    plog(log, "** qt open failure %d, %d\n", source.lastError, remaining);
    // Saved before the close and the reset, since the new description starts without it and the
    // status choice below needs it.
    int16_t lastError = source.lastError;
    closeMovieSource(&source);
    source = MovieSource();
    source.lastError = lastError;
    source.channels = 1;
    source.rate[0] = opRate[0];
    source.rate[1] = opRate[1];
    source.bits = 0;
    status |= lastError == qtAccessDenied ? OpStatusAccessDenied
              : lastError == qtFileNotFound ? OpStatusNotFound
                                            : OpStatusNotOpened;
    publish(stack);
    return false;
  }
  // The file did open, so this is reported as missing media and not as an open error; lastError is
  // left as it was.
  if (!source.track || !source.media || source.sampleCount < 1) {
    // A movie without pictures: nothing to deliver.
    plog(log, "** qt video offline (%s) '%s'\n", !source.track ? "no track" : "media=0", path.c_str());
    status |= OpStatusNoMedia;
    publish(stack);
    return false;
  }
  const QtMedia* media = source.media;
  if (handles) {
    // A still has one sample, so an offset into it would point past its end. For other footage the
    // subtraction is done in 64 bits, since the unsigned frame numbers would wrap.
    int64_t offset = source.singleSample ? 0 : static_cast<int64_t>(startFrame) - static_cast<int64_t>(sourceStartFrame);
    if (offset < 0) offset = 0;
    // Samples are numbered from 1 here but startSample from 0, hence the + 1: start sample 0 and
    // an offset of 10 frames ask for sample 11.
    int64_t at = media->decodeTimeOfSample(static_cast<int64_t>(source.startSample) + offset + 1);
    if (at < 0) {
      // The footage starts past the media's end: reading starts there and
      // repeats what it can, never the start of the file.
      plog(log, "** start pos failed; %d, %d (%d)\n", wholeInt(offset), source.startSample,
           source.sampleCount);
      source.position = 0;
      source.frameIndex = static_cast<int32_t>(std::min<int64_t>(offset, 0x7FFFFFFF));
    } else {
      source.position = static_cast<int32_t>(std::min<int64_t>(at, 0x7FFFFFFF));
      source.frameIndex = static_cast<int32_t>(offset);
    }
    plog(log, "++ media handle offset %df (%d: %d)\n", wholeInt(offset), source.frameIndex, source.position);
    // From here on the count is the job's, not the media's; OpQTVideoConvert takes the length of
    // its export from it.
    source.sampleCount = opCount;
  } else {
    int64_t at = media->decodeTimeOfSample(static_cast<int64_t>(source.startSample) + 1);
    // A sample without a decode time gives a negative value, which becomes position 0.
    source.position = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(at, 0x7FFFFFFF)));
  }
  char code[5];
  plog(log, "   qt open fmt[%s] chan:%d,%d,%d  @%d %sfps [%d] '%s'\n",
       qtFourCCText(source.imageDescription.codec(), code), 1, source.trackIndex, source.channelIndex, source.position,
       rationalToString(static_cast<int32_t>(source.rate[0]), static_cast<int32_t>(source.rate[1])), remaining,
       path.c_str());
  sampleFormat = source.imageDescription.codec();
  publish(stack);
  return true;
}

int32_t OpQTVideoRead::readFrameAt(int32_t index, Handle* data, int32_t* bytes) {
  // readVideoFrame takes its index from the source, so the index is lent for one call and put
  // back; a repeat must not disturb the sequence of execute.
  int32_t kept = source.frameIndex;
  source.frameIndex = index;
  int32_t frames = 0;
  int32_t err = readVideoFrame(&source, 1, data, bytes, &frames, log);
  source.frameIndex = kept;
  // A read that reports no error but does not bring exactly one frame counts as a bad sample
  // number, so 0 means that there is a frame.
  return err == 0 && frames == 1 ? 0 : (err ? err : qtBadSampleNumber);
}

bool OpQTVideoRead::repeatsForRate(int64_t index, double factor) {
  if (!(factor > 0.0)) return false;
  // A little above the exact positions, so that whole numbers computed in
  // floating point do not fall just short of themselves.
  double here = std::floor(static_cast<double>(index) * factor + 1e-9);
  double next = std::floor(static_cast<double>(index + 1) * factor + 1e-9);
  return here == next;
}

uint32_t OpQTVideoRead::blockFlags() const {
  // Expects remaining to be lowered already and cycle not yet raised, as execute does it.
  if (remaining <= 0) return cycle == 0 ? OpBlockOnly : OpBlockLast;
  return cycle == 0 ? OpBlockFirst : OpBlockMiddle;
}

bool OpQTVideoRead::execute(OpStack* stack) {
  if (!stack || remaining <= 0) return false;
  Handle data;
  int32_t bytes = 0;
  bool got = false;
  // Set by the previous cycle, which found that its frame has to go out twice.
  bool rateRepeat = repeatForRate != 0;
  repeatAfterFailure = 0;
  if (rateRepeat) {
    // The frame again, to meet the clip's rate: meant, not a failure.
    repeatForRate = 0;
    plog(log, "   qt repeat %df @%d (rate)\n", 1, lastFrameIndex);
    got = readFrameAt(lastFrameIndex, &data, &bytes) == 0;
  } else {
    int32_t index = source.frameIndex;
    int32_t frames = 0;
    int32_t err = readVideoFrame(&source, 1, &data, &bytes, &frames, log);
    plog(log, "   qt read %df @%d chan %d/%d req=%d got:%d[%d] rem:%d\n", 1, index, 1, 1, 1, frames, bytes, remaining);
    // Advances after a failed read as well, so one unreadable frame costs one repeat and the next
    // cycle tries the frame after it.
    ++source.frameIndex;
    if (err == 0 && frames == 1) {
      got = true;
      // Only a frame that was read becomes the one to repeat; a failed index would fail again.
      lastFrameIndex = index;
    } else {
      plog(log, "** qt read failure %d, %s %df  %d[%d]\n", err, source.singleSample ? "STILL pad" : "will pad", 1, index,
           lastFrameIndex);
      repeatAfterFailure = 1;
    }
  }
  if (repeatAfterFailure) {
    plog(log, "** qt padding %df @%d %s\n", 1, lastFrameIndex, isStill() ? "STILL" : "");
    // A negative lastFrameIndex means there is no frame to repeat. Repeating a still is its normal
    // course, so only moving footage is marked as padded.
    got = lastFrameIndex >= 0 && readFrameAt(lastFrameIndex, &data, &bytes) == 0;
    if (got && !isStill()) status |= OpStatusPadded;
  }
  framesGot = got ? 1 : 0;
  bytesGot = got ? bytes : 0;
  // Nothing is pushed and remaining stays as it was; false tells the caller that this cycle
  // brought no frame.
  if (!got) {
    data.dispose();
    ++cycle;
    return false;
  }
  // Uses delivered before it is raised, as the output position of the frame in hand. A repeat does
  // not ask for another, so a frame goes out at most twice for the rate.
  if (rateConvert && !rateRepeat && repeatsForRate(delivered, rateFactor)) repeatForRate = 1;
  ++delivered;
  // Must come before the push, where blockFlags uses it to flag the last frame.
  remaining = std::max(0, remaining - 1);
  stack->push(OpStackData::videoFrame(source.rate, 1, blockFlags(), data, true));
  ++cycle;
  return true;
}

bool OpQTVideoRead::close(OpStack* stack) {
  bool result = OpBase::close(stack);
  closeMovieSource(&source);
  return result;
}
