/*
 * Keeps one process-wide display choice and builds renderers from it. A renderer takes its stream
 * and interval when it is made, so a later setProgressDisplay() leaves windows already open as
 * they are.
 */
#include "platform/progress/ProgressDisplay.h"

#include "platform/progress/TerminalProgressRenderer.h"

namespace {

struct Display {
  ProgressDisplayMode mode = ProgressDisplayMode::Quiet;
  FILE* out = nullptr;
  double minInterval = 0.1;
};

// The static is built on the first call, so the quiet defaults hold when no mode was ever set.
Display& display() {
  static Display d;
  return d;
}

// Draws nothing: the window still keeps its values and takes Ctrl-C.
class QuietRenderer : public ProgressRenderer {
 public:
  void draw(const ProgressWindowState&, bool) override {}
  void finish(const ProgressWindowState&) override {}
};

}  // namespace

void setProgressDisplay(ProgressDisplayMode mode, FILE* out, double minInterval) {
  display().mode = mode;
  display().out = out;
  display().minInterval = minInterval;
}

ProgressDisplayMode progressDisplayMode() { return display().mode; }

std::unique_ptr<ProgressRenderer> makeProgressRenderer() {
  const Display& d = display();
  switch (d.mode) {
    case ProgressDisplayMode::Plain:
      return std::unique_ptr<ProgressRenderer>(new TerminalProgressRenderer(d.out, false, d.minInterval));
    case ProgressDisplayMode::Terminal:
      return std::unique_ptr<ProgressRenderer>(new TerminalProgressRenderer(d.out, true, d.minInterval));
    case ProgressDisplayMode::Quiet:
      break;
  }
  // Quiet leaves the switch and ends here, as would a value outside the enum, so the caller gets a
  // renderer in each case.
  return std::unique_ptr<ProgressRenderer>(new QuietRenderer());
}
