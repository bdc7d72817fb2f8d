#pragma once

#include <cstdint>

#include "model/FcpPlugin.h"
#include "model/FcpTimecode.h"
#include "share/Rational.h"
#include "share/TList.h"

class FcpBaseFileClip;

// The record of one media file (or of one stretch of it) that clips of the
// edit share: path, reel, picture size, edit rate, duration, timecode,
// alpha, pixel aspect, audio rate, size, sample count and the channels in
// use. Clips that use the same file share one record, which counts them.
// Records live in FcpExportContext::fileInfos, which owns them.
//
// Built here: what the clips of the edit model read of a record, its
// construction from a "file" element and synthetic records for generated
// media, sharing by path and duration, channels and the dump. Footage
// variants, the writer objects of the record phases and the drop-frame
// check across reels are filled in with the media-file records.
class FcpFileInfo : public FcpPlugin {
 public:
  // Flag bits.
  static const uint32_t kOffline = 0x10000;
  static const uint32_t kGenerated = 0x20000;
  static const uint32_t kTitleRecord = 0x40000;
  static const uint32_t kFootageDisabled = 0x80000;
  static const uint32_t kFootageSpeed = 0x100000;
  static const uint32_t kHasFootage = 0x200000;
  static const uint32_t kIsFootage = 0x400000;
  static const uint32_t kAuxReel = 0x800000;
  static const uint32_t kLayerGiven = 0x2000000;
  static const uint32_t kStillImage = 0x10000000;
  static const uint32_t kRateMismatch = 0x20000000;

  // From the "file" child of a clip item.
  FcpFileInfo(TarnNode* clipItem, int layer, FcpPlugin* clip);
  // Synthetic: generated media by name.
  FcpFileInfo(const char* name, double duration, int timebase, double timecodeStart, int rateCode, bool dropFrame,
              FcpPlugin* clip);
  // As the export context knows records: from a node, or by name.
  FcpFileInfo(TarnNode* clipItem, FcpPlugin* clip);
  FcpFileInfo(const char* name, FcpPlugin* clip);
  ~FcpFileInfo() override;

  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int timebase() override;
  const FcpTimecode* timecode() override;
  Rational editRate() override;

  virtual const char* getPath();
  virtual void setPath(const char* path);
  virtual const char* getReel();
  virtual void setTimecode(double start, int rateCode, uint8_t dropFrame);
  // The record or variant whose clips list holds the clip, else null.
  virtual FcpFileInfo* footageFor(FcpBaseFileClip* clip);
  virtual void setRatePair(Rational rate);
  virtual void setDuration(double frames, int timebase);
  // Own duration for -1; ceil(timebase x duration / own timebase) otherwise.
  virtual double getDuration(int timebase);
  virtual int32_t getWidth();
  virtual int32_t getHeight();
  virtual bool isCopy();
  virtual uintptr_t getMasterMob(FcpBaseFileClip* clip);
  virtual uintptr_t getChannelId(int channel, FcpBaseFileClip* clip);
  virtual int32_t getAlphaType();
  virtual void setAlphaType(int32_t alpha);
  virtual int32_t getFileAlpha();
  virtual float getSampleRate();
  virtual void setSampleRate(float rate);
  virtual int32_t getSampleSize();
  virtual void setSampleSize(int32_t bits);
  virtual double getSampleCount();
  virtual const FcpTimecode* getTimecode();

  // Channel bits 1 to 30; a channel below 1 changes nothing.
  int32_t markChannelUsed(int32_t channel, bool reset);
  int32_t setAudioChannels(int32_t count);
  bool isChannelUsed(int32_t channel) const;
  void updateSampleCount();

  bool matchPathAndDuration(const char* path, double duration) const;

  int32_t serial = 0;
  int32_t refCount = 1;
  int32_t videoChannels = 0;
  int32_t audioChannels = 0;
  uint32_t channelMask = 0;
  int32_t xmlChannels = 0;
  int32_t pixelAspectKind = 0;
  Rational pixelAspect{1, 1};
  uintptr_t masterMob = 0;
  int32_t videoLayer = -1;
  int32_t width = 0;
  int32_t height = 0;
  Rational rate{30, 1};
  double durationFrames = 0.0;
  int32_t durationTimebase = 0;
  double xmlDuration = 0.0;
  int32_t xmlTimebase = 0;
  uint8_t ntsc = 0;
  uint32_t codec = 0;
  int32_t fileAlpha = -1;
  int32_t alpha = -1;
  float sampleRate_ = 0.0f;
  int32_t sampleSize = 0;
  double sampleCount = 0.0;
  double footageSpeed = 1.0;
  TarnNode* fileNode = nullptr;

 private:
  void readFile(TarnNode* clipItem, FcpPlugin* clip);
  void updateChannelCount(bool reset);

  char path_[1024] = {};
  char reel_[256] = "AUX";
  FcpTimecode timecode_;
  bool copy_ = false;
};

// Finds the record of a clip item's file by path and duration, or makes one;
// the record is in FcpExportContext::fileInfos.
FcpFileInfo* findOrCreateFileInfo(TarnNode* clipItem, bool forceNew, FcpPlugin* clip, int layer);
// A record for generated media by name (none for an empty name), shared by
// name and duration.
FcpFileInfo* findOrCreateAuxFileInfo(const char* name, double duration, int timebase, double timecodeStart,
                                     int rateCode, bool dropFrame, bool forceNew, FcpPlugin* clip);
// A clip lets go of its record; the last one deletes it.
void releaseFileInfo(FcpFileInfo* record);
// The mob track of an audio channel: channel + 1 (2 for channel 0).
int32_t mobTrackForChannel(FcpFileInfo* record, int32_t channel);
// Resets the record counters at the start of an export.
void resetFileInfoCounters();
