#pragma once

#include <cstdint>

// The texts that identify the program's version and its surroundings in
// logs, dialogs, event logs and the files it writes, collected once.
//
// The version numbers and short version come from the build (the CMake
// project version), the build date is the reproducible date of the build,
// the system text comes from uname, and the media library (libavformat) the
// program was built with takes the place of QuickTime.
class FcpVersionInfo {
 public:
  FcpVersionInfo();
  virtual ~FcpVersionInfo() = default;

  const char* shortVersion() const { return shortVersion_; }
  // "Release" and the short version.
  const char* versionText() const { return versionText_; }
  // The system: "Linux 6.1.0" and the like (at most 39 bytes).
  const char* osVersion() const { return osText_; }
  // The media library: "lavf59.27.100", or "lavf-" when it was not built in.
  const char* qtVersion() const { return qtText_; }
  // The build date in the compiler's date form ("Mmm dd yyyy").
  const char* buildDate() const;

  // The four version numbers handed to the AAF product identification.
  uint16_t majorVersion() const { return major_; }
  uint16_t minorVersion() const { return minor_; }
  uint16_t fixLevel() const { return fix_; }
  uint16_t revision() const { return revision_; }
  // The system's version packed as major << 16 | minor << 8 | patch.
  uint32_t osNumber() const { return osNumber_; }
  // The media library's version packed as major << 24 | minor << 16 | micro.
  uint32_t qtNumber() const { return qtNumber_; }

  // Fills the texts from given values (the constructor's work; tests use it
  // to check the cuts and forms).
  void fill(const char* shortVersion, const char* sysName, const char* sysRelease, const char* mediaVersion);

 private:
  uint16_t major_ = 0, minor_ = 0, fix_ = 0, revision_ = 0;
  char shortVersion_[20] = {};
  char versionText_[40] = {};
  uint32_t osNumber_ = 0;
  char osText_[40] = {};
  uint32_t qtNumber_ = 0;
  char qtText_[20] = {};
};
