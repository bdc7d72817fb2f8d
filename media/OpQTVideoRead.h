#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "media/Handle.h"
#include "media/MovieSource.h"
#include "media/OpBase.h"

struct OpJob;

// The first operation of a video chain: delivers the frames of a movie's
// first video track one per cycle, as the file stores them, from the
// footage's start (the handle offset) for the job's frame count. A clip at
// another rate than its media (rateConvert) gets frames repeated evenly to
// meet its rate; a frame that cannot be read is replaced by the last good
// one (status 0x1, except for a still, whose one frame stands for all).
// A movie that cannot be opened delivers nothing: open answers false.
class OpQTVideoRead : public OpBase {
 public:
  // source is the chain's description of the source (the runner's scratch
  // record, which the packets point at): open fills it.
  OpQTVideoRead(OpJob* job, MovieSource* source, FILE* log);
  ~OpQTVideoRead() override;

  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;
  bool close(OpStack* stack) override;

  // The flags of this cycle's frame: the last (4, or 5 when it is also the
  // first) once nothing remains, else the first (1) or a middle one (2).
  uint32_t blockFlags() const;
  // The rate repeat: whether the frame delivered as number index (from 0)
  // is delivered again, so that frames at rateFactor media frames per clip
  // frame fill the clip (the truncated scaled positions of it and the next
  // coincide).
  static bool repeatsForRate(int64_t index, double rateFactor);

  std::string path;
  uint8_t still = 0;
  int32_t cycle = 0;
  MovieSource source;             // this reader's; published into the chain's
  MovieSource* chainSource = nullptr;
  int32_t remaining = 0;
  uint8_t handles = 0;
  uint32_t startFrame = 0;
  uint32_t sourceStartFrame = 0;
  int32_t framesGot = 0;
  int32_t bytesGot = 0;
  int32_t lastFrameIndex = -1;    // of the last frame delivered from the file
  uint8_t repeatAfterFailure = 0;
  uint8_t repeatForRate = 0;
  uint8_t rateConvert = 0;
  double rateFactor = 0.0;
  int64_t delivered = 0;          // frames delivered so far

 protected:
  // Publishes the source into the chain's record and the top packet's
  // (without the movie, which stays this reader's).
  void publish(OpStack* stack);
  // Reads the frame at index into data (the frame index is kept).
  int32_t readFrameAt(int32_t index, Handle* data, int32_t* bytes);
  bool isStill() const { return still || source.singleSample; }
};
