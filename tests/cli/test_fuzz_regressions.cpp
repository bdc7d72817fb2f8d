// The inputs the fuzzer found that once broke the export (a sanitizer
// report, a crash or a hang), each run as the fuzz target runs it: the
// export ends with 0 or 1 and, in the sanitizer build, without a report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/cli/CliProcess.h"
#include "tests/fuzz/FuzzExportArgs.h"
#include "tests/support/TempHome.h"

namespace {

TEST(FuzzRegressions, EveryFoundInputExportsOrFailsCleanly) {
  const std::string folder = std::string(VANTREL_FIXTURES) + "/fuzz";
  std::vector<std::string> inputs;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename() != "README.md") inputs.push_back(e.path());
  }
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  for (const std::string& input : inputs) {
    TempHome home;
    std::string bytes = TempHome::readFile(input);
    std::vector<std::string> args = fuzzExportArgs(input, home.file("out.aaf"),
                                                   reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CliProcessRun r = runInProcess(args, home.path());
    clearInterrupt();
    resetSettingsToDefaults();
    EXPECT_TRUE(r.status == 0 || r.status == 1) << input << " exit " << r.status << "\n" << r.err;
  }
}

}  // namespace
