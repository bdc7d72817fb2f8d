#pragma once

#include <cstdint>

struct CompositionRecord;

// What a media clip hands its common export step in phase 11: the clip's
// segment, a second handle (always null) and the composition record.
struct ClipSegmentRecord {
  uintptr_t segment = 0;
  uintptr_t second = 0;
  CompositionRecord* composition = nullptr;
};
