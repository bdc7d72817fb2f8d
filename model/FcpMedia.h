#pragma once

#include "model/FcpPlugin.h"

class FcpAudm;
class FcpVidm;

// The sequence's "media" element: at most one video and one audio
// description. Without OptVideo (OptAudio) in the export's option word the
// "video" ("audio") child is neither read nor built.
class FcpMedia : public FcpPlugin {
 public:
  FcpMedia(TarnNode* node, FcpPlugin* parent);
  // A media node without XML holding the given video description (dummy media).
  FcpMedia(FcpVidm* video, FcpPlugin* parent);
  ~FcpMedia() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;
  int trackCount(int type) override;
  FcpBaseFileClip* firstFileClip(int type) override;

  // The number of clip lists of a type (1 video, 2 audio) that hold a clip.
  virtual int count(int type);
  // With a non-null argument, replaces (deletes) the audio description;
  // returns the audio description now held.
  virtual FcpAudm* setAudio(FcpAudm* audio);

  FcpVidm* video() const { return video_; }
  FcpAudm* audio() const { return audio_; }

 private:
  TarnNode* videoNode_ = nullptr;
  TarnNode* audioNode_ = nullptr;
  FcpVidm* video_ = nullptr;
  FcpAudm* audio_ = nullptr;
};
