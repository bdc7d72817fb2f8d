#pragma once

#include <string>
#include <vector>

// The command-line host: reads an xmeml file as the host's XML, plays the
// save dialog from its arguments, runs one export through the plug-in's
// callbacks (register, init, execute, terminate) and turns the outcome into
// an exit status:
//   0 done (warnings printed), 1 an error recorded, 2 bad usage,
//   130 cancelled.
struct VantrelCliOptions {
  bool installSignalHandler = true;  // Ctrl-C cancels (off for in-process tests)
  // The process ends after this call (the program's own main): an export's
  // document and model are left to the process's end instead of freed.
  bool processEndsAfter = false;
};

int vantrelMain(const std::vector<std::string>& args, const VantrelCliOptions& options = VantrelCliOptions());
