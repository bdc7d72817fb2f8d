#pragma once

#include <cstdint>
#include <string>

// What a progress window shows at one moment: the values its timer copies
// into the controls.
struct ProgressWindowState {
  std::string title;
  std::string status;
  std::string detail;
  std::string rights;
  uint16_t bar = 0;          // bar units; the export's stage weights add up to 100
  uint32_t second = 0;       // second bar, per cent
  bool hasSecondBar = false;  // shown once the second bar has moved
  bool cancelled = false;     // the user cancelled (the window closes)
};

// Draws progress windows; the window's timer and refresh calls hand it the
// state. A renderer may skip frames (throttling); refresh asks for this one.
class ProgressRenderer {
 public:
  virtual ~ProgressRenderer() = default;
  virtual void draw(const ProgressWindowState& state, bool refresh) = 0;
  // The window closes with its final state: drawn as it stands at the end,
  // or cleared away when the user cancelled.
  virtual void finish(const ProgressWindowState& state) = 0;
};
