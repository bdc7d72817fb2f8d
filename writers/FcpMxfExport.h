#pragma once

#include <cstdint>
#include <vector>

#include "share/DFile.h"
#include "share/TList.h"
#include "share/TarnMobID.h"
#include "writers/FcpAafExport.h"
#include "writers/MxfKLVData.h"

class CStr;
class FcpBaseFileClip;
class FcpFileInfo;

// Writes new media as MXF OP-Atom files (".mxf") through the AAF library's
// KLV file kind: one file per video track or audio channel, holding a master
// mob, a file mob with the essence and a tape mob, with an index table of
// its own. The file's mobs take the identities of the composition's, its
// master mob gets the composition's other tracks, the composition's picture
// descriptor learns where the index table lies, and the composition's file
// mob is located at the file under its final name.
//
// The media export of a record constructs one per file (the constructor
// runs the copy record's mob, track and timecode phases into the file), runs
// the media job into it and deletes it; the destructor saves, closes,
// scans and names the file. A file whose job failed, whose media was never
// opened or whose save fails is left nowhere: not saved (or removed),
// neither named nor located.
//
// Three further forms open an existing MXF file for reading: the
// synchronising one re-links the composition to it (identities, names,
// picture descriptor), the inspecting one lists the tracks it has that a
// mob lacks, the index-locating one finds the index table of a closed file.
class FcpMxfExport : public FcpAafExport {
 public:
  // The writer's option words.
  static const uint32_t kVideoOptions = 0x40500000;
  static const uint32_t kAudioOptions = 0x40050000;
  static const uint32_t kReadOptions = 0x880000;

  // One video track of a new file (copy: the record's copy for this file;
  // record: the composition's record; composition: the composition writer;
  // clip: the clip whose walk asked for the media).
  FcpMxfExport(FcpExportContext* context, DFile* path, FcpFileInfo* copy, int32_t track,
               FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record);
  // One audio channel of a new file (format 3, PCM).
  FcpMxfExport(FcpExportContext* context, DFile* path, int32_t format, FcpFileInfo* copy, int32_t channel,
               FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record);
  // Re-links the composition to the file: what is a bit set (kSyncIdentities,
  // kSyncDescriptor, kSyncMasterName, kSyncTapeName); slotId the master slot
  // of the file's track (1 for video, the channel's mob track for audio).
  FcpMxfExport(FcpExportContext* context, DFile* path, FcpBaseExport* composition, FcpBaseFileClip* clip,
               FcpFileInfo* record, uint32_t slotId, uint32_t what);
  // Appends to labels the tracks of the file's first master mob that mob
  // lacks.
  FcpMxfExport(FcpExportContext* context, DFile* path, uintptr_t mob, CStr* labels);
  // Finds the index table of the closed file from the essence position.
  FcpMxfExport(FcpExportContext* context, DFile* path, int64_t position);
  ~FcpMxfExport() override;

  static const uint32_t kSyncIdentities = 0x1;
  static const uint32_t kSyncDescriptor = 0x2;
  static const uint32_t kSyncMasterName = 0x8;
  static const uint32_t kSyncTapeName = 0x40;

  bool IsMxf() override { return true; }
  bool IsAaf() override { return false; }
  bool IsBigEndianAudio() override { return false; }
  const char* GetFormatName() override { return "MXF"; }

  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t CloseAudioMedia() override;
  int32_t OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         int32_t rateNumerator, int32_t rateDenominator, const FcpVideoSourceDesc* source) override;
  int32_t WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* block) override;
  int32_t CloseVideoMedia() override;
  int32_t SyncMedia(FcpBaseExport* compositionWriter) override;

  // Creates the file (the product's identification, the OP-Atom pattern);
  // the library's result.
  int32_t CreateMxfFile(FcpExportContext* context, DFile* path);
  // Opens an existing file for reading; 127 when it cannot be opened.
  int32_t OpenMxfFileRead(FcpExportContext* context, DFile* path);
  // The master mob of the file: with sourceMob asked for, the first whose
  // slot slotId (for slot 1, in a file that numbers its tracks otherwise,
  // its first picture slot) leads to a source mob; with tapeMob too, the
  // last such with the source mob behind that source mob's slot 1. Every
  // out reference is the caller's; AAFRESULT_MOB_NOT_FOUND when none fits.
  int32_t FindMasterMob(uint32_t slotId, IAAFMasterMob** masterMob, IAAFSourceMob** sourceMob = nullptr,
                        IAAFSourceMob** tapeMob = nullptr);
  // The source mob's name on the target mob.
  int32_t CopyMobName(IAAFMob* target, IAAFMob* source);
  int32_t CopyMobName(IUnknown* target, IUnknown* source);
  // The labels of the mob's slots with a physical track number: "V", "A" or
  // "T" by the slot's data kind, the slot id and the physical number ("A21";
  // "V1.12" when a number has two digits), separated by spaces. With add
  // they are appended to labels (once each), otherwise every whole label
  // equal to one of them is removed from it.
  int32_t ListTrackLabels(IAAFMob* mob, CStr* labels, bool add);
  // Gives mob the new identity and changes referencingMob's references to
  // it (see the source).
  int32_t SyncMobId(IAAFMob* referencingMob, IAAFMob* mob, const aafMobID_t& newId);
  // The index-locating form's result: where the scan found the index table
  // (its offset from the essence value), or the position it was given.
  int64_t indexPosition = 0;
  bool indexFound = false;

  // A media writer whose job failed: its file is neither kept, named nor
  // located.
  void markFailed();
  bool failed() const { return failed_; }

  // Where the index table of the descriptor's file lies (from the essence
  // value): OffsetToFrameIndexes, or past 32 bits OffsetToFrameIndexes64
  // alone. Descriptors other than CDCI ones get nothing (their query's
  // result).
  static int32_t SetFrameIndexOffset(IUnknown* descriptor, int64_t position, FILE* log);
  // Video codecs whose frames all have the size of the essence's sample.
  static bool constantSizeCodec(uint32_t codec);

 private:
  void startMedia(FcpExportContext* context, DFile* path, FcpFileInfo* copy, FcpBaseExport* composition,
                  FcpBaseFileClip* clip, FcpFileInfo* record, bool video);
  // Completes the index table and ties the file to the composition, at the
  // close of the media.
  int32_t Finalize(bool video);
  int32_t StoreIndexTable();
  void finishFile();
  void addMasterMobSlots(IAAFMasterMob* master);
  void locateIndexTable(const char* savedPath);
  // The composition's picture descriptor behind the copy's master mob.
  int32_t compositionDescriptor(IAAFEssenceDescriptor** descriptor);
  void synchronise(FcpBaseFileClip* clip, FcpFileInfo* record, uint32_t slotId, uint32_t what);
  void inspect(uintptr_t mob, CStr* labels);
  FILE* logFile() const;
  // The composition writer a synchronisation works for, when it is an AAF
  // writer: only then are the composition's mobs library objects.
  FcpAafExport* compositionWriter() const {
    return parent && parent->IsAaf() ? dynamic_cast<FcpAafExport*>(parent) : nullptr;
  }

  DFile* path = nullptr;
  DFile savedPath;  // the file as the library saves it
  int32_t track = 0;
  bool video = false;
  FcpBaseExport* parent = nullptr;
  FcpBaseFileClip* clip = nullptr;
  FcpFileInfo* sourceRecord = nullptr;
  FcpFileInfo* copyRecord = nullptr;
  TarnMobID fileMobId;
  TarnMobID tapeMobId;
  MxfKLVData* indexSegment = nullptr;
  TList<MxfKLVData> moreSegments;
  Rational indexRate = {0, 0};
  uint32_t editUnitBytes = 0;
  std::vector<int64_t> frameOffsets;
  int64_t essencePosition = 0;
  bool opened_ = false;      // the file was created or opened
  bool reading_ = false;     // one of the reading forms
  bool mediaDone_ = false;   // essence was written and finalized
  bool failed_ = false;
};
