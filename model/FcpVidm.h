#pragma once

#include "model/FcpPlugin.h"

class FcpTrack;

// The media's "video" element: its picture size and one track node (media
// type 1) that gathers all its "track" children.
class FcpVidm : public FcpPlugin {
 public:
  FcpVidm(TarnNode* node, FcpPlugin* parent);
  // A description without XML (dummy media); takes over the track.
  FcpVidm(int width, int height, FcpTrack* track, FcpPlugin* parent);
  ~FcpVidm() override;

  int dump(FILE* file, int depth, int level) override;
  // Skipped whole without OptVideo; phase 7 does not reach the tracks; the
  // writer's current data kind is the picture kind around the calls (0 in
  // phase 8).
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  int trackCount(int type) override;
  FcpBaseFileClip* firstFileClip(int type) override;
  virtual int count(int type);

  FcpTrack* track() const { return track_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  TarnNode* trackNode_ = nullptr;
  FcpTrack* track_ = nullptr;
};
