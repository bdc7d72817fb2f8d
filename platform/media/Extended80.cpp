#include "platform/media/Extended80.h"

#include <cmath>

double extended80ToDouble(const uint8_t b[10]) {
  int sign = b[0] & 0x80;
  int exponent = ((b[0] & 0x7F) << 8) | b[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | b[i];
  if (exponent == 0 || exponent == 0x7FFF || mantissa == 0) return 0.0;
  if (!(mantissa >> 63)) return 0.0;  // unnormal: no integer bit
  // value = mantissa * 2^(exponent - 16383 - 63), taken in two halves so
  // that no bit of the 64-bit mantissa is rounded twice.
  int shift = exponent - 16383 - 63;
  if (exponent - 16383 > 1023 || exponent - 16383 < -1022) return 0.0;
  double high = std::ldexp(static_cast<double>(mantissa >> 32), shift + 32);
  double low = std::ldexp(static_cast<double>(mantissa & 0xFFFFFFFFu), shift);
  double value = high + low;
  return sign ? -value : value;
}

double extended80LittleEndianToDouble(const uint8_t bytes[10]) {
  uint8_t reversed[10];
  for (int i = 0; i < 10; ++i) reversed[i] = bytes[9 - i];
  return extended80ToDouble(reversed);
}
