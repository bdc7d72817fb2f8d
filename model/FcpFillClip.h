#pragma once

#include "model/FcpBaseClip.h"

// A gap of a track: made by the clip list's gap filling (phase 1) or from a
// clip item whose media source is "Slug". In phase 11 it writes a filler,
// or, in the upper video tracks, a reference to the track below.
class FcpFillClip : public FcpBaseClip {
 public:
  FcpFillClip(double start, double end, FcpPlugin* parent);
  FcpFillClip(TarnNode* node, FcpPlugin* parent);
  ~FcpFillClip() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  double start() override;
  double end() override;
  double setStart(double start) override;
  double setEnd(double end) override;

  double in = 0.0;
  double out = 0.0;
  double lengthFrames = 0.0;
  int32_t lengthTimebase = 30;
};
