#pragma once

#include <cstdint>

// The 80-bit IEEE 754 extended number of AIFF sample rates, decoded without
// relying on the compiler's long double: sign and 15-bit exponent (bias
// 16383), then a 64-bit mantissa with an explicit integer bit, big-endian
// (40 0E BB 80 00 00 00 00 00 00 is 48000). Zero, denormals, infinities and
// not-a-number give 0.0, as a sample rate cannot be any of them; values
// beyond the range of a double give 0.0 as well.
double extended80ToDouble(const uint8_t bytes[10]);

// The same number stored with its ten bytes in reverse order (some writers
// put the rate down little-endian).
double extended80LittleEndianToDouble(const uint8_t bytes[10]);
