#pragma once

#include "model/FcpBaseFileClip.h"

// A clip whose picture or sound the host generates (colour mattes, bars and
// tone, gradients, titles, other generators). It gives itself a synthetic
// media-file record of two minutes, so that the writers can make master and
// source mobs for it like for any media clip, and writes a source clip into
// that record in phase 11.
class FcpGeneratorClip : public FcpBaseFileClip {
 public:
  FcpGeneratorClip(TarnNode* node, FcpPlugin* parent, bool doEffectPasses, const char* typeName);
  ~FcpGeneratorClip() override;

  // The base clip's dump only.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  // Speed changes of generators are ignored (logged); always 0.0.
  double adjustForSpeed(double footageStart, double footageEnd, double sourceIn) override;

  uintptr_t segment = 0;

 protected:
  // The export of phase 11 after the kind's log line.
  int exportGenerator(FcpBaseExport* writer, void* argument, double value);
};
