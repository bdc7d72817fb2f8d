#pragma once

#include "model/FcpBaseFileClip.h"

// The clip of one media file: a "clipitem" with a "file" element, and the
// dummy clips made for time ranges. Beyond its base it knows a still or
// freeze frame, a sub-clip range inside the media and a media delay, maps its
// in and out points through a speed change and the rates of other clips of
// its sub-clip range, and writes one source clip into the sequence in phase
// 11.
//
// While it has a sub-clip range it is listed (not owned) in
// FcpExportContext::subClips.
class FcpFileClip : public FcpBaseFileClip {
 public:
  FcpFileClip();
  FcpFileClip(TarnNode* node, FcpPlugin* parent);
  FcpFileClip(TarnNode* node, FcpPlugin* parent, const char* typeName);
  // By values: a dummy clip.
  FcpFileClip(const char* name, double in, double out, const FcpTimecode* timecode, int timebase, int width,
              int height, FcpPlugin* parent);
  ~FcpFileClip() override;

  FcpRoot* copyTo(FcpRoot* other) override;
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  double duration(int timebase) override;
  double getIn() override;
  double getOut() override;
  double setIn(double in) override;
  double setOut(double out) override;
  double getSubclipStart() override;
  double getSubclipEnd() override;
  double getMediaDelay() override;
  double adjustForSpeed(double footageStart, double footageEnd, double sourceIn) override;

  // Kind 1: the footage record's video channel count becomes count; kind 2:
  // its audio channels. 0 without a record.
  virtual int32_t setChannelCount(int32_t kind, int32_t count);
  // Marks a video channel (kind 1) or an audio channel (kind 2) as used.
  virtual int32_t markChannelUsed(int32_t kind, int32_t channel);

  double subclipStart = 0.0;
  double subclipEnd = 0.0;
  double stillFrameOffset = 0.0;
  double mediaDelay = 0.0;

 protected:
  void parseFileXml(TarnNode* node);
  // The footage record's duration in its own timebase, or the clip's media
  // duration without a record.
  double footageFrames();

 private:
  bool subclipLimitsOff();
  double applyMediaDelay(double x, const char* which);
};

// Different clips of equal names on the same footage record.
bool sameSubclipRange(FcpFileClip* a, FcpFileClip* b);
// Different clips of equal names.
bool sameClipName(FcpFileClip* a, FcpFileClip* b);
