#pragma once

#include "platform/progress/ProgressBar2.h"

// The progress window with a second bar for the current media transfer:
// the window the export context shows.
class Progress2Bars : public ProgressBar2 {
 public:
  Progress2Bars(const char* bundle, const int32_t* weights, uint32_t mask);
  ~Progress2Bars() override;

  bool open(const char* title, bool show) override;
  // The second bar, in per cent: an unchanged value returns 0 and pumps
  // nothing; values above 100 show as 100.
  bool setSecondValue(uint32_t value) override;

  uint32_t secondValue() const { return second_; }

 private:
  uint32_t second_ = 0;
};
