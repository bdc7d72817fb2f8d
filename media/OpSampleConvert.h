#pragma once

#include <cstdint>
#include <cstdio>

#include "media/OpBaseFloat.h"

// The twelve sample-size conversions, one table-driven family: each row of
// the table (OpSampleConvert.cpp) gives a conversion's name, input and
// output size, whether it works inside the input's Handle, its per-sample
// rule and its log messages; the named classes below only pick their row.
//
// Execute: pops the input packet (none: the "no data" message and status
// 0x8000); a conversion to a new size makes a new owned packet with the
// input's rate, count and flags (no memory: the input goes back unconverted,
// the "no mem" message, 0x8000); input of the wrong size logs the "numbits"
// message (else the "fatal" one), sets 0x8000 and is replaced by a silent
// block of its count (in-place conversions push it back unchanged);
// otherwise every sample is converted, the result pushed and the input
// deleted. Always answers true. Doubles are in 16-bit units (full scale
// 32768); float and double input that does not fit the integer it becomes
// saturates at that integer's range.
//
// Open and close answer false and do nothing, except for the three with
// 32-bit input, which open and close as OpBaseFloat.
class OpSampleConvert : public OpBaseFloat {
 public:
  struct Row;

  OpSampleConvert(const Row& row, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count,
                  FILE* log);

  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;
  bool close(OpStack* stack) override;

  int32_t inputBits() const;
  int32_t outputBits() const;
  bool inPlace() const;

 protected:
  const Row& row_;
};

// 8-bit input: the sample format tells offset binary ('raw ') from signed.
class OpSampleConvert8 : public OpSampleConvert {
 public:
  OpSampleConvert8(const Row& row, uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count,
                   FILE* log, uint32_t sampleFormat);
};

class Op8bDouble : public OpSampleConvert8 {
 public:
  Op8bDouble(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log,
             uint32_t sampleFormat);
};
class Op8bTo16b : public OpSampleConvert8 {
 public:
  Op8bTo16b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log,
            uint32_t sampleFormat);
};
class Op8bTo24b : public OpSampleConvert8 {
 public:
  Op8bTo24b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log,
            uint32_t sampleFormat);
};
class Op16bDouble : public OpSampleConvert {
 public:
  Op16bDouble(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class Op16bTo24b : public OpSampleConvert {
 public:
  Op16bTo24b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class Op24bDouble : public OpSampleConvert {
 public:
  Op24bDouble(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class Op24bTo16b : public OpSampleConvert {
 public:
  Op24bTo16b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class OpDouble16b : public OpSampleConvert {
 public:
  OpDouble16b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class OpDouble24b : public OpSampleConvert {
 public:
  OpDouble24b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class OpFloat16b : public OpSampleConvert {
 public:
  OpFloat16b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class OpFloat24b : public OpSampleConvert {
 public:
  OpFloat24b(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};
class OpFloatDouble : public OpSampleConvert {
 public:
  OpFloatDouble(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, FILE* log);
};

// The conversion from one packet size to another (8, 16, 24, 32, 64), or
// null when there is none. For 8-bit input the sample format, for 32-bit
// input whether the samples are floats.
OpSampleConvert* newSampleConvert(int32_t inputBits, int32_t outputBits, const uint32_t rate[2], int32_t count,
                                  uint32_t sampleFormat, bool isFloat, FILE* log);
