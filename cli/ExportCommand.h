#pragma once

#include <string>
#include <vector>

#include "plugin/OptionFlags.h"

// The arguments of "vantrel export".
struct ExportArgs {
  std::string input;
  std::string output;
  int format = -1;
  std::string sequence;
  bool overwrite = false;
  bool quiet = false;
  bool verbose = false;   // the XML parser's own messages too
  bool defaults = false;  // the default options, neither read nor stored
  bool dumpXml = false;
  std::string hostVersion = "7.0";
  std::vector<std::string> mediaRoots;
  std::vector<OptionFlags::Request> optionFlags;
};

// Runs one export through the plug-in's callbacks and tells the user what
// came of it: the alert of the export itself, then, on lines of their own,
// what the alert does not say (the file and the system's reason of a
// failure, the files that were not found, the rates behind a rate warning)
// and, when it succeeded, what was written. Options given with the export
// are stored only when it succeeds. Returns the exit status: 0 done, 1 an
// error, 2 bad usage, 130 cancelled.
int runExportCommand(const ExportArgs& args);
