#pragma once

#include <cstdint>

// The timecode record shared by sequences, clips and media-file records:
// the start frame, the rate (a nominal rate or an NTSC code such as 2997)
// and the drop-frame flag.
struct FcpTimecode {
  double startFrame = 0.0;
  int32_t rate = 0;
  uint8_t dropFrame = 0;
};
