#include "platform/progress/ProgressBar.h"

#include <cstring>
#include <string>

int ProgressBar::cutLength(const char* text, int maxBytes) {
  int n = static_cast<int>(std::strlen(text));
  if (n <= maxBytes) return n;
  n = maxBytes;
  // Step back over continuation bytes so that no character is split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

ProgressBar::ProgressBar(const int32_t* weights, uint32_t mask) : stageMask_(mask), stageWeights_(weights) {}

ProgressBar::~ProgressBar() { ProgressBar::close(); }

// No dialog resources exist on this system: the window cannot be made, and
// the object answers as a window without a dialog.
bool ProgressBar::open(const char* title, bool) {
  cancelled_ = 0;
  setTitle(title);
  lastUpdate_ = 0;
  return false;
}

bool ProgressBar::close() {
  open_ = 0;
  return true;
}

void ProgressBar::getBounds(int32_t* top, int32_t* left, int32_t* bottom, int32_t* right) {
  if (top) *top = bounds_[0];
  if (left) *left = bounds_[1];
  if (bottom) *bottom = bounds_[2];
  if (right) *right = bounds_[3];
}

void ProgressBar::setBounds(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  bounds_[0] = top;
  bounds_[1] = left;
  bounds_[2] = bottom;
  bounds_[3] = right;
}

void ProgressBar::setStageWeights(const int32_t* weights) { stageWeights_ = weights; }

uint32_t ProgressBar::setStageMask(uint32_t mask) {
  uint32_t previous = stageMask_;
  stageMask_ = mask;
  return previous;
}

uint32_t ProgressBar::getStageMask() { return stageMask_; }

bool ProgressBar::setStageProgress(uint32_t stageBit, float percent) {
  if ((stageBit & stageMask_) == 0) return false;
  // The lowest set bit of (stage bit | 8): bits 1, 2, 4 give stages 0, 1, 2,
  // everything else stage 3.
  uint32_t bits = stageBit | 8u;
  int index = 0;
  while ((bits & (1u << index)) == 0) ++index;
  if (index > 3) index = 3;
  float value = 0.0f;
  if (stageWeights_) {
    for (int i = 0; i < index; ++i) value += static_cast<float>(stageWeights_[i]);
    value += percent * static_cast<float>(stageWeights_[index]) / 100.0f;
  }
  if (value < 0.0f) return false;
  if (value > 65535.0f) value = 65535.0f;
  bool shown = setValue(static_cast<uint16_t>(value));
  if (shown) idle(false, false);
  return shown;
}

bool ProgressBar::setSecondValue(uint32_t) { return false; }

bool ProgressBar::setStatus(const char* text, bool refresh) {
  bool done = setItemText(ItemStatus, toSystemText(text ? text : ""));
  if (refresh) idle(true, false);
  return done;
}

bool ProgressBar::setDetail(const char* text, bool refresh) { return setDetailF(text, "", refresh); }

bool ProgressBar::setDetailF(const char* format, const char* argument, bool refresh) {
  const char* f = format ? format : "";
  std::string text;
  const char* at = std::strstr(f, "%s");
  if (at) {
    // The argument goes in place of the first "%s" as plain text; the
    // format is never handed to printf, so other "%" in it stay as they are.
    text.assign(f, static_cast<size_t>(at - f));
    text += argument ? argument : "";
    text += at + 2;
  } else {
    text = f;
  }
  int n = cutLength(text.c_str(), static_cast<int>(sizeof detail_) - 1);
  std::memcpy(detail_, text.data(), static_cast<size_t>(n));
  detail_[n] = '\0';
  bool done = setItemText(ItemDetail, toSystemText(detail_));
  if (refresh) idle(true, false);
  return done;
}

int ProgressBar::getTitle(char* buffer) {
  if (!buffer) return 0;
  int n = static_cast<int>(std::strlen(title_));
  std::memcpy(buffer, title_, static_cast<size_t>(n) + 1);
  return n;
}

void ProgressBar::setTitle(const char* text) {
  const char* t = text ? text : "";
  int n = cutLength(t, static_cast<int>(sizeof title_) - 1);
  std::memcpy(title_, t, static_cast<size_t>(n));
  title_[n] = '\0';
}

bool ProgressBar::isCancelled() { return cancelled_ != 0; }

bool ProgressBar::checkCancel() {
  if (cancelled_) return true;
  idle(false, true);
  return cancelled_ != 0;
}

void ProgressBar::setCancelled(bool flag) { cancelled_ = flag ? 1 : 0; }

int ProgressBar::reserved() { return 0; }

// The terminal shows UTF-8: texts go to it as they are.
const char* ProgressBar::toSystemText(const char* text) { return text; }

bool ProgressBar::setItemText(int, const char*) { return false; }

bool ProgressBar::setItemFont(int, int, int) { return false; }

bool ProgressBar::setValue(uint16_t value) {
  barValue_ = value;
  return false;  // no dialog, no bar control
}

int ProgressBar::idle(bool, bool) { return 1; }
