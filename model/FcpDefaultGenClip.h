/*
 * Declares the generator clip that adds only a phase 11 log line to its base's export.
 */
#pragma once

#include "model/FcpGeneratorClip.h"

// Any other generator item.
class FcpDefaultGenClip : public FcpGeneratorClip {
 public:
  FcpDefaultGenClip(TarnNode* node, FcpPlugin* parent);
  ~FcpDefaultGenClip() override;

  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
};
