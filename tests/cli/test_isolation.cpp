// No test reads or writes the user's own files: every test runs through
// tests/support/isolated-home, which gives it a home of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/CliProcess.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kLauncher = std::string(VANTREL_FIXTURES) + "/../support/isolated-home";

const char kPlanted[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n<dict>\n"
    "\t<key>Tarnwick:Vantrel:AAF:audio media</key>\n\t<string>2</string>\n"
    "</dict>\n</plist>\n";

TEST(TestIsolation, APlantedUserPreferencesFileIsUntouched) {
  TempHome scratch;
  // The user's home as a run outside the tests sees it: no VANTREL_HOME,
  // no XDG folders, HOME with the user's preferences in it.
  const std::string user = scratch.file("user");
  std::filesystem::create_directories(user + "/.config");
  const std::string plist = user + "/.config/vantrel.plist";
  TempHome::writeFile(plist, kPlanted);
  const std::string env = "env -u VANTREL_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_DESKTOP_DIR "
                          "HOME=" + shellQuoted(user);

  // What stores options, run as the tests run: the planted file stays.
  CliProcessRun isolated = runProcess(scratch.path(), kLauncher, {VANTREL_CLI, "options", "--audio-media", "link"}, env);
  EXPECT_EQ(isolated.status, 0) << isolated.err;
  EXPECT_EQ(TempHome::readFile(plist), kPlanted);
  CliProcessRun exported =
      runProcess(scratch.path(), kLauncher,
                 {VANTREL_CLI, "export", std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml", "-o",
                  scratch.file("cut.aaf"), "-q", "--audio-media", "link"},
                 env);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(TempHome::readFile(plist), kPlanted);
  EXPECT_FALSE(std::filesystem::exists(user + "/.local")) << "no log in the user's home";

  // The same run outside it does reach the file: the check can see a change.
  CliProcessRun plain = runProcess(scratch.path(), VANTREL_CLI, {"options", "--audio-media", "link"}, env);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(TempHome::readFile(plist), kPlanted);
}

TEST(TestIsolation, EveryTestIsRunThroughTheLauncher) {
  // The test lists CTest runs: each command starts with the launcher.
  int lists = 0;
  for (auto& e : std::filesystem::recursive_directory_iterator(std::string(VANTREL_BINARY_DIR) + "/tests")) {
    std::string name = e.path().filename();
    const std::string suffix = "_tests.cmake";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    ++lists;
    std::string text = TempHome::readFile(e.path());
    size_t tests = 0, launched = 0;
    // One add_test line per test.
    for (size_t at = text.find("add_test("); at != std::string::npos; at = text.find("add_test(", at + 1)) {
      ++tests;
      size_t end = text.find('\n', at);
      if (text.substr(at, end - at).find("isolated-home") != std::string::npos) ++launched;
    }
    EXPECT_EQ(launched, tests) << e.path();
  }
  EXPECT_GT(lists, 5);
}

}  // namespace
