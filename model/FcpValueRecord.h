#pragma once

#include <cstdint>

// A constant parameter value handed to CreateConstantValue: the value type
// (1 to 14), up to 16 bytes of value and their size.
struct FcpValueRecord {
  int32_t valueType = 0;
  uint8_t value[16] = {};
  int32_t valueSize = 0;
};
