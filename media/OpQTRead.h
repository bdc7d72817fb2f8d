#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "media/Handle.h"
#include "media/MovieSource.h"
#include "media/OpBase.h"

struct OpJob;

// The first operation of a sound chain: reads one channel of a movie or
// sound file and delivers it as blocks of native little-endian samples at
// the source's rate and sample size, up to ten seconds a block. A file that
// cannot be opened, a channel that is not there and samples the file does
// not hold are delivered as silence, so that the media keeps its planned
// length; the status bits tell why.
class OpQTRead : public OpBase {
 public:
  OpQTRead(OpJob* job, FILE* log, bool swapAllowed);
  ~OpQTRead() override;

  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;
  bool close(OpStack* stack) override;

  // The flags of this cycle's block: the last (4, or 5 when it is also the
  // first) once nothing remains, else the first (1) or a middle one (2).
  uint32_t blockFlags() const;
  // Channel index of channels interleaved samples of bits each, packed to
  // the start of the buffer in place; byte-swapped when swapping is allowed
  // and needed (2-, 4- and 8-byte samples reversed, 3-byte ones with their
  // first and third byte exchanged).
  void extractChannel(uint8_t* buffer, int32_t count, int32_t index, int32_t channels, int32_t bits,
                      bool needSwap) const;

  int32_t cycle = 0;
  Handle readBuffer;
  MovieSource source;
  int32_t remaining = 0;  // samples still to deliver
  int32_t channels = 0;   // the job's
  int32_t channel = 0;    // the job's, from 1
  uint8_t channelOffline = 0;
  std::string path;
  uint8_t openFailed = 0;
  int32_t samplesGot = 0;
  int32_t bytesGot = 0;
  uint8_t handles = 0;
  uint32_t startFrame = 0;
  uint32_t sourceStartFrame = 0;
  uint32_t editRate[2] = {0, 0};
  uint32_t sourceRate[2] = {0, 0};
  int32_t sourceBits = 0;
  uint8_t swapAllowed = 0;

 protected:
  // Sizes the read buffer for ten seconds of the opened source (or of the
  // description that stands for it), at most 10,000,000 bytes.
  bool allocateReadBuffer(int32_t bytesPerSample);
  // Pushes count silent samples of the given size and rate.
  void pushSilence(OpStack* stack, const uint32_t rate[2], int32_t bits, int32_t count);
  // Samples in half an edit unit at the rate: a shortfall up to this is the
  // rounding of a length, not missing media.
  double halfEditUnit(const uint32_t rate[2]) const;
  static double rateOf(const uint32_t rate[2]) { return rate[1] ? static_cast<double>(rate[0]) / rate[1] : 0.0; }
  // Moves the start of reading past the footage's handle offset.
  void applyHandleOffset();
  int32_t bytesPerSourceSample() const;
};
