#pragma once

#include <cstdint>

#include "share/Rational.h"

// Numbers as the media file formats store them: little-endian (RIFF/WAVE),
// big-endian (AIFF, and the AIFC sound summaries), and the 80-bit IEEE 754
// extended number of an AIFF sample rate.

inline void put16le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put64le(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put16be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void put64be(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
}

// numerator / denominator as an 80-bit extended number, big-endian: sign
// and 15-bit exponent, then the 64-bit mantissa with its explicit leading
// one, rounded to the nearest (48000/1 is 40 0E BB 80 00 00 00 00 00 00).
// A zero, negative or non-rate value (zero denominator) is stored as 0.
void putExtended(uint8_t* p, Rational value);

// The 58-byte AIFC header that describes one sound file's samples (a sound
// descriptor's summary): FORM (50), AIFC, COMM (38) with the channel field
// 1 for any channel count (0 for none), the sample count, the bits, the rate
// as an extended number, and the compression "NONE" "Not compressed".
void aifcSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples, uint8_t out[58]);
