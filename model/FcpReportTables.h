#pragma once

#include <cstdint>

// The tables behind FcpRoot::reportWarning.

// Warning codes 301 to 331 and their bits in the warning mask.
struct FcpWarningBitRow {
  int32_t code;
  uint32_t bit;
};
extern const FcpWarningBitRow FcpWarningBitTable[];
extern const int FcpWarningBitTableSize;

// The texts of error codes, searched in order.
struct FcpErrorTextRow {
  int32_t code;
  const char* text;
};
extern const FcpErrorTextRow FcpErrorTextTable[];
extern const int FcpErrorTextTableSize;

// The bit of a warning code, 0 for a code without one.
uint32_t fcpWarningBit(int32_t code);
// The text of an error code, "<unknown>" for a code without a row.
const char* fcpErrorText(int32_t code);
