#pragma once

#include <cstdint>
#include <cstdio>

// One media transfer: which file, which channel, how many samples or
// frames, from which rate and sample size to which, with which speed, into
// which writer objects. The media-file record fills a zeroed job for every
// video track or audio channel it creates and hands it to the chain runner,
// whose builder reads it. Writer handles are pointer-sized.
struct OpJob {
  const char* path = nullptr;  // media file path (HFS form)
  uint8_t offline = 0;
  uint8_t still = 0;
  int64_t frameCount = 0;    // edit units to transfer
  uint32_t sampleCount = 0;  // samples per channel to transfer
  uint32_t startFrame = 0;   // timecode start of the wanted footage
  uint32_t sourceStartFrame = 0;  // timecode start of the file it is cut from
  uint32_t editRate[2] = {0, 0};
  const char* projectName = nullptr;
  const char* compressionName = nullptr;
  uint32_t compressionCodec = 0;
  int32_t projectWidth = 0;
  int32_t projectHeight = 0;
  uint8_t rateConvert = 0;  // frames must be repeated to meet the clip's rate
  double rateFactor = 0.0;  // media timebase / clip timebase
  int32_t channels = 0;     // audio channels in use; 0 marks a video job
  int32_t channel = 0;      // the audio channel to transfer (from 1)
  uint32_t sourceRate[2] = {0, 0};
  int32_t sourceBits = 0;
  uint32_t destRate[2] = {0, 0};
  int32_t destBits = 0;
  uint8_t speedChange = 0;
  // The footage speed as a rational stored record over source: numerator
  // record frames, denominator source frames (the record's footageSpeed,
  // 1 / playback speed). A clip played at 50 % gives 2/1 (twice as many
  // samples come out as go in), one at 20 % 5/1, one at 200 % 5/10.
  // Reverse play of processed audio is written forward: it is not negative.
  int32_t speed[2] = {0, 0};
  uint8_t handles = 0;
  int32_t handleFrames = 0;
  uintptr_t masterMob = 0;
  uintptr_t trackMob = 0;
  uintptr_t sourceMob = 0;
  FILE* log = nullptr;
  // Polled once per cycle of the chain: true when the user cancelled.
  bool (*userAborted)() = nullptr;
  // Video only: the movie export's progress in per cent; answers 0 to go on,
  // -128 after a cancel.
  int16_t (*progress)(int32_t percent) = nullptr;
};
