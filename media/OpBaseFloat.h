#pragma once

#include "media/OpBase.h"

// An operation whose input may be 32-bit floats or 32-bit integers: the
// float flag tells which. Its open sets the flag from the source's sound
// format (as the base's open does for every operation), getData sets it
// from the calling operation.
class OpBaseFloat : public OpBase {
 public:
  OpBaseFloat(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log,
              const char* name);

  // The base's open and answer; the float flag from the source.
  bool open(OpStack* stack) override;
  // Answers true.
  bool execute(OpStack* stack) override;

  uint8_t floatFlag = 0;
};
