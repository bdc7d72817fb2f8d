#pragma once

#include <cstdint>

// A frame count with the timebase (frames per second) it is counted in: the
// duration record of sequences and media clips, and the two records that
// jamFrameRate brings to one rate.
struct FcpFrameTime {
  double frames = 0.0;
  int32_t timebase = 0;
};
