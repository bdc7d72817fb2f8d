#pragma once

#include <cstdint>
#include <string>

#include "model/FcpBaseClip.h"
#include "model/FcpFrameTime.h"
#include "model/FcpTimecode.h"
#include "share/List.h"
#include "share/TList.h"

class ClipItemFilters;
class FcpBaseEffect;
struct ClipSegmentRecord;
class FcpFileInfo;
class FcpMasterComments;

// A clip that plays media: the base of file clips, sub-clips and generator
// clips. Beyond the record range it has the source range (in and out points
// in frames of the media), the playback speed, the shared media-file record,
// its effects, its log note and master comments.
//
// Speed: `speed` holds record frames per source frame (1.0 normal, 2.0 for a
// clip played at 50 %, negative for reverse play), as the speed effect sets
// it (setSpeedRange); the source points are the record-rate points divided
// by |speed|.
//
// While it is built from its clip item the clip gathers its effects: the
// clip filters (speed, composite mode, audio pan and levels), the motion
// settings, every other filter, and its markers; effects that the export
// cannot carry are dropped and reported (event 311).
class FcpBaseFileClip : public FcpBaseClip {
 public:
  // Flag bits of media clips.
  static const uint32_t kDisabled = 0x10000;
  static const uint32_t kSubclipRange = 0x20000;
  static const uint32_t kStill = 0x40000;
  static const uint32_t kSpeedEffect = 0x80000;
  static const uint32_t kGenerator = 0x100000;
  static const uint32_t kLayerGiven = 0x200000;
  static const uint32_t kFreezeFrame = 0x400000;
  static const uint32_t kDummy = 0x800000;

  // Fields initialised only.
  FcpBaseFileClip();
  // From a clip item: parse, then the effect passes.
  FcpBaseFileClip(TarnNode* node, FcpPlugin* parent, const char* typeName);
  // From a generator item: flag 0x100000 before the parse; the effect passes
  // only when doEffectPasses.
  FcpBaseFileClip(TarnNode* node, FcpPlugin* parent, bool doEffectPasses, const char* typeName);
  // By values (dummy clips): start 0, end out - in, a synthetic record.
  FcpBaseFileClip(const char* name, double in, double out, const FcpTimecode* timecode, int timebase, int width,
                  int height, FcpPlugin* parent, const char* typeName);
  // Releases the record, deletes the title record, the effects, the master
  // comments and the clip's markers.
  ~FcpBaseFileClip() override;

  FcpRoot* copyTo(FcpRoot* other) override;
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int timebase() override;
  double duration(int timebase) override;
  bool clipLabel(FcpPlugin* node, char* buffer, int size) override;

  virtual double getMediaDuration(int timebase);
  virtual FcpFrameTime setMediaDuration(double frames, int timebase);
  virtual double getIn();
  virtual double getOut();
  virtual double setIn(double in);
  virtual double setOut(double out);
  virtual double getSubclipStart();
  virtual double getSubclipEnd();
  virtual double getMediaDelay();
  virtual int32_t getFrameWidth();
  virtual int32_t getFrameHeight();
  // Appends (null is ignored); the clip becomes the effect's owner.
  virtual void addEffect(FcpBaseEffect* effect);
  virtual int setSpeedRange(double speed, double sourceIn, double tail, uint32_t flagBits);
  virtual double adjustForSpeed(double footageStart, double footageEnd, double sourceIn);
  virtual FcpFileInfo* getFileInfo(bool footage);
  virtual void setFileInfo(FcpFileInfo* record);
  virtual FcpFileInfo* replaceFileInfo(FcpFileInfo* record, double in);
  virtual FcpFileInfo* getAltFileInfo();
  virtual void setAltFileInfo(FcpFileInfo* record);
  virtual void setSourceChannel(int32_t channel);
  virtual int32_t getSourceChannel();
  virtual FcpBaseEffect* findEffect(int32_t kind);

  // The forced master-mob identity text of the clip (from the master
  // comment column the settings name); false with the buffer empty when
  // there is none. With the media server enabled the server is asked
  // instead (the answer is logged, its status reported) and the answer is
  // false.
  bool getMasterMobIdText(char* buffer, uint32_t size);
  // The forced identity text of the file source mob of one track (kind 1
  // video, else audio with its channel); the media server as above.
  bool getFileMobIdText(int32_t kind, int32_t channel, char* buffer, uint32_t size);

  // Mutes a disabled audio clip (or one of a disabled track) wherever the
  // target writes clip gain (OMF, AAF with effects): its Volume effect (made
  // when it has none) gets minus infinity on the id its gain has, and event
  // 333 is posted. True when the clip was muted.
  static bool muteDisabledAudio(TarnNode* clipItem, FcpBaseFileClip* clip, bool isAudio);

  TList<FcpBaseEffect>& effects() { return effects_; }
  // Null when every master comment of the clip is empty.
  FcpMasterComments* masterComments() const { return masterComments_; }
  const char* logNote() const { return logNote_.c_str(); }
  // Markers of the clip whose range check waits for the clip's edges (set
  // beside transitions in phase 2); they are in the export's marker list.
  const List& pendingMarkers() const { return pendingMarkers_; }

  double speed = 1.0;
  double speedIn = -1.0;
  double speedTail = -1.0;
  FcpFrameTime _duration;      // the media's duration and its timebase
  FcpTimecode clipTimecode;
  int32_t mobTrack = 1;
  uintptr_t masterMob = 0;
  uintptr_t compositionMob = 0;
  int32_t alphaType = -1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t videoLayer = 0;
  int32_t layerHeight = 0;
  int32_t layerWidth = 0;
  int32_t sourceChannel = 0;
  uint8_t enabled = 0;
  double in = -1.0;
  double out = -1.0;

 protected:
  void parseXml(TarnNode* node);
  // The effect passes read the item's filters as parseXml gathered them.
  void parseChildren(TarnNode* node, const ClipItemFilters& filters);
  void readClipFilters(TarnNode* node, const ClipItemFilters& filters);
  void readMotionEffects(const ClipItemFilters& filters);
  void readFilters(const ClipItemFilters& filters);
  void readMarkers(TarnNode* node);
  void promoteEffects();
  void scaleMotionEffects();
  // Checks the markers that waited for the clip's edges; out-of-range ones
  // leave the export's marker list.
  void checkPendingMarkers();
  // Event 311 for an effect that is dropped, unless it holds only defaults.
  void reportDroppedEffect(FcpBaseEffect* effect, bool onlyTranslated);
  // The export phases of a media clip (FcpBaseFileClipExport.cpp): the
  // master mob and a sub-clip range's composition mob (phase 5), their
  // video and audio slots (6, 7), the segment with its effects (11).
  void exportMobs(FcpBaseExport* writer, double value);
  void exportVideoMobTracks(FcpBaseExport* writer);
  void exportAudioMobTracks(FcpBaseExport* writer);
  void exportComposition(FcpBaseExport* writer, ClipSegmentRecord* record, double value);
  void addMasterSlot(FcpBaseExport* writer, FcpFileInfo* record, uint32_t kind, Rational rate, uint32_t slotId,
                     uint32_t number, int64_t length);
  void addRangeSlot(FcpBaseExport* writer, uint32_t kind, uint32_t slotId, uint32_t physical);

  TList<FcpBaseEffect> effects_;
  std::string logNote_;  // at most 255 bytes; mostly empty
  FcpMasterComments* masterComments_ = nullptr;
  FcpFileInfo* fileInfo_ = nullptr;
  FcpFileInfo* altFileInfo_ = nullptr;
  List pendingMarkers_;

 private:
  void readRateCheck();
  // The identity that the media server keeps for the record's media of a
  // track ("V1", "A%d"): command 3 (master mob) or 4 (file source mob).
  void queryServerMobId(int32_t command, const char* trackLabel);
};

// Moves a speed effect of an audio clip into its media when audio media is
// processed: the record plays at the effect's speed (its footage speed) and
// the clip loses the effect, keeping the source points it had. speedOut (when
// given) receives the speed. True when the clip had a speed effect.
bool discardSpeedEffect(FcpBaseFileClip* clip, bool isVideo, double* speedOut);
// Lengthens the clip's media-file record so that it covers the clip's
// source range; true when it did.
bool extendFootageToCover(FcpBaseFileClip* clip, bool isVideo);

// Effect order for AAF: speed and freeze effects (kinds 41 to 44) belong
// behind the others, so that the chain written from the last effect to the
// first makes them the innermost operations. The predicate (true when a
// belongs after b) holds both ways for two of those kinds, so it is no
// ordering to sort with: orderEffectsForAaf moves them to the end, keeping
// the order within each group.
bool effectOrderPredicate(FcpBaseEffect* a, FcpBaseEffect* b);
void orderEffectsForAaf(TList<FcpBaseEffect>& effects);
// Search predicates: an effect's kind equals *(int32_t*)kind; an effect is a
// speed effect (flag 0x80000).
bool isEffectKind(FcpBaseEffect* effect, void* kind);
bool isSpeedEffect(FcpBaseEffect* effect, void* unused);

// The source frames a speed change plays over length record frames:
// length / |speed| rounded, at least 1 (speed counts record frames per
// source frame, as a speed effect's "Speed" holds it). A speed that gives
// no such count (0, infinite, not a number) counts as 1.0. The composition's
// copy of the clip plays that many frames, and media made for the clip
// covers them.
int64_t speedSourceFrames(double length, double speed);
// The speed of the clip's speed effect ("Speed", parameter 1), else the
// speed the clip was handed; 1.0 without a speed effect.
double clipEffectSpeed(FcpBaseFileClip* clip);
