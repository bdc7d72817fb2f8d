#pragma once

#include <cstdio>
#include <memory>

#include "platform/progress/ProgressRenderer.h"

// How progress windows are shown in this process: not at all (the default,
// and the command line's --quiet), as plain lines (a log or pipe), or as
// lines redrawn in place on a terminal.
enum class ProgressDisplayMode { Quiet, Plain, Terminal };

// Chooses the display for windows opened from now on; out is where they
// draw (standard error when null). minInterval is the least time between two
// redraws on a terminal, in seconds.
void setProgressDisplay(ProgressDisplayMode mode, FILE* out = nullptr, double minInterval = 0.1);
ProgressDisplayMode progressDisplayMode();

// A renderer for a window that opens now, as chosen above.
std::unique_ptr<ProgressRenderer> makeProgressRenderer();
