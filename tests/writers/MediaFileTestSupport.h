#pragma once

// Helpers of the Broadcast WAV and AIFC writer tests: a context with a
// known version, host and clock; files written through the writers'
// media operations; little- and big-endian reads of what was written.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpVersionInfo.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "share/WallClock.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"
#include "writers/FcpAiffExport.h"
#include "writers/FcpWaveExport.h"

namespace mediatest {

inline uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
inline uint32_t le16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }
inline uint64_t le64(const std::string& b, size_t at) { return le32(b, at) | uint64_t(le32(b, at + 4)) << 32; }
inline uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}
inline uint32_t be16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) << 8 | uint32_t(uint8_t(b[at + 1])); }

// The export context as a test needs it: version 2.1.4, host "7.0.3", the
// clock at 5 January 2011 09:05:03 local time, the settings' defaults; all
// put back at the end.
class MediaContext {
 public:
  MediaContext() {
    FcpExportContext& ctx = FcpExportContext::instance();
    savedVersion_ = ctx.versionInfo;
    savedHost_ = ctx.hostVersion;
    version_.fill("2.1.4", "Linux", "6.1.0", "59.27.100");
    ctx.versionInfo = &version_;
    ctx.hostVersion = "7.0.3";
    struct tm local = {};
    local.tm_year = 2011 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    setWallClock(std::mktime(&local));
    resetSettingsToDefaults();
  }
  ~MediaContext() {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.versionInfo = savedVersion_;
    ctx.hostVersion = savedHost_;
    setWallClock(0);
    resetSettingsToDefaults();
  }
  MediaContext(const MediaContext&) = delete;
  MediaContext& operator=(const MediaContext&) = delete;

 private:
  FcpVersionInfo version_;
  FcpVersionInfo* savedVersion_ = nullptr;
  CStr savedHost_;
};

// A media-file record of a file at path whose timecode starts at start.
inline std::unique_ptr<FcpFileInfo> record(const std::string& path, double start = 0.0, int rateCode = 25) {
  std::unique_ptr<FcpFileInfo> r(new FcpFileInfo("tone", 100.0, 25, start, rateCode, false, nullptr));
  r->setPath(path.c_str());
  return r;
}

// Little-endian samples 0, 1, 2 ... of the given size.
inline std::vector<uint8_t> ramp(uint32_t count, uint32_t bytes, uint32_t from = 0) {
  std::vector<uint8_t> out(size_t(count) * bytes);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = (from + i) * 7 + 1;
    for (uint32_t b = 0; b < bytes; ++b) out[size_t(i) * bytes + b] = uint8_t(v >> (8 * b));
  }
  return out;
}

struct Results {
  int32_t open = 0;
  int32_t write = 0;
  int32_t close = 0;
};

// Opens, writes count samples in blocks of at most block, and closes.
inline Results writeThrough(FcpBaseExport& writer, uint32_t count, uint32_t bytes, uint32_t rate = 48000,
                            Rational edit = {25, 1}, uint32_t block = 4096) {
  Results r;
  r.open = writer.OpenAudioMedia(0, 0, 0, 2, 1, edit.numerator, edit.denominator, int32_t(rate), 1, bytes);
  for (uint32_t at = 0; at < count;) {
    uint32_t n = count - at < block ? count - at : block;
    std::vector<uint8_t> samples = ramp(n, bytes, at);
    FcpMediaBlock media;
    media.bytes = samples.data();
    media.size = samples.size();
    int32_t w = writer.WriteAudioSamples(0, n, &media);
    if (w != 0 && r.write == 0) r.write = w;
    at += n;
  }
  r.close = writer.CloseAudioMedia();
  return r;
}

}  // namespace mediatest
