#pragma once

// Runs the vantrel program (or another command) as a user would, in a
// folder of the test's choosing, with its standard output and error kept
// apart.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "tests/support/TempHome.h"

struct CliProcessRun {
  int status = -1;  // the exit status; -1 when it did not exit
  std::string out;
  std::string err;
};

inline std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs program with args in folder; env is put in front ("NAME=value ...").
inline CliProcessRun runProcess(const std::string& folder, const std::string& program,
                                const std::vector<std::string>& args, const std::string& env = "") {
  std::string out = folder + "/.stdout", err = folder + "/.stderr";
  std::string cmd = "cd " + shellQuoted(folder) + " && " + env + " " + shellQuoted(program);
  for (const std::string& a : args) cmd += " " + shellQuoted(a);
  cmd += " </dev/null >" + shellQuoted(out) + " 2>" + shellQuoted(err);
  CliProcessRun r;
  int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = TempHome::readFile(out);
  r.err = TempHome::readFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

inline CliProcessRun runVantrel(const std::string& folder, const std::vector<std::string>& args,
                                const std::string& env = "") {
  return runProcess(folder, VANTREL_CLI, args, env);
}

// Runs the command line in this process (no signal handler), its standard
// output and error caught in files of folder.
inline CliProcessRun runInProcess(const std::vector<std::string>& args, const std::string& folder) {
  std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
  std::fflush(stdout);
  std::fflush(stderr);
  int savedOut = dup(1), savedErr = dup(2);
  int fo = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int fe = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fo, 1);
  dup2(fe, 2);
  close(fo);
  close(fe);
  VantrelCliOptions options;
  options.installSignalHandler = false;
  CliProcessRun r;
  r.status = vantrelMain(args, options);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  r.out = TempHome::readFile(outPath);
  r.err = TempHome::readFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

// The lines of a text that hold a part.
inline int linesHolding(const std::string& text, const std::string& part) {
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.substr(start, end - start).find(part) != std::string::npos) ++n;
    start = end + 1;
  }
  return n;
}
