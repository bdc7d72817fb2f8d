#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "model/FcpPlugin.h"
#include "share/TList.h"

class FcpBaseClip;

// One "track" element: the clips of one timeline track in record order. Its
// constructor decides which clip class each item of the host's XML becomes;
// in the phase walk it fills the gaps between its clips with fillers
// (phase 1), shows every clip its neighbours (phase 2) and in phase 11
// writes its clips one after the other into the writer's sequence.
class FcpClipList : public FcpPlugin {
 public:
  FcpClipList(TarnNode* node, int mediaType, FcpPlugin* parent);
  // No XML, holding the one clip (dummy media).
  FcpClipList(int mediaType, FcpBaseClip* clip, FcpPlugin* parent);
  ~FcpClipList() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  bool hasMediaType(int type) override;
  int trackCount(int type) override;
  bool trackLabel(FcpPlugin* node, char* buffer, int size) override;
  bool isEnabled() override;
  bool isFirst(FcpPlugin* child) override;
  FcpClipList* clipList() override;
  FcpBaseFileClip* firstFileClip(int type) override;

  // The number of clips.
  virtual int count(int type);

  int mediaType() const { return mediaType_; }
  TList<FcpBaseClip>& clips() { return clips_; }
  // Whether the node is one of the list's own clips. Within a marker-label
  // walk (FcpxMarker.h), where the model does not change, it is answered
  // from a set made once per walk instead of by walking the list.
  bool holdsClip(FcpPlugin* node);

  // The latest defined end of its clips in record frames (0.0 without one):
  // how far the list reaches on the sequence's timeline.
  double furthestEnd();
  // A clip that a later clip of the list covers whole: it stays in the
  // model but is not written (phase 1 decides).
  bool isCovered(FcpBaseClip* clip) const;

 private:
  void addItem(TarnNode* item);
  void trimOverlaps();
  void fillGaps(FcpBaseExport* writer, double sequenceDuration);
  int writeClips(FcpBaseExport* writer, void* argument);
  // Transitions that write nothing and covered clips: the gap logic and the
  // positions of phase 11 pass over them.
  bool passesOver(FcpBaseClip* clip) const;

  TList<FcpBaseClip> clips_;
  std::vector<FcpBaseClip*> covered_;
  // The clips as a set, and the marker-label walk it was made in.
  std::unordered_set<const FcpPlugin*> held_;
  uint32_t heldWalk_ = 0;
  int32_t mediaType_;
  uint32_t enabled_ = 1;
};
