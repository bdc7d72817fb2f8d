#pragma once

#include <cstdint>

// The description of the video a media chain hands to OpenVideoMedia: the
// codec four-char code selects the kind of essence written.
struct FcpVideoSourceDesc {
  uint32_t codec = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t dataSize = 0;  // bytes of one frame, 0 when it varies
};
