#pragma once

#include <cstdint>

// One control point of a keyframed parameter: its time as a rational (a
// frame count over 1 while the keys are read, a fraction of the effect's
// length once they are normalised), its point type and its value.
//
// Point types: 1 i32; 2 f32; 3 f64; 4 Boolean; 7 null; 8 and 9 text;
// 10 i32 x, y; 11 f32 x, y; 13 colour bytes (alpha, red, green, blue);
// 14 f32 alpha, red, green, blue; 17 data block (a pointer in value and its
// size in pointSize). Points are made with types 2, 3, 11, 14 and 17.
class VvalValue {
 public:
  VvalValue() = default;
  // A point of type 3 holding value at time (kept as makeValue keeps it).
  VvalValue(double time, double value);
  virtual ~VvalValue();

  double time() const;
  float floatAt(int index) const;
  double doubleValue() const;
  const void* blob() const;

  int32_t timeNumerator = 0;
  int32_t timeDenominator = 1;
  int32_t pointType = 0;
  uint8_t value[16] = {};
  uint32_t pointSize = 8;
};

// Fills a point: its type, its time (with OptAudioMedia in the export
// option word and a fractional time, the time as a rational; otherwise the
// time truncated over 1) and its value by type (2 and 13 four bytes, 3 and
// 11 eight, 14 sixteen). An unknown type is logged and leaves the value as
// it is. False only without a point.
bool makeValue(int32_t pointType, double time, const void* value, VvalValue* point);
// A key time held as makeValue holds it.
void keyTime(double time, int32_t* numerator, int32_t* denominator);
