#pragma once

#include <cstdint>

#include "share/TarnMobID.h"

// A source reference handed to the writers' source-clip operations: the
// referenced mob's identity, the source slot id and the start position.
struct FcpSourceRef {
  TarnMobID mobId;
  uint32_t slotId = 0;
  int64_t start = 0;
};
