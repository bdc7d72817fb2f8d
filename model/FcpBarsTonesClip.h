#pragma once

#include <cstdint>

#include "model/FcpGeneratorClip.h"

// Bars and tone: a generator item whose effect is of kind 15, or a clip item
// whose media source begins with "BarsAndTone".
class FcpBarsTonesClip : public FcpGeneratorClip {
 public:
  // A clip item with the element that holds its "mediaSource".
  FcpBarsTonesClip(TarnNode* node, TarnNode* sourceNode, FcpPlugin* parent);
  // A generator item.
  FcpBarsTonesClip(TarnNode* node, FcpPlugin* parent);
  ~FcpBarsTonesClip() override;

  // The media-clip dump, then "type: 'NTSC'", "'PAL'" or "'<UNDEFINED>'".
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;

  int32_t standard = 0;  // 1 NTSC, 2 PAL, 0 undefined
};
