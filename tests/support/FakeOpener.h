#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempHome.h"

// Puts a fake "xdg-open" first on PATH that writes its arguments, one per
// line, into a file: shows what the opener was given, without a desktop.
class FakeOpener {
 public:
  explicit FakeOpener(const TempHome& home, int exitCode = 0) : out_(home.file("args")) {
    std::string bin = home.file("bin");
    mkdir(bin.c_str(), 0755);
    std::string script = bin + "/xdg-open";
    TempHome::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                    out_ + "'\nexit " + std::to_string(exitCode) + "\n");
    chmod(script.c_str(), 0755);
    const char* old = std::getenv("PATH");
    oldPath_ = old ? old : "";
    setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", oldPath_.c_str(), 1); }
  std::string args() const { return TempHome::readFile(out_); }

 private:
  std::string out_;
  std::string oldPath_;
};
