#pragma once

#include <cstdint>

#include "media/Handle.h"
#include "share/RootObject.h"

struct MovieSource;
struct OpJob;

// Block positions of a packet in its stream.
enum OpBlockFlags : uint32_t {
  OpBlockFirst = 1,
  OpBlockMiddle = 2,
  OpBlockLast = 4,
  OpBlockOnly = 5,  // first and last
};

// One packet on a chain's stack: a block of sound samples or one video
// frame, with its rate, sample size, count and position in the stream, the
// status bits collected at close, and the source description and job of the
// chain.
//
// Sound samples are native little-endian: 8-bit as the source stores them
// (signed, or offset binary for 'raw '), 16-bit signed, 24-bit as three
// bytes low to high, 32-bit as floats or signed integers, 64-bit as doubles
// in 16-bit units (full scale 32768).
class OpStackData : public RootObject {
 public:
  // An empty packet (the runners' start and close packets).
  explicit OpStackData(bool video);
  // A sound block.
  OpStackData(const uint32_t rate[2], int32_t bits, int32_t count, uint32_t flags, const Handle& data,
              bool ownsData);
  OpStackData(uint32_t rateNumerator, uint32_t rateDenominator, int32_t bits, int32_t count, uint32_t flags,
              const Handle& data, bool ownsData);
  // A video frame (isVideo 1, bits 0).
  static OpStackData* videoFrame(const uint32_t rate[2], int32_t count, uint32_t flags, const Handle& data,
                                 bool ownsData);
  // Shares the other's Handle and copies its ownsData: a copier that takes
  // the data over clears the other's ownsData.
  OpStackData(const OpStackData& other);
  OpStackData& operator=(const OpStackData&) = delete;
  // Disposes data when ownsData is set.
  ~OpStackData() override;

  // Bytes of one sample: (bits + 7) / 8 (8 for doubles).
  int32_t bytesPerSample() const { return (bits + 7) / 8; }
  // The rate as a number; 0.0 without a denominator.
  double rateValue() const { return rate[1] ? static_cast<double>(rate[0]) / rate[1] : 0.0; }

  uint8_t isVideo = 0;
  uint32_t rate[2] = {0, 1};
  int32_t bits = 0;  // 8, 16, 24, 32, 64 (doubles); 0 for video
  int32_t count = 0;
  Handle data;
  uint8_t ownsData = 0;
  uint32_t flags = 0;
  uint32_t status = 0;
  MovieSource* source = nullptr;
  OpJob* job = nullptr;
};
