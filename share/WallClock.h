#pragma once

#include <ctime>

// The clock of the texts that carry a time of day (the event log's date,
// the origination date and time of new media files): the real clock, or a
// fixed time that tests set for reproducible output.
time_t wallClockNow();
// A fixed time, or 0 for the real clock.
void setWallClock(time_t fixed);
