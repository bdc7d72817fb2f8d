/*
 * Returns the real time unless g_fixed holds a nonzero override.
 */
#include "share/WallClock.h"

namespace {
time_t g_fixed = 0;
}  // namespace

time_t wallClockNow() { return g_fixed ? g_fixed : std::time(nullptr); }

void setWallClock(time_t fixed) { g_fixed = fixed; }
