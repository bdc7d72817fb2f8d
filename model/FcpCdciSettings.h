#pragma once

#include <cstdint>

// The video descriptor settings that GetCDCIDescriptorSettings reads and
// SetCDCIDescriptorSettings writes.
struct FcpCdciSettings {
  char compression[8] = {};  // four characters and a terminator
  int32_t storedHeight = 0, storedWidth = 0;
  int32_t sampledHeight = 0, sampledWidth = 0, sampledXOffset = 0, sampledYOffset = 0;
  int32_t displayHeight = 0, displayWidth = 0, displayXOffset = 0, displayYOffset = 0;
  int32_t frameLayout = 0;
  int32_t videoLineMap[2] = {};
  int32_t imageAspectNumerator = 0, imageAspectDenominator = 0;
  int32_t resolutionId = 0;
  int32_t frameSampleSize = 0;
  int32_t componentWidth = 0;
  uint32_t blackReferenceLevel = 0, whiteReferenceLevel = 0, colorRange = 0;
};
