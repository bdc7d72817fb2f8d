/*
 * Runs the built command line through the shell as a child process and checks the exit status and
 * usage text for --help and for no arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct CliRun {
  int status;
  std::string out;
};

CliRun runCli(const std::string& args) {
  std::string cmd = std::string(VANTREL_CLI) + " " + args + " 2>&1";
  CliRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  // A child ended by a signal has no exit code and gives -1, as a failed popen does.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(CliUsage, HelpAndBadUsage) {
  CliRun help = runCli("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: vantrel export"), std::string::npos);

  CliRun none = runCli("");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.out.find("usage:"), std::string::npos);
}

}  // namespace
