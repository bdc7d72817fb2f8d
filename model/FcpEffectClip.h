#pragma once

#include "model/FcpBaseClip.h"

class FcpBaseEffect;

// A transition between two clips of a clip list, made from a
// "transitionitem": one translated transition effect; in phase 2 it sets the
// undefined edges of its neighbours, in phase 11 it writes a transition into
// the sequence. An untranslatable transition becomes a dissolve (video) or a
// cross fade (audio) with warning 309.
class FcpEffectClip : public FcpBaseClip {
 public:
  FcpEffectClip(TarnNode* node, FcpPlugin* parent);
  ~FcpEffectClip() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  // The length counted in another timebase; a transition without a timebase
  // of its own answers its length as it stands.
  double duration(int timebase) override;

  // The cut point in whole frames of the writer's timebase: the middle for
  // centre alignment, the end for end alignment, else 0.
  int64_t cutPoint(int timebase);

  FcpBaseEffect* effect() const { return effect_; }
  int32_t alignment() const { return alignment_; }
  int32_t transitionTimebase() const { return timebase_; }
  double length() const { return length_; }

 private:
  void adjustNeighbours(FcpBaseExport* writer, void* argument);
  int writeTransition(FcpBaseExport* writer, void* argument);

  double length_ = 0.0;
  int32_t timebase_ = 0;
  int32_t alignment_ = 0;  // 1 centre, 2 start, 3 end, 0 unknown
  FcpBaseEffect* effect_ = nullptr;
};

// "center" 1, "start" and "start-black" 2, "end" and "end-black" 3; any
// other text leaves the alignment as it is. True when the text was known.
bool alignmentFromName(const char* text, int32_t* alignment);
