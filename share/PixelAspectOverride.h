#pragma once

#include <cstdint>

// One entry of the advanced setting "pixelaspectcorrections": a frame
// format (width, height and optionally a codec) whose pixel aspect ratio
// the export replaces.
struct PixelAspectOverride {
  int32_t width;            // "@width"
  int32_t height;           // "@height"
  uint32_t codec;           // first four bytes of "@codec", first most significant; 0 when absent
  char name[20];            // "@name", at most 19 bytes
  int32_t frameWidth;       // child element "width"
  double pixelAspectRatio;  // child element "pixelaspectratio"
};
