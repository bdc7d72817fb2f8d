#pragma once

#include <memory>
#include <string>

#include "platform/progress/ProgressBar.h"
#include "platform/progress/ProgressRenderer.h"

// The progress window made from a window description ("nib") with its
// controls found by identifier, refreshed by a 0.02-second timer. Here the
// window is headless: its controls are fields of a ProgressWindowState, the
// timer fires from the event pumping of idle(), and a ProgressRenderer
// (terminal lines, or nothing) draws what the timer copies.
class ProgressBar2 : public ProgressBar {
 public:
  ProgressBar2(const char* bundle, const int32_t* weights, uint32_t mask, bool timerEnabled);
  ~ProgressBar2() override;

  bool open(const char* title, bool show) override;
  bool close() override;
  void getBounds(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) override;
  void setTitle(const char* text) override;
  const char* toSystemText(const char* text) override;
  bool setItemText(int item, const char* text) override;
  bool setItemFont(int item, int font, int justification) override;
  bool setValue(uint16_t value) override;
  int idle(bool refresh, bool inputOnly) override;

  bool hasWindow() const { return window_ != nullptr; }
  // The controls as the window shows them now (for tests).
  const ProgressWindowState* windowState() const { return window_.get(); }
  const std::string& cachedStatus() const { return cachedStatus_; }
  const std::string& cachedDetail() const { return cachedDetail_; }

 protected:
  // Creates the window and its controls; false when none exists afterwards.
  bool createWindow(const char* nibName);
  // The timer's work: the bar value and the cached texts go into the
  // controls, which are drawn.
  void onTimer(bool refresh);
  // The Cancel button's handler (Ctrl-C on the terminal).
  void onCancelHit();

  std::string cachedDetail_;
  std::string cachedStatus_;
  uint8_t pumpDone_ = 0;
  std::string nibName_;
  std::unique_ptr<ProgressWindowState> window_;
  std::unique_ptr<ProgressRenderer> renderer_;
  std::string bundle_;
  uint8_t timerEnabled_;
  uint8_t closing_ = 0;
  double lastFiring_ = -1.0;
};
