#pragma once

#include <cstdint>

#include "share/Rational.h"
#include "share/RootObject.h"

// One composition track of a composition mob: a track registers it with its
// sequence in phase 11 and the sequence appends it to the composition mob.
class FcpCmobTrack : public RootObject {
 public:
  FcpCmobTrack(int32_t mediaType, int32_t slotId, int32_t editRateNumerator, int32_t editRateDenominator,
               uintptr_t segment);
  ~FcpCmobTrack() override;

  int32_t slotId;        // 2 for the video track, 3 and up for audio tracks
  int32_t mediaType;     // 1 video, 2 audio
  Rational editRate;
  uintptr_t segment;     // a sequence, or for several video layers a nested scope
  uintptr_t compositionMob = 0;  // set when the record is added to a sequence
  uint8_t flag = 0;
};
