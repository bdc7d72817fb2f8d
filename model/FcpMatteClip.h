#pragma once

#include <cstdint>

#include "model/FcpGeneratorClip.h"

// A colour matte: a generator item whose effect is of kind 9.
class FcpMatteClip : public FcpGeneratorClip {
 public:
  FcpMatteClip(TarnNode* node, FcpPlugin* parent);
  ~FcpMatteClip() override;

  // The generator dump, then "color: [%d,%d,%d,%d]" (red, blue, green, alpha).
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;

  uint8_t fillColor[4] = {0, 0, 0, 0};  // alpha, red, green, blue
};
