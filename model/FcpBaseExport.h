#pragma once

#include <cstdint>
#include <functional>

#include "model/FcpCdciSettings.h"
#include "model/FcpMediaBlock.h"
#include "model/FcpRoot.h"
#include "model/FcpSourceRef.h"
#include "model/FcpValueRecord.h"
#include "model/FcpVideoSourceDesc.h"
#include "share/Rational.h"

class DFile;
class FcpBaseEffect;
class FcpExportContext;
class FcpFileInfo;
class FcpPlugin;
class FcpSequence;
class TarnMobID;

// Data kinds, passed wherever an operation takes a kind of media or slot.
enum FcpDataKind : uint32_t {
  DataKindPicture = 1,
  DataKindSound = 2,
  DataKindMetaData = 3,
  DataKindTimecode = 4,
  DataKindEdgecode = 5,
};

// The writer interface: the target into which the edit model writes a
// composition and its media. Every operation has a body here that does
// nothing (its result is given with it), so a writer overrides only what its
// format needs. Operations return 0 for success unless stated.
//
// Handles: every mob, slot, segment, operation group, definition and value
// a writer creates goes back to the caller as an opaque pointer-sized handle
// through an out argument, and comes back through ReleaseObject when the
// caller is done (nodes that keep one between phases release it in phase 12).
//
// The class also holds what the nodes share during one walk, runs the walk
// (ExportSequence) and the end-of-export checks (FinishExport).
class FcpBaseExport : public FcpRoot {
 public:
  FcpBaseExport(FcpExportContext* context, FcpSequence* sequence, uint32_t options);
  ~FcpBaseExport() override;

  // Format queries.
  virtual int32_t AdjustEffectScale(FcpBaseEffect* effect);  // 0
  virtual bool IsBigEndianAudio();                       // false
  virtual bool IsAaf();                                  // false
  virtual bool IsOmf();                                  // false
  virtual bool IsMxf();                                  // false
  virtual const char* GetFormatName();                   // "?"
  virtual int32_t GetOmfRevision();                      // -1

  // Mobs, slots and segments.
  virtual int32_t CreateMasterMob(const char* name, const char* mobIdText, uintptr_t* mob, bool subClip);
  virtual int32_t AddCommentMarker(uintptr_t compositionMob, uint32_t eventSlotId, Rational editRate,
                                   const char* comment, int64_t position, uint32_t describedSlotId,
                                   uint32_t physicalNumber);
  // usage: 0 top level, 2 sub-clip, 22 lower level.
  virtual int32_t CreateCompositionMob(const char* name, uintptr_t* mob, bool primary, int32_t usage,
                                       int64_t fullLength);
  // descriptorKind: 1 tape, 2 film, 3 import, 4 auxiliary.
  virtual int32_t CreateTapeMob(int32_t descriptorKind, const char* name, const char* mediaPath,
                                const char* mobIdText, uintptr_t* mob);
  virtual int32_t CreateFileMob(uint32_t dataKind, const char* containerName, Rational editRate,
                                FcpFileInfo* record, const char* mobIdText, uintptr_t* mob);
  virtual int32_t CreateSequence(uint32_t dataKind, uintptr_t* sequence);
  virtual int32_t CreateFiller(uint32_t dataKind, int64_t length, uintptr_t* segment);
  virtual int32_t CreateScopeReference(uint32_t dataKind, uint32_t relativeScope, uint32_t relativeSlot,
                                       int64_t length, uintptr_t* segment);
  virtual int32_t CreateNestedScope(uintptr_t* scope, const char* dataDefName, int64_t length, uint32_t dataKind);
  virtual int32_t CreateTransition(uint32_t dataKind, int64_t length, int64_t cutPoint, uintptr_t operationGroup,
                                   uintptr_t* transition);
  virtual int32_t LookupDataDef(const char* dataDefName, uintptr_t* definition);
  virtual int32_t AppendTimelineSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                     uint32_t dataKind, uint32_t slotId, uint32_t physicalNumber, uintptr_t* slot);
  virtual int32_t AddMasterMobSlot(uintptr_t masterMob, uint32_t dataKind, Rational editRate, uint32_t slotId,
                                   uint32_t fileMobSlotId, const char* slotName, int64_t length, uintptr_t fileMob,
                                   Rational mediaEditRate);
  virtual int32_t SetMediaLocator(uintptr_t mob, const char* mediaPath);
  virtual int32_t CreateSourceClip(uint32_t dataKind, int64_t length, const FcpSourceRef* ref, uintptr_t targetMob,
                                   uintptr_t* segment);
  virtual int32_t CreateSourceClipFromRef(uint32_t dataKind, int64_t length, const FcpSourceRef* ref,
                                          uintptr_t reserved, uintptr_t* segment);
  virtual int32_t CloneSourceClip(uintptr_t sourceClip, int64_t newLength, uintptr_t* clone);
  virtual int32_t AppendComponent(uintptr_t sequence, uintptr_t component);
  virtual int32_t SetPhysicalTrackNumber(uintptr_t slot, uint32_t number);
  virtual int32_t NameSlot(uintptr_t slot, uint32_t dataKind, uint32_t number);
  // slotId is read and may be changed by the writer.
  virtual int32_t AddTimecodeSlot(uintptr_t mob, Rational editRate, uint32_t* slotId, uint32_t startFrame,
                                  bool dropFrame, uint16_t framesPerSecond, int64_t length, uintptr_t* segment);
  virtual int32_t AppendCompositionSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin,
                                        uint32_t slotId, uintptr_t* slot);
  virtual int32_t HasSlot(uintptr_t mob, uint32_t slotId, bool* has);
  virtual int32_t CreatePulldownSourceClip(uintptr_t mob, uintptr_t targetMob, uint32_t dataKind, int64_t length,
                                           const FcpSourceRef* ref, Rational editRate, int64_t origin,
                                           uint32_t physicalNumber, uintptr_t* slot);
  virtual int32_t AppendNestedScopeSegment(uintptr_t scope, uintptr_t segment);

  // Effects and parameter values.
  virtual int32_t CreateOperationGroup(int64_t length, const char* effectName, uint32_t dataKind,
                                       uintptr_t operationDef, uintptr_t* group);
  virtual int32_t LookupOperationDef(const char* effectName, const char* shortEffectId, const char* displayName,
                                     bool timeWarp, uint32_t dataKind, int32_t* inputCount, uintptr_t* definition);
  virtual int32_t AddOperationInput(uintptr_t group, uintptr_t input, int32_t argumentId);
  // dataDefinition: the handle LookupDataDef gave for the values' kind.
  virtual int32_t CreateVaryingValue(uintptr_t group, uintptr_t reserved, int32_t effectId, int32_t parameterNumber,
                                     int64_t length, int32_t interpolation, uintptr_t dataDefinition,
                                     uintptr_t* value);
  virtual int32_t AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator,
                                  int32_t valueSize, const void* valueBytes, uintptr_t dataDefinition);
  virtual int32_t CreateConstantValue(uintptr_t group, const FcpValueRecord* value, int32_t effectId,
                                      int32_t parameterNumber, double length);
  virtual int32_t WrapInSubmaster(uintptr_t segment, uintptr_t* group);
  virtual int32_t LookupSlot(uintptr_t mob, uint32_t slotId, uintptr_t* slot);
  virtual int32_t AddAttribute(uintptr_t object, const char* name, const char* text);
  virtual int32_t ReplacePlaceholderSegment(uintptr_t nestedSequence, uintptr_t reserved,
                                            int32_t compositionTrackCount, uintptr_t enclosingSequence,
                                            uintptr_t* segment, FcpPlugin* clip);
  virtual int32_t SetClipCommentInfo(uintptr_t clip, const char* text, int32_t size, const int32_t* values);
  // values: a 32-byte integer array (eight words).
  virtual int32_t SetInt32ArrayProperty(uintptr_t object, uint32_t propertyId, const int32_t* values);
  virtual int32_t SetCompositionStartEnd(uintptr_t compositionMob, int64_t start, int64_t end);
  virtual int32_t SetClipComment(uintptr_t clip, const char* text);
  virtual int32_t SetPrivateEffectId(uintptr_t object, uint32_t propertyId, const char* text);
  virtual int32_t SetCompositionRaster(uintptr_t compositionMob, int32_t width, int32_t height,
                                       int32_t aspectNumerator, int32_t aspectDenominator, bool aspectFlag);
  virtual int32_t SetStartEndAttributes(uintptr_t object, int64_t start, int64_t end);
  virtual void DumpNestedScope(int32_t errorCode, uintptr_t nestedScope, uintptr_t sequence);  // no effect

  // Objects.
  virtual int32_t GetErrorText(int32_t code, char* buffer, int16_t bufferSize);
  virtual int32_t GetRefCount(uintptr_t object);  // 0
  // Releases the handle and clears it (the base does nothing).
  virtual void ReleaseObject(uintptr_t* handle);
  virtual int32_t RetainObject(uintptr_t object);  // -1

  // Media.
  virtual int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                                 uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                                 int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample);
  virtual int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block);
  virtual int32_t WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t reserved, FcpMediaBlock** block);
  virtual int32_t CloseAudioMedia();
  virtual int32_t OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                                 int32_t rateNumerator, int32_t rateDenominator, const FcpVideoSourceDesc* source);
  virtual int32_t WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* block);
  virtual int32_t WriteVideoMediaData(uintptr_t masterMob, uint32_t frameCount, uintptr_t reserved,
                                      FcpMediaBlock** block);
  virtual int32_t CloseVideoMedia();
  virtual int32_t SyncMedia(FcpBaseExport* compositionWriter);

  // Descriptors and mob identities.
  virtual int32_t GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings);
  virtual int32_t SetCDCIDescriptorSettings(uintptr_t mob, const FcpCdciSettings* settings);
  virtual int32_t SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length);
  virtual int32_t GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId);
  virtual int32_t SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId);

  // The phase walk over the sequence; returns the status of the last phase
  // run (121 when the size estimate stops the export).
  int32_t ExportSequence(FcpExportContext* context, DFile* output, FcpSequence* sequence);
  // The end-of-export checks: a cancelled or failed export (an error or an
  // unexpected library error) loses its new files (the part files pending
  // in the context's outputs; the files of those names from before are
  // kept); an empty one gets warning 301; an AAF export whose edit rate
  // differs from the project type's gets warning 327. Then the new files of
  // a successful export are renamed over their names (settleOutputs).
  // Returns 0.
  int32_t FinishExport(FcpExportContext* context, DFile* output);

  // Gives a finished media file its final name in its folder: the base
  // (cut to 16 bytes, or 128 with the long-name setting, at a whole
  // character), ".", the letter, the two-digit number, a unique suffix and
  // the extension, with ':', '/', '"', '*', '?', '<', '>', '|' and control
  // characters replaced by '-'. The file is never moved onto an existing
  // one. 1 when renamed (file then names the new path), 0 when not.
  int RenameMediaFile(DFile* file, const char* base, const char* extension, char letter, int number);
  // 16-bit samples get their two bytes exchanged, 24-bit samples their first
  // and third; other sizes are left alone. Returns 0.
  static int SwapAudioBytes(int bitsPerSample, uint32_t sampleCount, void* samples);
  // "%d.%u.%u" (prefix, major, minor): true, and the OMF identity of out set,
  // when all three numbers are there; else false and out unchanged.
  static bool ParseMobId(const char* text, TarnMobID* out);

  // A clip's progress step in phases 5 to 11: the status line takes the
  // clip's name (when not empty), the done count grows by one and stage 4
  // goes to trunc(done * 100 / total + 0.5) per cent, at most 100.
  void stepProgress(const char* clipName);
  uint32_t stagePercent() const;

  // Writers call this for every source clip they create (any of the three
  // source-clip operations); an export without one is empty (warning 301).
  void countSourceClip() { ++sourceClipCount; }

  uint32_t videoFillerCount = 0;
  uint32_t audioFillerCount = 0;
  uint32_t progressDone = 0;
  uint32_t progressTotal = 0;
  int64_t estimatedBytes = 0;
  int32_t estimatedTracks = 0;
  uint32_t videoDataKind = DataKindPicture;
  uint32_t audioDataKind = DataKindSound;
  uint32_t currentDataKind = 0;
  FcpExportContext* context = nullptr;
  uint32_t options = 0;
  int32_t sequenceTimebase = 0;
  uint32_t sourceClipCount = 0;
  // Media-file records seen in phase 0 that have video, and that have audio.
  int32_t recordsWithVideo = 0;
  int32_t recordsWithAudio = 0;
  // Media files done in the media phase, counted against estimatedTracks
  // (the progress status "name: n of total").
  int32_t mediaNumber = 0;

  // Told of each phase before ExportSequence runs it (tests and traces).
  std::function<void(int phase)> phaseObserver;
};
