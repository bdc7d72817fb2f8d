#pragma once

#include "model/FcpFileClip.h"

class FcpBaseEffect;
class FcpSequence;

// A clip item whose source is another sequence of the project: it owns the
// nested FcpSequence built from the same clip item. In phase 11 it refers to
// the nested composition with a source clip, or lets the nested sequence
// write its composition in place and wraps it as a submaster (OMF and
// Avid-compatible AAF).
//
// When the nested sequence holds a freeze frame the sub-clip collapses: a
// freeze-frame copy of that clip (owned, with a Freeze effect and the
// sub-clip's own effects) replaces it in phase 11.
class FcpSubClip : public FcpFileClip {
 public:
  FcpSubClip(TarnNode* node, FcpPlugin* parent);
  ~FcpSubClip() override;

  // The file-clip dump, the nested sequence's and the collapsed copy's.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  // Never true for the mask 0x400000 alone; otherwise the clip's own flags.
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  double duration(int timebase) override;
  int trackCount(int type) override;
  bool clipLabel(FcpPlugin* node, char* buffer, int size) override;
  // The edge is stored; a collapsed sub-clip also gives its copy the new
  // length (and its nested sequence, when the length changed).
  double setStart(double start) override;
  double setEnd(double end) override;

  FcpSequence* nestedSequence() const { return nestedSequence_; }
  FcpFileClip* collapsedClip() const { return collapsedClip_; }

 private:
  void collapse(FcpPlugin* frozen);
  void updateCollapsedLength(double frames);
  FcpBaseEffect* freezeEffect(TarnNode* item);

  FcpSequence* nestedSequence_ = nullptr;
  FcpFileClip* collapsedClip_ = nullptr;
};
