#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

#include "platform/media/FfmpegLibraries.h"

namespace mediafix {

// The sonames of FFmpeg's libraries the program loads, as the headers name
// their major versions.
inline std::vector<std::string> ffmpegSonames() {
  return {"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
          "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
          "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
          "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
          "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)};
}

// For its life, loading FFmpeg's libraries fails as if the library of the
// soname were missing; afterwards they load again.
class RefusedMediaLibrary {
 public:
  explicit RefusedMediaLibrary(const std::string& soname) { FfmpegLibraries::refuseForTest(soname.c_str()); }
  ~RefusedMediaLibrary() { FfmpegLibraries::refuseForTest(nullptr); }
  RefusedMediaLibrary(const RefusedMediaLibrary&) = delete;
  RefusedMediaLibrary& operator=(const RefusedMediaLibrary&) = delete;
};

}  // namespace mediafix
