#pragma once

#include <cstdint>

#include "share/RootObject.h"
#include "share/str/CStr.h"

// One compression a project type offers ("compression" of the project-types
// file): its name (the writers look for marks such as "DV25" or "1:1" in
// it), the Avid resolution id, the codec's four-char code, the stored frame
// size in bytes, the bits per component and the first line of each field.
class FcpCompressionInfo : public RootObject {
 public:
  FcpCompressionInfo() = default;
  FcpCompressionInfo(const FcpCompressionInfo& other) = default;
  FcpCompressionInfo& operator=(const FcpCompressionInfo& other) = default;
  ~FcpCompressionInfo() override;

  // The four-char code of the first four bytes of a text, the first in the
  // most significant byte; a shorter text gives zero bytes after its end.
  static uint32_t codecFromText(const char* text);

  // The shared empty compression (empty name, everything zero), built on
  // first use; stands in where no compression is chosen.
  static const FcpCompressionInfo& sharedEmpty();

  CStr name;
  int32_t id = 0;
  uint32_t codec = 0;
  int32_t frame = 0;
  int32_t bits = 0;
  int32_t lineMap[2] = {0, 0};
};
