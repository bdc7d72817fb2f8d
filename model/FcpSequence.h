#pragma once

#include <cstdint>

#include "model/FcpBaseClip.h"
#include "model/FcpFrameTime.h"
#include "model/FcpTimecode.h"
#include "share/List.h"
#include "share/Rational.h"
#include "share/TList.h"
#include "share/str/CStr.h"

class FcpCmobTrack;
class FcpMedia;
class FcpxMarker;

// The root of the edit model, and the model of a sequence nested inside
// another one. It reads its duration, rate, timecode, frame size, codec and
// pixel aspect, owns its media description and (top level) its markers; in
// phase 11 it creates the composition mob, its timecode track and one
// timeline slot per composition track that its tracks registered.
//
// A nested sequence is written in one of two forms. AAF outside the
// Avid-compatible effect mode writes it once, as a composition of its own
// that covers the nest and every range its uses play, and each use refers to
// it with a source clip. OMF and Avid-compatible AAF write each use in
// place, as the nest's own segments: such a use can only play the nest from
// its first frame for as long as the nest's items run, so any other use
// becomes dummy media of the use's range.
//
// In the composition form a nested sequence used more than once is built
// fully the first time; later instances ("repeats") share the first
// instance's media and composition without owning them. A repeat that must
// give up the shared media only drops its own reference, and when the first
// instance goes away its repeats forget it, so nothing points at freed
// media. In the in-place form every use is built on its own, since a
// segment can be written in one place only.
class FcpSequence : public FcpBaseClip {
 public:
  // Flag bits.
  static const uint32_t kTopLevel = 0x10000;
  static const uint32_t kRepeat = 0x20000;
  static const uint32_t kInOutCut = 0x40000;
  static const uint32_t kDummyMedia = 0x80000;
  static const uint32_t kInSubClip = 0x100000;

  // Top level: node is the "sequence" element. Nested: node is the clip item
  // that holds the "sequence" child and parent is the sub-clip.
  FcpSequence(TarnNode* node, bool topLevel, FcpPlugin* parent);
  ~FcpSequence() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  bool hasFlag(uint32_t mask, FcpPlugin** found) override;
  bool contains(FcpPlugin* node) override;

  Kind eventLogKind() const override { return KindSequence; }
  int timebase() override;
  double duration(int timebase) override;
  bool frameSize(int* width, int* height) override;
  bool hasMediaType(int type) override;
  int trackCount(int type) override;
  double sampleRate() override;
  const FcpTimecode* timecode() override;
  FcpSequence* sequence() override;
  Rational editRate() override;
  double absoluteStart() override;
  FcpBaseFileClip* firstFileClip(int type) override;
  uint32_t codecType() override;

  virtual FcpFrameTime setDurationRecord(double frames, int timebase);
  virtual FcpFrameTime durationRecord();
  virtual TarnNode* sequenceNode();
  virtual double inPoint();
  virtual double outPoint();
  // The index-th registered composition track (a repeat asks its first
  // instance); null past the end.
  virtual FcpCmobTrack* cmobTrack(int index);
  // Sets the record's composition mob to this sequence's and takes it over;
  // returns the new count. A repeat hands the record to its first instance.
  virtual int addCmobTrack(FcpCmobTrack* record);
  virtual int cmobTrackCount();
  virtual uintptr_t compositionMob();
  // The composition mob handle itself, for the sub-clip that creates a
  // nested composition in its place.
  uintptr_t* compositionMobHandle() { return &compositionMob_; }

  // The composition mob of the first instance behind a chain of repeats.
  uintptr_t rootCompositionMob();

  bool isTopLevel() const { return (flags & kTopLevel) != 0; }
  bool isRepeat() const { return (flags & kRepeat) != 0; }
  FcpMedia* media() const { return media_; }
  bool ownsMedia() const { return ownsMedia_; }
  FcpSequence* firstInstance() const { return firstInstance_; }
  const char* id() const { return id_.getString(); }
  int32_t pixelAspectKind() const { return pixelAspectKind_; }
  Rational pixelAspect() const { return pixelAspect_; }
  int32_t frameWidth() const { return frameWidth_; }
  int32_t frameHeight() const { return frameHeight_; }
  bool ntsc() const { return ntsc_ != 0; }

  // The dump name of a pixel-aspect kind ("SQUARE", "D1 NTSC", ...).
  static const char* pixelAspectName(int kind);
  // Whether the export writes nested sequences in place (OMF, and AAF in the
  // Avid-compatible effect mode) rather than as compositions of their own.
  static bool writesNestsInPlace(uint32_t options);

 private:
  void readSequenceElement();
  void cutTopLevelInOut();
  void coverItems();
  double furthestItem();
  double walkLength(uint32_t options);
  void replaceEditedNestedMedia();
  void buildMarkers();
  void exportComposition(FcpBaseExport* writer);
  void appendTracks(FcpBaseExport* writer);
  bool routesMarker(FcpxMarker* marker, FcpCmobTrack* record, bool first, bool video);
  void dropMedia();
  void forgetFirstInstance();

  CStr id_;
  int32_t frameWidth_ = 0;
  int32_t frameHeight_ = 0;
  uint32_t codec_ = 0;
  double durationFrames_ = 0.0;
  int32_t timebase_ = 0;
  FcpTimecode timecode_;
  Rational editRate_{30, 1};
  double inPoint_ = -1.0;
  double outPoint_ = -1.0;
  uint8_t ntsc_ = 0;
  int32_t pixelAspectKind_ = 0;
  Rational pixelAspect_{1, 1};
  FcpMedia* media_ = nullptr;
  bool ownsMedia_ = false;
  TarnNode* sequenceNode_ = nullptr;  // the "sequence" element (nested)
  TarnNode* element_ = nullptr;       // the element the sequence is read from
  uintptr_t compositionMob_ = 0;
  uint32_t timecodeSlotId_ = 1;       // the timecode slot the writer chose
  FcpSequence* firstInstance_ = nullptr;
  List repeats_;                      // the repeats that share this instance
  TList<FcpCmobTrack> cmobTracks_;
};
