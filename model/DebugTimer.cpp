/*
 * Measures intervals in whole wall-clock seconds or in microseconds of processor time, as the mode
 * selects. Each mode has its own start, latest and lap readings, and queries take a fresh reading
 * and subtract an earlier one. The two clock functions are shared by all timers and can be
 * replaced for tests.
 */
#include "model/DebugTimer.h"

#include <cstdio>
#include <ctime>

namespace {

uint32_t systemWallSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

// clock() counts CLOCKS_PER_SEC ticks a second, one million on this system;
// the readings are kept in 32 bits as the timer's fields are.
uint32_t systemProcessorTicks() {
  return static_cast<uint32_t>(static_cast<unsigned long>(std::clock()) *
                               (1000000UL / static_cast<unsigned long>(CLOCKS_PER_SEC)));
}

DebugTimer::ClockSource gWall = systemWallSeconds;
DebugTimer::ClockSource gTicks = systemProcessorTicks;

}  // namespace

// A null argument restores the system clock. Timers already running keep their old readings, so
// replace the clocks before constructing the timers to be tested.
void DebugTimer::setClocksForTests(ClockSource wallSeconds, ClockSource processorTicks) {
  gWall = wallSeconds ? wallSeconds : systemWallSeconds;
  gTicks = processorTicks ? processorTicks : systemProcessorTicks;
}

// read() depends on mode_, which the initializer list has set by now. Equal start and lap make the
// first elapsedText() show the same figure twice.
DebugTimer::DebugTimer(uint32_t mode) : mode_(mode) {
  uint32_t now = read();
  if (mode_ == WallClock) {
    timeStart_ = timeNow_ = timeLap_ = now;
  } else {
    clockStart_ = clockNow_ = clockLap_ = now;
  }
}

uint32_t DebugTimer::read() const { return mode_ == WallClock ? gWall() : gTicks(); }

// One wrap is covered: from 4294967290 to 10 is 16 ticks. Processor readings wrap after about 4295
// seconds, so longer intervals come out short.
float DebugTimer::seconds(uint32_t from, uint32_t to) const {
  uint32_t delta = to - from;  // unsigned: a wrapped reading still gives the distance
  return mode_ == WallClock ? static_cast<float>(delta) : static_cast<float>(delta) / 1000000.0f;
}

// The copy goes on measuring from the other timer's start; text_ is not copied.
void DebugTimer::copyFrom(const DebugTimer& other) {
  mode_ = other.mode_;
  clockStart_ = other.clockStart_;
  clockNow_ = other.clockNow_;
  clockLap_ = other.clockLap_;
  timeStart_ = other.timeStart_;
  timeNow_ = other.timeNow_;
  timeLap_ = other.timeLap_;
}

float DebugTimer::elapsed() {
  if (mode_ == WallClock) {
    timeNow_ = read();
    return seconds(timeStart_, timeNow_);
  }
  clockNow_ = read();
  return seconds(clockStart_, clockNow_);
}

// One reading both ends the old interval and starts the next, so no time is lost between them.
float DebugTimer::restart() {
  if (mode_ == WallClock) {
    timeNow_ = read();
    float s = seconds(timeStart_, timeNow_);
    timeStart_ = timeLap_ = timeNow_;
    return s;
  }
  clockNow_ = read();
  float s = seconds(clockStart_, clockNow_);
  clockStart_ = clockNow_;
  return s;
}

// With start 100, lap 130 and now 160 wall seconds the text is "TIME: 60.00 [30.00]". It lives in
// the timer and is overwritten by the next call.
const char* DebugTimer::elapsedText() {
  uint32_t& now = mode_ == WallClock ? timeNow_ : clockNow_;
  uint32_t& start = mode_ == WallClock ? timeStart_ : clockStart_;
  uint32_t& lap = mode_ == WallClock ? timeLap_ : clockLap_;
  now = read();
  std::snprintf(text_, sizeof text_, "TIME: %3.2f [%3.2f]", static_cast<double>(seconds(start, now)),
                static_cast<double>(seconds(lap, now)));
  // Moved only after formatting, which needs the previous lap.
  lap = now;
  return text_;
}
