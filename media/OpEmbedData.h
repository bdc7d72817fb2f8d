#pragma once

#include <cstdint>

#include "media/OpBase.h"

class FcpBaseExport;

// The last operation of every chain: hands the samples or frames to a
// writer's media operations (the composition writer for embedded media, a
// media writer of the record's own for a new file) and at the end pads
// sound with silence up to the exact length of the job's frames.
//
// Sound is written as 24-bit samples when the operation's bits are 24,
// else as 16-bit ones, and the writer is told that size when the media is
// opened. A writer that refuses the open, a write, the padding or the close
// sets status 0x8000; after a refusal nothing more of the job is written.
class OpEmbedData : public OpBase {
 public:
  OpEmbedData(FcpBaseExport* writer, int32_t track, int32_t channels, uint32_t rateNumerator,
              uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);

  void setTarget(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob);

  // True when the writer opened the media.
  bool open(OpStack* stack) override;
  // Writes one packet; true.
  bool execute(OpStack* stack) override;
  // Pads, closes the media and reports the status; true when the writer
  // closed the media.
  bool close(OpStack* stack) override;

  // The sample size written: 24 or 16.
  int32_t writtenBits() const { return opBits == 24 ? 24 : 16; }

  FcpBaseExport* writer = nullptr;
  int32_t track = 0;
  int32_t channels = 0;
  int64_t samplesWritten = 0;
  int64_t frameCount = 0;
  uint32_t editRate[2] = {0, 1};
  uint32_t sampleRate[2] = {0, 1};
  uintptr_t masterMob = 0;
  uintptr_t trackMob = 0;
  uintptr_t sourceMob = 0;

 private:
  // Writes needed silent samples in blocks of bounded size.
  void pad(int64_t needed);
  // The writer refused a call: no more writes for this job.
  void refuse();

  bool opened_ = false;
  bool refused_ = false;
};
