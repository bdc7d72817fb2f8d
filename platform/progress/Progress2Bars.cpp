#include "platform/progress/Progress2Bars.h"

Progress2Bars::Progress2Bars(const char* bundle, const int32_t* weights, uint32_t mask)
    : ProgressBar2(bundle, weights, mask, true) {}

Progress2Bars::~Progress2Bars() { Progress2Bars::close(); }

bool Progress2Bars::open(const char* title, bool show) {
  createWindow("Progress2Bars");
  if (window_) {
    // The second bar appears once media moves it.
    window_->hasSecondBar = second_ > 0;
    window_->second = second_;
  }
  setTitle(title);
  if (show) onTimer(true);
  return window_ != nullptr;
}

bool Progress2Bars::setSecondValue(uint32_t value) {
  // A media runner may count past its end; the bar stops at 100.
  if (value > 100) value = 100;
  if (value == second_) return false;
  second_ = value;
  if (window_) {
    window_->second = value;
    if (value > 0) window_->hasSecondBar = true;
  }
  idle(true, false);
  return true;
}
