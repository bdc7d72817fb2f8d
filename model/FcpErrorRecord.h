#pragma once

#include <cstdint>

// The error record of one export: four 32-bit words that the export driver
// clears together at the start of every export and that the end-of-export
// alert reads as one record.
struct FcpErrorRecord {
  int32_t firstOsError = 0;  // first unexpected library or system error (0 none)
  int32_t firstError = 0;    // first error code (0 none); stops the phase walk
  int32_t errorSubCode = 0;  // shown beside the error code; set by no operation
  uint32_t warnings = 0;     // warning mask, one bit per warning kind

  void clear() { firstOsError = firstError = errorSubCode = 0, warnings = 0; }
};
