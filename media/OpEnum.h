#pragma once

#include <cstdint>

// The codes of a chain plan: one operation each (OpInstantiate makes them).
enum OpEnum : int32_t {
  OpNone = 0,               // skipped
  OpCodeQTConvert = 1,      // the sound reader, converting only what needs it
  OpCodeQTConvertForced = 2,  // the sound reader, converting to the target rate
  OpCodeResample = 3,       // OpTWResample
  OpCodeSpeedAdj = 4,       // OpSpeedAdj
  OpCodeDouble24b = 7,
  OpCodeDouble16b = 8,
  OpCode16bDouble = 9,
  OpCodeFloat24b = 12,
  OpCodeFloat16b = 13,
  OpCodeFloatDouble = 14,
  OpCodeEmbed = 15,           // OpEmbedData, last of every chain
  OpCodeQTVideoRead = 16,     // the video reader
  OpCodeQTVideoConvert = 17,  // the video reader that re-encodes what does not suit
  OpCodePlogUntested = 22,    // OpPlogMsg "UNTESTED", error mark
  OpCodePlogStack = 23,       // OpPlogMsg "Stack:"
};

// The most codes a plan holds.
constexpr int kOpPlanSize = 8;
