#pragma once

#include <cstdint>

#include "model/FcpCompressionInfo.h"
#include "share/RootObject.h"
#include "share/TList.h"
#include "share/str/CStr.h"

// One project type of the project-types file ("entry"): its name (with
// marks such as "NTSC", "PAL", "720p" or "1080i" that the writers look for),
// whether the options offer it, its frame rate, raster and field count, and
// the compressions it offers (owned).
class FcpProjectInfo : public RootObject {
 public:
  FcpProjectInfo() = default;
  // A deep copy: the compressions are copied too.
  FcpProjectInfo(const FcpProjectInfo& other);
  FcpProjectInfo& operator=(const FcpProjectInfo& other);
  ~FcpProjectInfo() override;

  // The shared empty project type (empty name, everything zero, no
  // compressions), built on first use; stands in where no type is chosen.
  static const FcpProjectInfo& sharedEmpty();

  CStr name;
  uint8_t enabled = 0;
  double editRate = 0.0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fields = 0;
  TList<FcpCompressionInfo> compressions;
};
