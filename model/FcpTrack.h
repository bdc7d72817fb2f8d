#pragma once

#include "model/FcpPlugin.h"
#include "share/TList.h"

class FcpClipList;

// All "track" elements of one media type (the children of a "video" or
// "audio" element), each an FcpClipList. In phase 11 it turns its clip lists
// into the composition tracks that the sequence appends to its composition
// mob: several video lists share one nested scope (slot 2), every audio list
// is a track of its own (slots 3 and up).
class FcpTrack : public FcpPlugin {
 public:
  FcpTrack(TarnNode* node, int mediaType, FcpPlugin* parent);
  // No XML, holding the one clip list (dummy media).
  FcpTrack(int mediaType, FcpClipList* clipList, FcpPlugin* parent);
  ~FcpTrack() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  bool hasMediaType(int type) override;
  int trackCount(int type) override;
  // The parent's label, then ":" and "V" or "A" with the 1-based position of
  // the clip list that holds the node ("?" when none does).
  bool trackLabel(FcpPlugin* node, char* buffer, int size) override;
  bool isFirst(FcpPlugin* child) override;
  FcpBaseFileClip* firstFileClip(int type) override;

  // Clip lists that hold at least one clip.
  virtual int count(int type);
  void addClipList(FcpClipList* list);

  int mediaType() const { return mediaType_; }
  TList<FcpClipList>& clipLists() { return clipLists_; }

  // The latest end of any clip of its lists (0.0 without one).
  double furthestEnd();
  // The length the lists are filled to and written as: the sequence's
  // duration, or for the video layers of one nested scope the furthest
  // layer when one reaches past the duration (every layer of a scope must
  // be as long as the scope).
  double filledLength(double duration);

 private:
  TList<FcpClipList> clipLists_;
  int32_t mediaType_;
};
