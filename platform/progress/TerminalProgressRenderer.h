#pragma once

#include <cstdio>
#include <string>

#include "platform/progress/ProgressRenderer.h"

// Draws a progress window on a text stream.
//
// Terminal: two lines redrawn in place (the bar with its per cent and the
// detail line; the status line with the second bar), at most once per
// minInterval seconds, cut to the terminal's width.
// Plain: one line each time the detail or status text changes, for logs
// and pipes that cannot redraw, and a last one at the end when the bar
// moved since.
// The second bar's part of the status line is drawn only once media moved
// it; a cancelled window is cleared from the terminal when it closes.
class TerminalProgressRenderer : public ProgressRenderer {
 public:
  TerminalProgressRenderer(FILE* out, bool redraw, double minInterval);

  void draw(const ProgressWindowState& state, bool refresh) override;
  void finish(const ProgressWindowState& state) override;

  // The two lines of a state, width columns wide at most (0: no limit).
  static std::string barLine(const ProgressWindowState& state, int width);
  static std::string statusLine(const ProgressWindowState& state, int width);
  // The text cut to at most columns characters, never inside a character.
  static std::string fitColumns(const std::string& text, int columns);

 private:
  void redrawLines(const ProgressWindowState& state);
  int terminalWidth() const;

  FILE* out_;
  bool redraw_;
  double minInterval_;
  double lastDraw_ = -1.0;
  std::string lastPlain_;
  int lastPercent_ = -1;
};
