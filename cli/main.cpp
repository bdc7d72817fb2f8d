// vantrel: the command-line host of the exporter.
#include <string>
#include <vector>

#include "cli/VantrelCli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  VantrelCliOptions options;
  options.processEndsAfter = true;
  return vantrelMain(args, options);
}
