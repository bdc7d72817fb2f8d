#pragma once

#include "model/FcpPlugin.h"

class FcpTrack;

// The media's "audio" element: its sample rate and one track node (media
// type 2) that gathers all its "track" children.
class FcpAudm : public FcpPlugin {
 public:
  FcpAudm(TarnNode* node, FcpPlugin* parent);
  // A description without XML (dummy media); takes over the track.
  FcpAudm(FcpTrack* track, FcpPlugin* parent);
  ~FcpAudm() override;

  int dump(FILE* file, int depth, int level) override;
  // Skipped whole without OptAudio; phase 6 does not reach the tracks; the
  // writer's current data kind is the sound kind around the calls (0 in
  // phase 8).
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  int trackCount(int type) override;
  FcpBaseFileClip* firstFileClip(int type) override;
  // Its own "sampleRate" when not 0, else the parent's.
  double sampleRate() override;
  virtual int count(int type);

  FcpTrack* track() const { return track_; }

 private:
  TarnNode* trackNode_ = nullptr;
  FcpTrack* track_ = nullptr;
  float sampleRate_ = 0.0f;
};
