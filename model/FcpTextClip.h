#pragma once

#include "model/FcpGeneratorClip.h"

// A title: a generator item whose effect is a text generator (kinds 1 to 6)
// or a subtitle generator (kind 8).
class FcpTextClip : public FcpGeneratorClip {
 public:
  FcpTextClip(TarnNode* node, FcpPlugin* parent);
  ~FcpTextClip() override;

  // The generator dump, then "text: '???'".
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
};
