#include "writers/MediaBytes.h"

#include <cstring>

void putExtended(uint8_t* p, Rational value) {
  std::memset(p, 0, 10);
  if (value.numerator <= 0 || value.denominator <= 0) return;
  // q = value x 2^95 in integers: at least 2^63 for any value of 32-bit
  // terms, at most below 2^127.
  using Wide = unsigned __int128;
  Wide scaled = (Wide(uint32_t(value.numerator)) << 95);
  Wide den = Wide(uint32_t(value.denominator));
  Wide q = scaled / den;
  bool inexact = q * den != scaled;
  int top = 127;
  while (!((q >> top) & 1)) --top;
  int shift = top - 63;
  uint64_t mantissa = uint64_t(q >> shift);
  int exponent = top - 95;
  // Round to the nearest, ties to even; bits below q count as sticky.
  if (shift > 0) {
    Wide rest = q & ((Wide(1) << shift) - 1);
    Wide half = Wide(1) << (shift - 1);
    bool up = rest > half || (rest == half && (inexact || (mantissa & 1)));
    if (up && ++mantissa == 0) {
      mantissa = 0x8000000000000000ull;
      ++exponent;
    }
  }
  uint32_t biased = uint32_t(16383 + exponent);
  p[0] = uint8_t(biased >> 8);
  p[1] = uint8_t(biased);
  for (int i = 0; i < 8; ++i) p[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

void aifcSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples, uint8_t out[58]) {
  std::memset(out, 0, 58);
  std::memcpy(out, "FORM", 4);
  put32be(out + 4, 50);
  std::memcpy(out + 8, "AIFC", 4);
  std::memcpy(out + 12, "COMM", 4);
  put32be(out + 16, 38);
  // The channel field holds 1 for any channel count (0 for none), as the
  // files of earlier versions of the program do.
  put16be(out + 20, channels < 1 ? 0 : 1);
  put32be(out + 22, uint32_t(uint64_t(samples)));
  put16be(out + 26, bits);
  putExtended(out + 28, Rational{int32_t(rate > 0x7FFFFFFFu ? 0x7FFFFFFFu : rate), 1});
  std::memcpy(out + 38, "NONE", 4);
  out[42] = 14;
  std::memcpy(out + 43, "Not compressed", 14);
  out[57] = 0;
}
