#pragma once

#include <cstdint>

// What a track hands to its clip lists, and they to their clips, in phase 11:
// the composition track being filled. Writer handles are pointer-sized.
struct CompositionRecord {
  uint32_t tag = 0x5452414B;  // 'TRAK'
  uint32_t reserved = 0;
  uint32_t slotId = 0;        // 2 for video, 3 and up for audio
  uintptr_t sequence = 0;     // the writer sequence the clips are appended to
  uint32_t dataKind = 0;      // the writer's videoDataKind or audioDataKind
  uint32_t word6 = 1;
  uint32_t word7 = 0;
};
