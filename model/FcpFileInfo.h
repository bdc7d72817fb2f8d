#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/FcpPlugin.h"
#include "model/FcpTimecode.h"
#include "share/List.h"
#include "share/Rational.h"
#include "share/TList.h"

class DFile;
class FcpBaseFileClip;

// The record of one media file (or of one stretch of it, a "footage"
// variant) that clips of the edit share: path, reel, picture size, edit
// rate, duration, timecode, alpha, pixel aspect, audio rate, size, sample
// count and the channels in use, and the writer objects made for it (master
// mob, source mob, one file mob per mob track). Clips that use the same
// file share one record, which counts them in refCount.
//
// Ownership: every record, footage variants included, is owned by
// FcpExportContext::fileInfos; a record is deleted by releaseFileInfo when
// its last clip lets go, or by the context's flush. The record's own lists
// `footage` (its variants) and `clips` (the clips it serves) only refer to
// their members: a variant that goes away leaves its source's list, and a
// source that goes away first leaves its variants without a source.
//
// Copies (the copy constructor) are handed to media writers and to title
// clips; they are not in fileInfos and are deleted by whoever made them.
class FcpFileInfo : public FcpPlugin {
 public:
  // Flag bits.
  static const uint32_t kMobsDone = 0x1;
  static const uint32_t kVideoTrackDone = 0x2;
  static const uint32_t kAudioTracksDone = 0x4;
  static const uint32_t kTimecodeTrackDone = 0x8;
  static const uint32_t kVideoMediaDone = 0x10;
  static const uint32_t kAudioMediaDone = 0x20;
  static const uint32_t kSizeEstimated = 0x40;
  static const uint32_t kPhaseMarks = 0x7F;
  static const uint32_t kOffline = 0x10000;
  static const uint32_t kGenerated = 0x20000;
  static const uint32_t kTitleRecord = 0x40000;
  static const uint32_t kFootageDisabled = 0x80000;
  static const uint32_t kFootageSpeed = 0x100000;
  static const uint32_t kHasFootage = 0x200000;
  static const uint32_t kIsFootage = 0x400000;
  static const uint32_t kAuxReel = 0x800000;
  static const uint32_t kImportMob = 0x1000000;
  static const uint32_t kLayerGiven = 0x2000000;
  static const uint32_t kOwnMasterMob = 0x8000000;
  static const uint32_t kStillImage = 0x10000000;
  static const uint32_t kRateMismatch = 0x20000000;
  static const uint32_t kMediaSynced = 0x40000000;
  static const uint32_t kRateJammed = 0x80000000;

  // Mob tracks 0 to 25 (1 video, audio by mob track number).
  static const int kTrackMobCount = 26;

  // From the "file" child of a clip item; layer -1 when none was given.
  FcpFileInfo(TarnNode* clipItem, int layer, FcpPlugin* clip);
  FcpFileInfo(TarnNode* clipItem, FcpPlugin* clip);
  // Synthetic: generated media by name (reel "AUX%d", offline).
  FcpFileInfo(const char* name, double duration, int timebase, double timecodeStart, int rateCode, bool dropFrame,
              FcpPlugin* clip);
  FcpFileInfo(const char* name, FcpPlugin* clip);
  // A copy: the phase marks cleared, no writer objects, nextTrack 1, marked
  // as a copy; everything else as in the record.
  FcpFileInfo(const FcpFileInfo& record, FcpPlugin* parent);
  // Leaves its source's footage list; its variants lose their source.
  ~FcpFileInfo() override;

  FcpFileInfo& operator=(const FcpFileInfo&) = delete;

  // The node's line, then the file name, duration, reel and use count, rate
  // and timecode, and the video and audio descriptions.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int timebase() override;
  const FcpTimecode* timecode() override;
  Rational editRate() override;

  // The record's own operations.
  virtual const char* getPath();
  // At most 1023 bytes, cut at a whole UTF-8 character.
  virtual void setPath(const char* path);
  virtual const char* getReel();
  virtual void setTimecode(double start, int rateCode, uint8_t dropFrame);
  // The record or variant whose clips list holds the clip, else null.
  virtual FcpFileInfo* footageFor(FcpBaseFileClip* clip);
  virtual void setRatePair(Rational rate);
  virtual void setDuration(double frames, int timebase);
  // Own duration for -1 (or the own timebase); ceil(timebase x duration /
  // own timebase) for another; a zero timebase on either side is logged and
  // gives the own duration.
  virtual double getDuration(int timebase);
  virtual int32_t getWidth();
  virtual int32_t getHeight();
  virtual bool isCopy();
  // The master mob of the variant serving the clip, else the own.
  virtual uintptr_t getMasterMob(FcpBaseFileClip* clip);
  // The file mob of mob track 1 to 25 of the variant serving the clip (or
  // the own); 0 outside 1..25.
  virtual uintptr_t getChannelId(int channel, FcpBaseFileClip* clip);
  // The own source mob, else the first variant's that has one.
  virtual uintptr_t getMobId();
  virtual int32_t getVideoLayer();
  virtual int32_t getFileAlpha();
  virtual int32_t getAlphaType();
  virtual void setAlphaType(int32_t alpha);
  virtual void setPixelAspect(Rational ratio);
  virtual Rational getPixelAspect();
  virtual void setPixelAspectKind(int32_t kind);
  virtual int32_t getPixelAspectKind();
  virtual double getSampleCount();
  virtual float getSampleRate();
  virtual void setSampleRate(float rate);
  virtual int32_t getSampleSize();
  virtual void setSampleSize(int32_t bits);
  // "%.23s_%c%02dTEMP" of the path's leaf ('V' or 'A' and the channel),
  // "/" made "-", ".mov", ".wav" and ".aif" removed, trimmed. One static
  // text that the next call overwrites.
  virtual const char* tempMediaName(int channel, bool video);

  const FcpTimecode* getTimecode() { return &timecode_; }

  // Channels: bit n of channelMask is audio channel n (1 to 30; bit 0 is
  // unused). Channels above 30 cannot be marked and are ignored.
  // A channel below 1 changes nothing; reset clears the mask first.
  int32_t markChannelUsed(int32_t channel, bool reset);
  // Count 1 gives the mask of channel 1, count 2 of channels 1 and 2; any
  // other count adds channels 1 to count (at most 30).
  int32_t setAudioChannels(int32_t count);
  bool isChannelUsed(int32_t channel) const;
  // The edit rate of the record footageFor gives for the clip, else the own.
  Rational footageEditRate(FcpBaseFileClip* clip);
  // sampleCount = ceil(duration x sampleRate x rate denominator / rate
  // numerator); 0 without a rate.
  void updateSampleCount();
  // The container names of the media's file mobs ("WAVE", "AIFC", "PCM";
  // "AAF", "OMF", "MXF", "External"); null when there is none.
  const char* audioFormatName();
  const char* videoFormatName();

  // Same path and XML duration, and not a footage-speed record.
  bool matchPathAndDuration(const char* path, double duration) const;
  // The same with the hash of the path (std::hash of its text) given.
  bool matchPathAndDuration(const char* path, size_t pathHash, double duration) const;

  // The clips this record serves (not owned).
  void addClip(FcpBaseFileClip* clip);
  bool removeClip(FcpBaseFileClip* clip);
  List& clips() { return clips_; }
  // The footage variants cut from this record (owned by fileInfos).
  void addFootage(FcpFileInfo* variant);
  List& footage() { return footage_; }
  FcpFileInfo* footageSource() const { return footageSource_; }

  // The record phases (FcpFileInfoExport.cpp), the media phase
  // (FcpFileInfoMedia.cpp).
  //
  // A footage variant: the source record's file cut to the clip's window
  // with handles of H frames. It starts with one clip, not yet listed.
  FcpFileInfo(FcpBaseFileClip* clip, int32_t handleFrames, FcpFileInfo* source, FcpPlugin* parent);
  // Phase 3 for a clip that wants handles: the variant that serves it.
  void prepareFootage(FcpBaseFileClip* clip);
  // A variant's range: [in - H, out + H] within its source record; false
  // when it comes out empty or negative.
  bool setFootageRange(double in, double out, int32_t handleFrames);
  void estimateSize(FcpBaseExport* writer);
  int32_t exportMobs(FcpBaseExport* writer, FcpBaseFileClip* clip);
  int32_t exportVideoTrack(FcpBaseExport* writer, FcpBaseFileClip* clip, double length, int64_t sourceTrackLength);
  int32_t exportAudioTracks(FcpBaseExport* writer, FcpBaseFileClip* clip, double length, int64_t sourceTrackLength);
  int32_t exportTimecodeTrack(FcpBaseExport* writer, FcpBaseFileClip* clip, double length,
                              int64_t sourceTrackLength);
  // One track of the source mob (kind 1 video, 2 audio, 4 timecode).
  int32_t exportTrack(FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t kind, uintptr_t sourceMob,
                      int32_t trackNumber, int64_t sourceTrackLength);
  int32_t exportFileMob(FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t kind, int32_t channel,
                        uintptr_t sourceMob, double length, int32_t trackNumber, uintptr_t* fileMob);
  int32_t syncEditShareMedia(FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t mobTrack, int32_t channel);
  // Phase 9: 0, or for created video the media job's status.
  int32_t exportMedia(FcpBaseExport* writer, FcpBaseFileClip* clip);
  static int32_t runVideoJob(FcpFileInfo* record, FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t track);
  static int32_t runAudioJob(FcpFileInfo* record, FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t track,
                             int32_t channel);
  // The length of a source mob's tracks: 120 hours in frames of the
  // record's timecode (10,800,000 at 25, 12,947,040 drop frame, else
  // 12,960,000).
  int64_t sourceTrackLength();

  int32_t serial = 0;
  int32_t refCount = 1;
  int32_t videoChannels = 0;
  int32_t audioChannels = 0;
  uint32_t channelMask = 0;
  int32_t xmlChannels = 0;
  int32_t pixelAspectKind = 0;
  Rational pixelAspect{1, 1};
  uintptr_t masterMob = 0;
  uintptr_t trackMobs[kTrackMobCount] = {};
  uintptr_t sourceMob = 0;
  int32_t nextTrack = 1;
  TarnNode* fileNode = nullptr;
  int32_t videoLayer = -1;
  int32_t width = 0;
  int32_t height = 0;
  Rational rate{30, 1};           // the edit rate
  double durationFrames = 0.0;    // duration in frames of durationTimebase
  int32_t durationTimebase = 0;
  double xmlDuration = 0.0;       // "duration" as read (kept when jammed)
  int32_t xmlTimebase = 0;        // "rate/timebase" as read
  FcpTimecode xmlTimecode;        // the timecode as read
  uint8_t ntsc = 0;
  uint32_t codec = 0;             // four-char code of the clip's video codec
  int32_t fileAlpha = -1;
  int32_t alpha = -1;             // alpha kind in use
  float sampleRate_ = 0.0f;
  int32_t sampleSize = 0;
  double sampleCount = 0.0;
  int32_t firstAudioTrack = 0;
  // Speed of a footage-speed record, stored as the clip's speed field: record
  // frames per source frame (2.0 for a clip played at 50 %, 0.5 at 200 %).
  // The media job takes it as the rational record over source (2/1).
  double footageSpeed = 1.0;

 private:
  int exportVariants(FcpBaseExport* writer, int phase, FcpBaseFileClip* clip, double extra);
  int32_t jamEditRate(FcpBaseExport* writer, FcpBaseFileClip* clip);
  void prepareForClip(FcpBaseExport* writer, FcpBaseFileClip* clip);
  double footageStart();
  double footageEnd();
  void joinClip(FcpBaseFileClip* clip);
  void readjustClips(FcpBaseFileClip* except, double shift);
  void mergeFootage();
  uint32_t optionWord();
  FcpFileInfo* sourceMobOwner(bool ignoreReel);
  int32_t checkSoundFile(DFile* file);
  void queryTapeMobId();
  std::string rewrittenMobName(const char* path);
  bool findServerMedia(const char* label, DFile* found);
  void releaseWriterObjects(FcpBaseExport* writer);
  int32_t exportMediaPhase(FcpBaseExport* writer, FcpBaseFileClip* clip);
  int32_t exportVideoMedia(FcpBaseExport* writer, FcpBaseFileClip* clip);
  int32_t exportAudioMedia(FcpBaseExport* writer, FcpBaseFileClip* clip);
  void createAudioFile(FcpBaseExport* writer, FcpBaseFileClip* clip, int32_t track, int32_t channel);

  void readFile(TarnNode* clipItem, FcpPlugin* clip);
  void readAudio(TarnNode* file);
  void unquotePath();
  void updateChannelCount(bool reset);
  FcpFileInfo* servingRecord(FcpBaseFileClip* clip);

  char path_[1024] = {};
  mutable size_t pathHash_ = 0;
  mutable bool pathHashValid_ = false;
  char reel_[256] = "AUX";
  FcpTimecode timecode_;
  bool copy_ = false;
  List footage_;
  List clips_;
  FcpFileInfo* footageSource_ = nullptr;
};

// Finds the record of a clip item's file by path and duration, or makes one
// from the XML; the record is in FcpExportContext::fileInfos. A new record
// whose reel (not an auxiliary one) is shared by an earlier record takes
// that record's drop-frame flag (warning and event 324).
FcpFileInfo* findOrCreateFileInfo(TarnNode* clipItem, bool forceNew, FcpPlugin* clip, int layer);
// A record for generated media by name (none for an empty name), shared by
// name and duration.
FcpFileInfo* findOrCreateAuxFileInfo(const char* name, double duration, int timebase, double timecodeStart,
                                     int rateCode, bool dropFrame, bool forceNew, FcpPlugin* clip);
// The same for an item with a "file" element: the record is read from the
// element and named after the given name; none without a "file" element or
// with an empty name.
FcpFileInfo* findOrCreateAuxFileInfo(TarnNode* item, const char* name, FcpPlugin* clip);
// A clip lets go of its record; the last one deletes it. A record that is
// not in fileInfos is only logged.
void releaseFileInfo(FcpFileInfo* record);
// The mob track of an audio channel: channel + 1 (2 for channel 0), or the
// channel itself (1 for channel 0) for OMF exports that create WAVE or AIFC
// audio media and no video media.
int32_t mobTrackForChannel(FcpFileInfo* record, int32_t channel);
// Resets the record counters at the start of an export.
void resetFileInfoCounters();
// The next record serial (footage variants take one of their own).
int32_t nextFileInfoSerial();
