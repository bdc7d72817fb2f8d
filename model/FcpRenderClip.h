#pragma once

#include <cstdint>

#include "model/FcpGeneratorClip.h"

// A render generator (custom gradient, gradient, highlight, noise, particle
// noise): a generator item whose effect is of kind 10 to 14.
class FcpRenderClip : public FcpGeneratorClip {
 public:
  FcpRenderClip(TarnNode* node, FcpPlugin* parent);
  ~FcpRenderClip() override;

  // The generator dump, then "type: '%s'" with the generator's name.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;

  int32_t renderKind = -1;
};
