#pragma once

// A fresh temporary folder made with mkdtemp, set as VANTREL_HOME for the
// life of the object (the former value is put back), and removed with
// everything in it at the end. Header-only so that every test folder can
// use it without linking the support library.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TempHome {
 public:
  TempHome() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vantrel-test-XXXXXX";
    char* made = mkdtemp(&tmpl[0]);
    if (!made) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    path_ = made;
    const char* old = std::getenv("VANTREL_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("VANTREL_HOME", path_.c_str(), 1);
  }

  ~TempHome() {
    if (hadOld_) setenv("VANTREL_HOME", old_.c_str(), 1);
    else unsetenv("VANTREL_HOME");
    if (!path_.empty()) {
      nftw(path_.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }
  }

  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  // The folder, without a trailing "/".
  const std::string& path() const { return path_; }
  std::string file(const std::string& rel) const { return path_ + "/" + rel; }

  static void writeFile(const std::string& p, const std::string& content) {
    std::ofstream o(p, std::ios::binary);
    o << content;
  }
  static std::string readFile(const std::string& p) {
    std::ifstream i(p, std::ios::binary);
    std::stringstream s;
    s << i.rdbuf();
    return s.str();
  }
  // The text of a diagnostic log, also of one still written: it stops at
  // the zero bytes that follow the text while the log grows.
  static std::string readLog(const std::string& p) {
    std::string text = readFile(p);
    return text.substr(0, text.find('\0'));
  }
  static bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

  // Writes the advanced settings file of this home with the given settings
  // (element text inside the "finalcutvantrel" section).
  void writeSettings(const std::string& settings) const {
    std::string folder = path_;
    for (const char* part : {"/data", "/Tarnwick", "/Supporting Files"}) {
      folder += part;
      mkdir(folder.c_str(), 0755);
    }
    writeFile(folder + "/TWSettings.xml",
              "<settings><finalcutvantrel>" + settings + "</finalcutvantrel></settings>\n");
  }

  // The settings of an export whose diagnostic log a test reads: a plain log.
  void writePlainLogSettings() const { writeSettings("<plainlogenable>true</plainlogenable>"); }

 private:
  static int removeOne(const char* p, const struct stat*, int, struct FTW*) {
    return std::remove(p);
  }

  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};
