#pragma once

#include <cstdint>
#include <vector>

#include "model/FcpBaseExport.h"
#include "sdk/omf/OMF.h"
#include "sdk/omf/OMFCodec.h"
#include "share/DFile.h"

class FcpBaseFileClip;
class FcpFileInfo;

// The writer of OMF Interchange compositions (".omf") over our OMF toolkit.
//
// Its export constructor performs the whole export: it starts a toolkit
// session (the program's identification, the media layer), registers the
// program's class "GMFL", the QTMD codec and its private properties,
// creates the output as an OMF 2.x file, runs the phase walk, closes the
// file, ends the session and runs the end-of-export checks.
//
// Its media-conversion constructor writes one finished WAV or AIFC media
// file into an OMF 1.x container appended to the file itself: a master mob,
// a file mob per channel and a media data object whose data are the file's
// own bytes, under the identities of the composition being exported.
//
// Handles: every object handed to the model is a toolkit object of the open
// file, which owns it; ReleaseObject does nothing. Operations return the
// toolkit's error codes (0 success), 116 where a required handle is missing.
class FcpOmfExport : public FcpBaseExport {
 public:
  // The words of FcpExportContext::omfPropertyIds.
  enum PropertyWord {
    kWordClipName = 0,
    kWordClipColor = 1,
    kWordClipSlide = 2,
    kWordClipInfo1 = 3,
    kWordClipInfo2 = 4,
    kWordCompositionWidth = 5,
    kWordCompositionHeight = 6,
    kWordCompositionPixel = 7,
    kWordCompositionStart = 8,
    kWordCompositionEnd = 9,
    kWordAppCode = 10,
    kWordResolutionId = 11,
    kWordFrameSampleSize = 12,
    kWordFirstFrameOffset = 13,
    kWordFrameIndexByteOrder = 14,
    kWordComponentWidth = 15,
    kWordBlackReferenceLevel = 16,
    kWordWhiteReferenceLevel = 17,
    kWordColorRange = 18,
    kWordPrivateEffectId = 19,
    kWordPathName = 20,
  };

  // Fields cleared, nothing opened (tests open a file through the steps
  // below).
  FcpOmfExport(FcpExportContext* context, FcpSequence* sequence, uint32_t options);
  // Runs the whole export into output.
  FcpOmfExport(FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options);
  // Converts the finished media file at path (format 1 WAVE, 2 AIFC; the
  // extension decides) for the channel of the record copy: the copy's mobs
  // are made by its own phases on this writer, the identities are the
  // composition's (its writer, the composition's record and the clip the
  // media phase passes). When done, path names the file under its final
  // name and the composition's file mob of the channel locates it.
  FcpOmfExport(FcpExportContext* context, DFile* path, int32_t format, FcpFileInfo* copy, int32_t channel,
               FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record);
  // The session and the file are closed by the runs; a test's session is
  // ended here (a file still open is abandoned).
  ~FcpOmfExport() override;

  // Format answers.
  int32_t AdjustEffectScale(FcpBaseEffect*) override { return 0; }
  bool IsBigEndianAudio() override { return true; }
  bool IsOmf() override { return true; }
  const char* GetFormatName() override { return "OMF"; }
  int32_t GetOmfRevision() override { return revision; }

  // Mobs, slots and segments.
  int32_t CreateMasterMob(const char* name, const char* mobIdText, uintptr_t* mob, bool subClip) override;
  int32_t CreateCompositionMob(const char* name, uintptr_t* mob, bool primary, int32_t usage,
                               int64_t fullLength) override;
  int32_t CreateTapeMob(int32_t descriptorKind, const char* name, const char* mediaPath, const char* mobIdText,
                        uintptr_t* mob) override;
  int32_t CreateFileMob(uint32_t dataKind, const char* containerName, Rational editRate, FcpFileInfo* record,
                        const char* mobIdText, uintptr_t* mob) override;
  int32_t CreateSequence(uint32_t dataKind, uintptr_t* sequence) override;
  int32_t CreateFiller(uint32_t dataKind, int64_t length, uintptr_t* segment) override;
  int32_t CreateScopeReference(uint32_t dataKind, uint32_t relativeScope, uint32_t relativeSlot, int64_t length,
                               uintptr_t* segment) override;
  int32_t CreateNestedScope(uintptr_t* scope, const char* dataDefName, int64_t length, uint32_t dataKind) override;
  int32_t CreateTransition(uint32_t dataKind, int64_t length, int64_t cutPoint, uintptr_t operationGroup,
                           uintptr_t* transition) override;
  int32_t LookupDataDef(const char* dataDefName, uintptr_t* definition) override;
  int32_t AppendTimelineSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin, uint32_t dataKind,
                             uint32_t slotId, uint32_t physicalNumber, uintptr_t* slot) override;
  int32_t AddMasterMobSlot(uintptr_t masterMob, uint32_t dataKind, Rational editRate, uint32_t slotId,
                           uint32_t fileMobSlotId, const char* slotName, int64_t length, uintptr_t fileMob,
                           Rational mediaEditRate) override;
  int32_t SetMediaLocator(uintptr_t mob, const char* mediaPath) override;
  int32_t CreateSourceClip(uint32_t dataKind, int64_t length, const FcpSourceRef* ref, uintptr_t targetMob,
                           uintptr_t* segment) override;
  int32_t CreateSourceClipFromRef(uint32_t dataKind, int64_t length, const FcpSourceRef* ref, uintptr_t reserved,
                                  uintptr_t* segment) override;
  int32_t CloneSourceClip(uintptr_t sourceClip, int64_t newLength, uintptr_t* clone) override;
  int32_t AppendComponent(uintptr_t sequence, uintptr_t component) override;
  int32_t SetPhysicalTrackNumber(uintptr_t slot, uint32_t number) override;
  int32_t NameSlot(uintptr_t slot, uint32_t dataKind, uint32_t number) override;
  int32_t AddTimecodeSlot(uintptr_t mob, Rational editRate, uint32_t* slotId, uint32_t startFrame, bool dropFrame,
                          uint16_t framesPerSecond, int64_t length, uintptr_t* segment) override;
  int32_t AppendCompositionSlot(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin, uint32_t slotId,
                                uintptr_t* slot) override;
  int32_t HasSlot(uintptr_t mob, uint32_t slotId, bool* has) override;
  int32_t CreatePulldownSourceClip(uintptr_t mob, uintptr_t targetMob, uint32_t dataKind, int64_t length,
                                   const FcpSourceRef* ref, Rational editRate, int64_t origin, uint32_t physicalNumber,
                                   uintptr_t* slot) override;
  int32_t AppendNestedScopeSegment(uintptr_t scope, uintptr_t segment) override;

  // Effects and parameter values.
  int32_t CreateOperationGroup(int64_t length, const char* effectName, uint32_t dataKind, uintptr_t operationDef,
                               uintptr_t* group) override;
  int32_t LookupOperationDef(const char* effectName, const char* shortEffectId, const char* displayName, bool timeWarp,
                             uint32_t dataKind, int32_t* inputCount, uintptr_t* definition) override;
  int32_t AddOperationInput(uintptr_t group, uintptr_t input, int32_t argumentId) override;
  int32_t CreateVaryingValue(uintptr_t group, uintptr_t reserved, int32_t effectId, int32_t parameterNumber,
                             int64_t length, int32_t interpolation, uintptr_t dataDefinition, uintptr_t* value) override;
  int32_t AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator, int32_t valueSize,
                          const void* valueBytes, uintptr_t dataDefinition) override;
  int32_t CreateConstantValue(uintptr_t group, const FcpValueRecord* value, int32_t effectId,
                              int32_t parameterNumber, double length) override;
  int32_t WrapInSubmaster(uintptr_t segment, uintptr_t* group) override;
  int32_t LookupSlot(uintptr_t mob, uint32_t slotId, uintptr_t* slot) override;
  int32_t AddAttribute(uintptr_t object, const char* name, const char* text) override;
  // segment: the segment field of the caller's ClipSegmentRecord, through
  // which the clip's own export step appends each placed segment.
  int32_t ReplacePlaceholderSegment(uintptr_t nestedSequence, uintptr_t reserved, int32_t compositionTrackCount,
                                    uintptr_t enclosingSequence, uintptr_t* segment, FcpPlugin* clip) override;
  int32_t SetClipCommentInfo(uintptr_t clip, const char* text, int32_t size, const int32_t* values) override;
  int32_t SetInt32ArrayProperty(uintptr_t object, uint32_t propertyId, const int32_t* values) override;
  int32_t SetCompositionStartEnd(uintptr_t compositionMob, int64_t start, int64_t end) override;
  int32_t SetClipComment(uintptr_t clip, const char* text) override;
  int32_t SetPrivateEffectId(uintptr_t object, uint32_t propertyId, const char* text) override;
  int32_t SetCompositionRaster(uintptr_t compositionMob, int32_t width, int32_t height, int32_t aspectNumerator,
                               int32_t aspectDenominator, bool aspectFlag) override;
  int32_t SetStartEndAttributes(uintptr_t object, int64_t start, int64_t end) override;
  void DumpNestedScope(int32_t errorCode, uintptr_t nestedScope, uintptr_t sequence) override;

  // Objects.
  int32_t GetErrorText(int32_t code, char* buffer, int16_t bufferSize) override;
  int32_t GetRefCount(uintptr_t) override { return 0; }
  void ReleaseObject(uintptr_t*) override {}

  // Embedded audio: one medium at a time, AIFC data in the composition file.
  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t reserved, FcpMediaBlock** block) override;
  int32_t CloseAudioMedia() override;

  // Descriptors and mob identities.
  int32_t GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings) override;
  int32_t SetCDCIDescriptorSettings(uintptr_t mob, const FcpCdciSettings* settings) override;
  int32_t SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) override;
  int32_t GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId) override;
  int32_t SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId) override;

  // The steps of a run (tests take them one by one).
  //
  // Starts the session with the program's identification and its media
  // layer: the session's result when it cannot start (no session then),
  // else the media layer's.
  int32_t BeginSession();
  // The class "GMFL" under "MDFL", the QTMD codec and the composition
  // writer's private properties, in their order, for 2.x files.
  void RegisterCompositionProperties();
  // The media conversion's private properties, for 1.x files.
  void RegisterConversionProperties();
  // Looks up the sound and picture kinds of the open file.
  void LookupKinds();
  // Closes the open file (0, or the toolkit's code: the file is then not
  // written) and ends the session.
  int32_t CloseFile();
  void EndSession();

  // The toolkit's session start (OmfSessionBegin; a test puts a failing
  // one in its place).
  static omfErr_t (*sessionBegin)(const omfProductIdentification_t* ident, omfSessionHdl_t* session);

  // The product version the session announces for a version text: major
  // and minor read with "%d.%d" from the text's first decimal digit on,
  // both 0 unless both are read; released.
  static omfProductVersion_t ProductVersionOf(const char* versionText);
  // The private property of a word of FcpExportContext::omfPropertyIds.
  static omfProperty_t PrivateProperty(int word);

  // The two summaries of a sound file mob's descriptor: 58 bytes of AIFC
  // header (big-endian) and 4096 bytes of WAVE header (little-endian) for
  // one channel of bits at rate with samples.
  static void AifcSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples, uint8_t out[58]);
  static void WaveSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples, uint8_t out[4096]);

  // Makes the VarLenBytes property of object be size bytes of the file from
  // offset, without copying them: 0, or 20 (not an open file), 25 (a raw
  // file), 116, 119, 120, 193, 205 (a container error; 27 for a failed
  // write).
  static int32_t defineOmfDataValue(omfHdl_t file, omfObject_t object, omfProperty_t property, uint64_t size,
                                    uint64_t offset);

  // The file mob's descriptor locates path: a Mac locator as
  // SetMediaLocator writes it, with IsOMFI as given (SetMediaLocator takes
  // it from the file's extension).
  int32_t LocateMedia(uintptr_t mob, const char* mediaPath, bool isOmf);

  omfSessionHdl_t session = nullptr;
  omfHdl_t file = nullptr;
  int32_t revision = 2;
  omfDDefObj_t pictureKind = nullptr;
  omfDDefObj_t soundKind = nullptr;
  omfMediaHdl_t media = nullptr;
  int32_t bytesPerSample = 0;
  // The conversion's outcome: true when the container was written.
  bool converted = false;

  // Handles: toolkit objects as they are.
  static uintptr_t toHandle(omfObject_t object) { return reinterpret_cast<uintptr_t>(object); }
  static omfObject_t fromHandle(uintptr_t handle) { return reinterpret_cast<omfObject_t>(handle); }

 private:
  // The kind's definition: 1 picture, 2 sound, none for the others.
  omfDDefObj_t kindOf(uint32_t dataKind) const;
  // The private property of a word written on an object.
  omfErr_t writePrivateInt32(omfObject_t object, int word, int32_t value);
  omfErr_t writePrivateString(omfObject_t object, int word, const char* text);
  // Length and position properties in the file's revision's types.
  omfErr_t writeLength(omfObject_t object, omfProperty_t property, int64_t value);
  // The mob's descriptor's first locator (null when none).
  omfObject_t firstLocator(omfObject_t descriptor);
  // A Mac locator on the mob for a path, as the tape and file mobs add it.
  omfErr_t addMacLocator(omfMobObj_t mob, const char* path, const char* volume, bool isOmf);
  // The edit rate of a track of a nominal 24 frames per second: the media
  // timecode rate taken as NTSC, when no media is made.
  Rational trackRate(Rational editRate) const;
  omfErr_t appendTrack(uintptr_t mob, Rational editRate, uintptr_t segment, int64_t origin, uint32_t trackId,
                       uintptr_t* slot);
  // The effect definition of id, made when the file has none.
  omfErr_t effectDef(const char* id, const char* name, const char* description, bool timeWarp, omfEDefObj_t* def);
  omfErr_t constantSlot(omfSegObj_t effect, int32_t argument, const char* kind, int64_t length, const void* bytes,
                        int64_t size);
  // The WAVE or AIFC values and summary of a sound file mob's descriptor.
  omfErr_t describeSound(omfMobObj_t mob, FcpFileInfo* record);
  omfErr_t writeCdciResolution(omfMobObj_t mob, FcpFileInfo* record);
  // The locator step of a new file mob.
  omfErr_t locateFileMob(omfMobObj_t mob, FcpFileInfo* record);
  void runExport(DFile* output, FcpSequence* sequence);
  void runConversion(DFile* path, FcpFileInfo* copy, int32_t channel, FcpBaseExport* composition,
                     FcpBaseFileClip* clip, FcpFileInfo* record);
  // A conversion that did not write its container still names the file and
  // locates it from the composition, as a plain WAV or AIFC file.
  void conversionFailed(DFile* path, FcpFileInfo* copy, int32_t channel, FcpBaseExport* composition,
                        FcpBaseFileClip* clip, FcpFileInfo* record, bool wave);
  void logLine(const char* format, ...) const;
  FcpExportContext& exportContext() const;

  // The session's product name ("Tarnwick - Vantrel FCP [ACM]"): each
  // writer holds its own.
  char productName_[64] = {};
  // The master mob and track of the open medium, whose physical number the
  // close sets.
  omfMobObj_t mediaMaster_ = nullptr;
  uint32_t mediaTrack_ = 0;
  // 24-bit samples are turned big-endian here, never in the caller's block.
  std::vector<uint8_t> swapBuffer_;
};
