#pragma once

#include <cstdint>

#include "model/FcpBaseClip.h"
#include "model/FcpFrameTime.h"
#include "model/FcpTimecode.h"
#include "share/TList.h"

class FcpEffect;
class FcpFileInfo;
class FcpMasterComments;

// A clip that plays media: the base of file clips, sub-clips and generator
// clips. Beyond the record range it has the source range (in and out points
// in frames of the media), the playback speed, the shared media-file record,
// its effects, its log note and master comments.
//
// Built here: the fields and operations the clip lists, sequences, markers
// and transitions rely on, the clip item's timecode, source channel,
// duration, media-file record, log note, enabled state, in and out points,
// picture size, alpha, master comments and markers, and the export steps of
// phases 0 to 12 without the master-mob tracks. The speed rules, the
// sub-clip identities, the rate checks and the effect passes are filled in
// with the clip classes.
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
  // Releases the record, deletes the title record, the effects and the
  // master comments.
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
  virtual void addEffect(FcpEffect* effect);
  virtual int setSpeedRange(double speed, double sourceIn, double tail, uint32_t flagBits);
  virtual double adjustForSpeed(double footageStart, double footageEnd, double sourceIn);
  virtual FcpFileInfo* getFileInfo(bool footage);
  virtual void setFileInfo(FcpFileInfo* record);
  virtual FcpFileInfo* replaceFileInfo(FcpFileInfo* record, double in);
  virtual FcpFileInfo* getAltFileInfo();
  virtual void setAltFileInfo(FcpFileInfo* record);
  virtual void setSourceChannel(int32_t channel);
  virtual int32_t getSourceChannel();
  virtual FcpEffect* findEffect(int32_t kind);

  TList<FcpEffect>& effects() { return effects_; }
  FcpMasterComments* masterComments() const { return masterComments_; }
  const char* logNote() const { return logNote_; }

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
  void parseChildren(TarnNode* node);
  void readMarkers(TarnNode* node);
  void promoteEffects();
  void scaleMotionEffects();

  TList<FcpEffect> effects_;
  char logNote_[256] = {};
  FcpMasterComments* masterComments_ = nullptr;
  FcpFileInfo* fileInfo_ = nullptr;
  FcpFileInfo* altFileInfo_ = nullptr;
};
