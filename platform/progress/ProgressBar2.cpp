#include "platform/progress/ProgressBar2.h"

#include <chrono>

#include "ProductSettings.h"
#include "platform/progress/ProgressDisplay.h"
#include "platform/progress/ProgressInterrupt.h"

namespace {

// The window's timer fires every 0.02 s while events are pumped.
const double kTimerInterval = 0.02;

double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressBar2::ProgressBar2(const char* bundle, const int32_t* weights, uint32_t mask, bool timerEnabled)
    : ProgressBar(weights, mask), bundle_(bundle ? bundle : ""), timerEnabled_(timerEnabled ? 1 : 0) {}

ProgressBar2::~ProgressBar2() { ProgressBar2::close(); }

bool ProgressBar2::createWindow(const char* nibName) {
  cancelled_ = 0;
  closing_ = 0;
  if (window_) return true;
  nibName_ = nibName ? nibName : "";
  window_.reset(new ProgressWindowState());
  renderer_ = makeProgressRenderer();
  lastFiring_ = -1.0;
  // Item 5 carries the product's rights text; the detail and status lines
  // start empty.
  setItemText(ItemRights, VANTREL_RIGHTS_TEXT);
  setDetail("", false);
  setStatus("", true);
  return window_ != nullptr;
}

bool ProgressBar2::open(const char* title, bool show) {
  bool made = createWindow("ProgressBar");
  setTitle(title);
  if (show) onTimer(true);
  return made;
}

bool ProgressBar2::close() {
  closing_ = 1;
  if (window_ && renderer_) {
    // The last values set, also those the timer has not copied yet.
    window_->bar = barValue_;
    window_->detail = cachedDetail_;
    window_->status = cachedStatus_;
    window_->cancelled = cancelled_ != 0 || interruptRequested();
    renderer_->finish(*window_);
  }
  renderer_.reset();
  window_.reset();
  open_ = 0;
  return true;
}

void ProgressBar2::getBounds(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
  ProgressBar::getBounds(top, left, bottom, right);
}

void ProgressBar2::setTitle(const char* text) {
  ProgressBar::setTitle(text);
  if (window_) window_->title = title_;
}

const char* ProgressBar2::toSystemText(const char* text) { return text; }

bool ProgressBar2::setItemText(int item, const char* text) {
  if (closing_) return false;
  // The text at most 255 bytes long, cut at a whole character.
  const char* given = text ? text : "";
  const size_t cut = static_cast<size_t>(cutLength(given, 255));
  if (item == ItemStatus) {
    cachedStatus_.assign(given, cut);
  } else if (item == ItemDetail) {
    cachedDetail_.assign(given, cut);
  } else if (text && window_) {
    if (item == ItemRights) window_->rights.assign(given, cut);
  }
  idle(false, false);
  return true;
}

bool ProgressBar2::setItemFont(int, int, int) { return window_ != nullptr; }

bool ProgressBar2::setValue(uint16_t value) {
  barValue_ = value;
  return true;
}

void ProgressBar2::onTimer(bool refresh) {
  if (!window_) return;
  window_->bar = barValue_;
  window_->detail = cachedDetail_;
  window_->status = cachedStatus_;
  if (renderer_) renderer_->draw(*window_, refresh);
}

void ProgressBar2::onCancelHit() { cancelled_ = 1; }

int ProgressBar2::idle(bool refresh, bool) {
  if (!window_ || closing_) return 1;
  // The one input this window takes: Ctrl-C stands for its Cancel button.
  if (interruptRequested()) onCancelHit();
  if (!timerEnabled_) return 1;
  double now = monotonicSeconds();
  if (refresh) {
    // A refresh runs the timer's copy at once and pumps until the detail
    // line has been drawn, which the copy does.
    onTimer(true);
    lastFiring_ = now;
    pumpDone_ = 1;
  } else if (lastFiring_ < 0.0 || now - lastFiring_ >= kTimerInterval) {
    onTimer(false);
    lastFiring_ = now;
  }
  return 1;
}
