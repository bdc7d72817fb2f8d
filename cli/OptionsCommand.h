#pragma once

#include <string>
#include <vector>

// "vantrel options [--format aaf|omf|xml] [--list] [option flags]": applies
// the option flags to the stored export options of the format (the current
// export format when none is given), saves them when they changed, and
// prints the format's summary; --list also prints the project types and the
// compressions of the chosen one. args[0] is "options". Returns the exit
// status: 0, 1 when the options could not be saved, 2 for bad usage.
int runOptionsCommand(const std::vector<std::string>& args);
