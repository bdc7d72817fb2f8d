#pragma once

// A plain diagnostic log for a test: a registered log stream on a fresh
// file that becomes the export context's log for the life of the object
// (the former log is put back), and whose text the test can read.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model/FcpExportContext.h"
#include "share/Plog.h"

class TestLog {
 public:
  TestLog() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vantrel-log-XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd >= 0) close(fd);
    path_ = tmpl;
    file_ = openPlogStream(path_.c_str(), "w+", false);
    FcpExportContext& ctx = FcpExportContext::instance();
    saved_ = ctx.log;
    ctx.log = file_;
  }
  ~TestLog() {
    FcpExportContext::instance().log = saved_;
    closePlog(file_);
    std::remove(path_.c_str());
  }
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

  FILE* file() const { return file_; }

  // Everything written so far: up to the zero bytes that follow the text
  // of a log that is still written.
  std::string text() const {
    std::string s;
    FILE* in = std::fopen(path_.c_str(), "rb");
    if (!in) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) s.append(buf, n);
    std::fclose(in);
    return s.substr(0, s.find('\0'));
  }
  // How often a text occurs in the log.
  int count(const std::string& needle) const {
    std::string s = text();
    int c = 0;
    for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + needle.size())) ++c;
    return c;
  }

 private:
  std::string path_;
  FILE* file_ = nullptr;
  FILE* saved_ = nullptr;
};
