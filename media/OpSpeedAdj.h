#pragma once

#include "media/OpTWResample.h"

// Plays sound at another speed: each block is resampled from its rate to
// its rate / speed and then labelled with its own rate again, so that a
// clip played at 50 % (job speed 2/1, record over source) gets twice the
// samples of its footage and one at 200 % half of them. At speed 1 blocks
// pass untouched. A speed that is not positive (a zero or negative part)
// sets status 0x8000 and delivers nothing, so that the media is silence of
// the planned length.
class OpSpeedAdj : public OpTWResample {
 public:
  OpSpeedAdj(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);

  // speed = denominator / numerator: the job's speed, record over source.
  void setSpeed(int32_t numerator, int32_t denominator);
  // The adjusted rate: the rate the resampler works towards.
  Rational rate() override;
  bool execute(OpStack* stack) override;

  double speed = 1.0;
  uint32_t adjustedRate[2] = {0, 1};

 private:
  bool badSpeed_ = false;
};
