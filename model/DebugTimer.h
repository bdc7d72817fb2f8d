#pragma once

#include <cstdint>

#include "share/RootObject.h"

// A stopwatch on the wall clock (whole seconds) or on the processor clock
// (microsecond ticks). The export context owns one, which times the media
// phase; elapsedText() gives the lap text "TIME: %3.2f [%3.2f]".
class DebugTimer : public RootObject {
 public:
  enum Mode : uint32_t { ProcessorClock = 0, WallClock = 1 };

  explicit DebugTimer(uint32_t mode = WallClock);
  ~DebugTimer() override = default;

  // Copies the mode and every reading.
  virtual void copyFrom(const DebugTimer& other);
  // Seconds since the start.
  virtual float elapsed();
  // Seconds since the start; then starts again from now.
  virtual float restart();
  // "TIME: %3.2f [%3.2f]" (since the start, since the last lap); begins a
  // new lap. The text lives in the timer until the next call.
  virtual const char* elapsedText();

  uint32_t mode() const { return mode_; }

  // The clocks, replaceable for tests: seconds of the wall clock and ticks
  // of the processor clock. Null restores the system's clocks.
  using ClockSource = uint32_t (*)();
  static void setClocksForTests(ClockSource wallSeconds, ClockSource processorTicks);

 private:
  uint32_t read() const;
  float seconds(uint32_t from, uint32_t to) const;

  uint32_t mode_;
  uint32_t clockStart_ = 0, clockNow_ = 0, clockLap_ = 0;
  uint32_t timeStart_ = 0, timeNow_ = 0, timeLap_ = 0;
  char text_[40] = {};
};
