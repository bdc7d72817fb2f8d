// What a new user does first: the README's export command, run as written
// (twice, after other use stored other options), ends clean; exports of the
// shared samples say what they wrote; the progress display on a terminal
// ends at 100 % with nothing stale.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kRoot = std::string(VANTREL_FIXTURES) + "/../..";

// The arguments of the README's first command ("./vantrel export ...").
std::vector<std::string> readmeExportArguments() {
  std::istringstream readme(TempHome::readFile(kRoot + "/README.md"));
  std::string line;
  while (std::getline(readme, line)) {
    if (line.rfind("./vantrel export ", 0) != 0) continue;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> args;
    std::string w;
    words >> w;  // ./vantrel
    while (words >> w) args.push_back(w);
    return args;
  }
  return {};
}

TEST(FirstHour, TheReadmesExportIsCleanAndRunsAgain) {
  std::vector<std::string> args = readmeExportArguments();
  ASSERT_GE(args.size(), 2u) << "no ./vantrel export line in README.md";
  TempHome home;
  // A copy of the example with its media made as at first use.
  std::filesystem::create_directories(home.file("repo/examples"));
  std::filesystem::copy_file(kRoot + "/examples/two-clips.xml", home.file("repo/examples/two-clips.xml"));
  CliProcessRun made = runProcess(home.path(), kRoot + "/examples/make-media", {home.file("repo/examples/media")});
  ASSERT_EQ(made.status, 0) << made.err;
  // Options another export stored before: they do not change this one.
  CliProcessRun other = runVantrel(home.path(), {"options", "--project", "30i NTSC", "--audio-media", "create"});
  ASSERT_EQ(other.status, 0) << other.err;
  for (int n = 1; n <= 2; ++n) {
    CliProcessRun r = runVantrel(home.file("repo"), args);
    EXPECT_EQ(r.status, 0) << "run " << n << "\n" << r.err;
    // Nothing but the progress lines: no warning, no alert.
    std::istringstream err(r.err);
    std::string line;
    while (std::getline(err, line)) EXPECT_EQ(line.rfind("[", 0), 0u) << "run " << n << ": " << line;
    EXPECT_NE(r.out.find("; no warnings\n"), std::string::npos) << r.out;
  }
}

TEST(FirstHour, ExportsOfTheSamplesSayWhatTheyWrote) {
  const std::string samples = std::string(VANTREL_SAMPLES) + "/xmeml";
  int exported = 0;
  for (auto& e : std::filesystem::directory_iterator(samples)) {
    if (e.path().extension() != ".xml") continue;
    TempHome home;
    CliProcessRun r = runVantrel(home.path(), {"export", e.path().string(), "-o", "out.aaf", "-q"});
    if (r.err.find("choose one with --sequence") != std::string::npos) continue;  // several sequences
    ++exported;
    EXPECT_EQ(r.status, 0) << e.path() << "\n" << r.err;
    EXPECT_EQ(r.out.rfind("vantrel: wrote 'out.aaf', the event log 'out.html'; ", 0), 0u) << e.path() << r.out;
    EXPECT_EQ(linesHolding(r.out, "warning"), 1) << r.out;
    // Every file that was not found is listed by name.
    if (r.err.find("files were not found") != std::string::npos || r.err.find("file was not found") != std::string::npos) {
      EXPECT_NE(r.err.find("  (--media-root DIR looks for them in another folder)\n"), std::string::npos) << r.err;
    }
  }
  EXPECT_GT(exported, 5);
}

// Runs the program on a pseudo-terminal and returns everything it drew.
std::string runOnTerminal(const std::string& folder, const std::vector<std::string>& args) {
  int master = -1;
  struct winsize size = {};
  size.ws_col = 100;
  size.ws_row = 30;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "";
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VANTREL_CLI));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VANTREL_CLI, argv.data());
    _exit(127);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 60000) <= 0) break;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has ended
    out.append(buf, size_t(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return out;
}

TEST(FirstHour, TheTerminalDisplayEndsAtTheEnd) {
  TempHome home;
  std::string out = runOnTerminal(home.path(), {"export", std::string(VANTREL_SAMPLES) + "/xmeml/fcp7-v1_elsker_25.xml",
                                                "-o", "out.aaf"});
  // The last drawing of the bar line is at 100 %, and no second bar was
  // drawn (no media was processed).
  size_t last = out.rfind("\r\033[K");
  ASSERT_NE(last, std::string::npos) << out;
  const std::string done = "\r\033[K100% [####################]";
  EXPECT_EQ(out.compare(last, done.size(), done), 0) << out.substr(last);
  EXPECT_EQ(out.find("[..........]"), std::string::npos) << out;
  EXPECT_NE(out.find("vantrel: wrote 'out.aaf'"), std::string::npos) << out;
}

// The launcher (./vantrel) on a first use: it says that it builds, shows the
// build's own errors when the build fails, makes the example's media before
// the first export, and is silent once the program is built. A copy of the
// launcher runs against stand-ins for the setup, the build and the media.
TEST(FirstHour, TheLauncherSaysWhatItDoesOnFirstUse) {
  TempHome home;
  const std::string root = home.file("repo");
  std::filesystem::create_directories(root + "/.ci");
  std::filesystem::create_directories(root + "/examples");
  std::filesystem::copy_file(kRoot + "/vantrel", root + "/vantrel");
  TempHome::writeFile(root + "/.ci/setup", "#!/bin/sh\nexit 0\n");
  // The build fails while BUILD_FAILS is set (with a compiler's line on
  // standard error), else makes a program that echoes its arguments.
  TempHome::writeFile(root + "/.ci/build",
                      "#!/bin/sh\n"
                      "if [ -n \"$BUILD_FAILS\" ]; then echo \"cli/Main.cpp:3:1: error: expected ';'\" >&2; exit 1; fi\n"
                      "mkdir -p \"$1/cli\"\n"
                      "printf '#!/bin/sh\\necho ran \"$@\"\\n' > \"$1/cli/vantrel\"\n"
                      "chmod +x \"$1/cli/vantrel\"\n");
  TempHome::writeFile(root + "/examples/make-media", "#!/bin/sh\nmkdir -p \"$(dirname \"$0\")/media\"\n"
                                                     "touch \"$(dirname \"$0\")/media/quay.mov\"\n");
  for (const char* f : {"/vantrel", "/.ci/setup", "/.ci/build", "/examples/make-media"}) {
    chmod((root + f).c_str(), 0755);
  }
  const std::string launcher = root + "/vantrel";
  CliProcessRun failed = runProcess(root, launcher, {"export", "x.xml"}, "BUILD_FAILS=1");
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(linesHolding(failed.err, "vantrel: building vantrel (first use"), 1) << failed.err;
  EXPECT_EQ(linesHolding(failed.err, "cli/Main.cpp:3:1: error: expected ';'"), 1) << failed.err;
  EXPECT_EQ(linesHolding(failed.err, "vantrel: the build failed; the whole log is in "), 1) << failed.err;
  EXPECT_EQ(failed.out, "");

  CliProcessRun first = runProcess(root, launcher, {"export", "x.xml"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(linesHolding(first.err, "vantrel: building vantrel (first use"), 1) << first.err;
  EXPECT_EQ(linesHolding(first.err, "vantrel: making the example's media in examples/media (first use)"), 1)
      << first.err;
  EXPECT_EQ(first.out, "ran export x.xml\n");

  CliProcessRun again = runProcess(root, launcher, {"export", "x.xml"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(again.out, "ran export x.xml\n");

  // A source newer than the program: it is built again, and says so.
  std::filesystem::create_directories(root + "/cli");
  TempHome::writeFile(root + "/cli/Main.cpp", "int main() {}\n");
  std::filesystem::last_write_time(root + "/cli/Main.cpp", std::filesystem::file_time_type::clock::now() +
                                                               std::chrono::seconds(5));
  CliProcessRun changed = runProcess(root, launcher, {"options"});
  EXPECT_EQ(changed.status, 0);
  EXPECT_EQ(linesHolding(changed.err, "vantrel: rebuilding (the sources changed)"), 1) << changed.err;
  EXPECT_EQ(changed.out, "ran options\n");
}

}  // namespace
