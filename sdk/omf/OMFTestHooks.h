#pragma once
// Hooks for tests of the OMF toolkit.

#include <cstdint>

// A fixed clock (seconds since 1970) for time stamps and mob ids, whose minor numbers
// then count from 1; 0 goes back to the real clock.
void OmfTestSetClock(uint32_t seconds);

// The container's writes fail once `bytes` more bytes have been written; a negative
// value turns it off.
void OmfTestFailWritesAfter(int64_t bytes);
