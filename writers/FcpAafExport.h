#pragma once

#include <cstdint>
#include <vector>

#include "model/FcpBaseExport.h"
#include "share/DFile.h"
#include "sdk/aaf/AAF.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"

class CStr;
class FcpCompressionInfo;
class FcpFileInfo;
class FcpProjectInfo;

// The writer of AAF compositions. Its export constructor performs the whole
// export: it starts the AAF library, creates the output file with the
// product's identification and the Edit Protocol pattern, registers the
// program's own type, parameter, operation and container definitions, runs
// the phase walk, saves and closes the file, gives it its Finder type,
// creator and label, and runs the end-of-export checks.
//
// Handles: every object handed back to the model is the library object's
// IUnknown pointer with one counted reference that the holder owns and gives
// back through ReleaseObject. Operations accept a handle of any object and
// ask it for the interface they need.
//
// The class is also the base of the MXF writer, which uses the plain
// constructor, opens its own file into file, header, header2 and
// dictionary, and inherits most operations.
class FcpAafExport : public FcpBaseExport {
 public:
  // Fields cleared, nothing opened (the MXF writer's base).
  FcpAafExport(FcpExportContext* context, FcpSequence* sequence, uint32_t options);
  // Runs the whole export into output.
  FcpAafExport(FcpExportContext* context, DFile* output, FcpSequence* sequence, uint32_t options);
  // Releases header, header2, dictionary, file, essenceAccess, essenceData.
  ~FcpAafExport() override;
  // On: a composition file saved and closed keeps its objects (file,
  // header, dictionary) to the end of the process, which gives their memory
  // back at once, instead of freeing them object by object (for a program
  // that ends after its export). Media files release theirs as ever.
  static void setLeavesObjectsToProcessEnd(bool leaves);

  // Format queries.
  int32_t AdjustEffectScale(FcpBaseEffect* effect) override;
  bool IsBigEndianAudio() override { return false; }
  bool IsAaf() override { return true; }
  const char* GetFormatName() override { return "AAF"; }
  int32_t GetOmfRevision() override { return -1; }

  // Mobs, slots and segments.
  int32_t CreateMasterMob(const char* name, const char* mobIdText, uintptr_t* mob, bool subClip) override;
  int32_t AddCommentMarker(uintptr_t compositionMob, uint32_t eventSlotId, Rational editRate, const char* comment,
                           int64_t position, uint32_t describedSlotId, uint32_t physicalNumber) override;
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

  // Objects.
  int32_t GetErrorText(int32_t code, char* buffer, int16_t bufferSize) override;
  int32_t GetRefCount(uintptr_t object) override;
  void ReleaseObject(uintptr_t* handle) override;
  int32_t RetainObject(uintptr_t object) override;

  // Media: essence embedded in the composition file, one medium at a time
  // (open, writes, close). The opens create the essence for the master
  // mob's slot; writes and closes without an open medium do nothing. A write
  // the library refuses (a full disk, the 2 GiB of a 512-byte-sector file)
  // is logged and reported as an unexpected error, and the medium takes no
  // more writes: what it holds stays whole, with its true length.
  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t CloseAudioMedia() override;
  int32_t OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         int32_t rateNumerator, int32_t rateDenominator, const FcpVideoSourceDesc* source) override;
  int32_t WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* block) override;
  int32_t CloseVideoMedia() override;

  // The audio open with the codec given: the open medium's fields, then
  // its essence.
  int32_t openAudioMedium(const aafUID_t& codec, uintptr_t masterMob, uintptr_t sourceMob, uint32_t masterSlotId,
                          uint32_t channelCount, Rational editRate, Rational sampleRate, uint32_t bytesPerSample);
  // The essence of the open medium: audio with the codec given (the MXF
  // writer's is PCM), video with the JPEG codec ('AVDJ') or the video
  // essence codec and the format specifiers of the codec's family.
  int32_t CreateAudioEssence(const aafUID_t& codec);
  int32_t CreateVideoEssence(Rational rate, int32_t width, int32_t height);
  int32_t CreateJpegVideoEssence(Rational rate, int32_t width, int32_t height);
  // The bytes an IMX frame's body (without its 20-byte header) takes in
  // the essence: filled with zero bytes to the next whole 4096, always by
  // some.
  static size_t ImxPaddedSize(size_t body);
  // Fills essenceData: the essence data of the file mob behind the open
  // medium's master slot.
  int32_t LookupEssenceData();
  // Complete the essence and fix up its descriptor (and, for audio, its
  // file mob); called by the closes.
  int32_t FinishAudio();
  int32_t FinishVideo();

  // Descriptors and mob identities.
  int32_t GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings) override;
  int32_t SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) override;
  int32_t GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId) override;
  int32_t SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId) override;

  // The product's identification of the files the writers create: company
  // line, product name, version text and numbers (zero without version
  // information), product identifier, platform "Mac". The texts live as
  // long as the object.
  class ProductIdentification {
   public:
    explicit ProductIdentification(FcpExportContext* context);
    aafProductIdentification_t* get() { return &ident_; }

   private:
    AafWideText company_, product_, platform_;
    aafCharacter versionText_[41] = {};
    aafProductVersion_t version_{};
    aafProductIdentification_t ident_{};
  };

  // The export run's steps.
  int32_t LoadAafLibrary();
  // The export error of a failed file creation: 119 when the library itself
  // failed (it is not started or lacks the file kind: as good as missing),
  // 114 when the output could not be created.
  static int32_t OpenFailureError(int32_t result);
  int32_t RegisterTypesAndParameters(IAAFFile* file);
  int32_t RegisterOperationDefs(IAAFFile* file);
  int32_t RegisterContainerDefs(IAAFFile* file);

  // Extension properties. Null arguments give 0x801201F4.
  static int32_t SetInt32Extension(IAAFDictionary* dictionary, IUnknown* object, const char* name, int32_t value);
  static int32_t SetSubclipFullLength(IAAFDictionary* dictionary, IUnknown* object, const char* name,
                                      int64_t value);
  // The general form: the property (registered as optional on classDef when
  // missing) gets the value; a null class definition does nothing.
  static int32_t SetTypedProperty(IUnknown* object, IAAFClassDef* classDef, const aafCharacter* name,
                                  const aafUID_t& propertyId, const aafUID_t& typeId, const void* value,
                                  uint32_t size);
  // On the class classId of the object's dictionary.
  static int32_t SetInt64Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                  const aafUID_t& propertyId, int64_t value);
  static int32_t SetInt32Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                  const aafUID_t& propertyId, int32_t value);
  static int32_t SetInt16Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                  const aafUID_t& propertyId, int16_t value);
  // On the object's own class.
  static int32_t SetOwnInt16Property(IUnknown* object, const aafCharacter* name, const aafUID_t& propertyId,
                                     int16_t value);
  static int32_t SetOwnRationalProperty(IUnknown* object, const aafCharacter* name, const aafUID_t& propertyId,
                                        aafRational_t value);
  static int32_t SetOwnProperty(IUnknown* object, const aafCharacter* name, const aafUID_t& propertyId,
                                const aafUID_t& typeId, const void* value, uint32_t size);

  // The AAF bytes of a constant parameter value (false for a type without a
  // value) and the type a parameter of it has: texts with their terminator,
  // as wide characters for the text parameters; flags in flagSize bytes;
  // doubles, points and colours as rationals.
  static bool ValueBytes(const FcpValueRecord& record, bool wideText, uint32_t flagSize, std::vector<uint8_t>* bytes,
                         const aafUID_t** typeId);

  // Effect and parameter identifiers of the program's effects (all zero
  // when no row fits; the lookup failure is logged).
  aafUID_t LookupEffectAuid(const char* effectName, uint32_t optionMask, int32_t* inputCount);
  aafUID_t LookupParameterAuid(int32_t effectId, int32_t parameterNumber, const char* name);

  // File mobs, descriptors and locators.
  int32_t CreateFileSourceMob(IAAFFile* file, const char* name, const char* locatorText, const char* containerName,
                              Rational editRate, IUnknown* descriptor, uintptr_t* sourceMob);
  int32_t CreateWaveDescriptor(uint16_t channels, uint16_t bits, uint32_t rate, double length, Rational editRate,
                               uintptr_t* descriptor);
  int32_t CreateAifcDescriptor(uint16_t channels, uint16_t bits, uint32_t rate, double length, Rational editRate,
                               uintptr_t* descriptor);
  int32_t CreatePcmDescriptor(uint16_t channels, uint16_t bits, uint32_t rate, double length, Rational editRate,
                              uintptr_t* descriptor);
  int32_t CreateCdciDescriptor(const char* containerName, const FcpProjectInfo* project,
                               const FcpCompressionInfo* compression, int64_t length, FcpFileInfo* record,
                               uintptr_t* descriptor);
  static void GetPictureRaster(const FcpProjectInfo* project, const FcpCompressionInfo* compression,
                               int32_t* storedHeight, int32_t* storedWidth, int32_t* frameLayout,
                               aafRational_t* aspectRatio);
  static int32_t GetCompressionLabel(const FcpProjectInfo* project, const FcpCompressionInfo* compression,
                                     aafUID_t* label);
  int32_t CreateCodecDef(const aafUID_t& codecId, IAAFCodecDef** codecDef, bool picture, const aafCharacter* name,
                         const aafCharacter* description);
  // The file URL of a media path, HFS or (beginning with "/") POSIX, in the
  // locator form; cut to the buffer.
  static int32_t FileUrlFromPath(const char* hfsPath, char* buffer, int32_t size);
  // The buffer the locators are made in: room for the URL of the longest
  // path the system takes (4096 bytes), every byte percent-encoded, so that
  // no locator is cut into the name of another file.
  static constexpr int32_t kLocatorBufferSize = 3 * 4096 + 64;
  static DFile mediaFile(const char* path);
  static int32_t FileUrlFromRecord(FcpFileInfo* record, char* buffer, int32_t size);
  // The locator form of a file URL (the Avid form with the setting
  // "avidlocatorformatenable").
  static void LocatorForm(DFile* file, CStr* url);

  // The summaries of the sound descriptors, byte by byte. false when the
  // sizes do not fit the format's 32-bit fields (nothing written then).
  static bool WaveSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t length, uint8_t out[44]);
  static void AifcSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t length, uint8_t out[58]);

  // Descriptor access and copy.
  int32_t GetSlotSegment(IUnknown* mob, uint32_t slotId, IAAFSegment** segment);
  int32_t FindSlotSourceMob(IUnknown* mob, uint32_t slotId, IAAFSourceMob** sourceMob);
  int32_t FindMasterSlotSourceMob(IUnknown* masterMob, uint32_t slotId, IAAFSourceMob** sourceMob);
  int32_t GetEssenceDescriptor(IUnknown* masterMob, uint32_t slotId, IAAFEssenceDescriptor** descriptor);
  int32_t CopyImageDescriptor(IUnknown* destination, IUnknown* source);
  // The reference of the slot's first source clip (a sequence's first
  // component, a pulldown's input), whether its mob is in the file or not.
  static int32_t SlotSourceReference(IAAFMobSlot* slot, aafSourceRef_t* reference);

  // An identity the media-server sync gave one of the composition's mobs.
  // The sync moves the references of the mob it works through; every other
  // mob that still names the old identity (the file mobs of a tape mob
  // shared by records, or by the channels of one record, whose own files
  // were not synchronised) follows it when the walk is over.
  void NoteMobIdChanged(const aafMobID_t& old, const aafMobID_t& now);

  // Handles: the object's IUnknown pointer.
  static uintptr_t toHandle(IUnknown* object) { return reinterpret_cast<uintptr_t>(object); }
  static IUnknown* fromHandle(uintptr_t handle) { return reinterpret_cast<IUnknown*>(handle); }

 protected:
  // The kind's data definition ("Picture", "Sound", "MetaData", "Timecode");
  // 0x80000008 for a kind without one.
  int32_t dataDefOfKind(uint32_t dataKind, IAAFDataDef** definition);
  IAAFHeader* freshHeader();

  IAAFFile* file = nullptr;
  IAAFDictionary* dictionary = nullptr;
  IAAFHeader* header = nullptr;
  IAAFHeader2* header2 = nullptr;
  aafUID_t containerFormat = {};
  IAAFEssenceAccess* essenceAccess = nullptr;
  IAAFEssenceData* essenceData = nullptr;
  IUnknown* masterMob = nullptr;
  uint32_t masterSlotId = 0;
  uintptr_t sourceMob = 0;
  uint32_t bytesPerSample = 0;
  uint32_t channels;
  Rational editRate = {0, 0};
  Rational sampleRate = {0, 0};
  uint64_t samplesWritten = 0;
  uint64_t bytesWritten = 0;
  uint32_t videoCodec = 0;

 private:
  // The medium's failed write (0: none): later writes return it unwritten.
  int32_t refusedWrite = 0;
  // The file whose dictionary holds every array type and parameter
  // definition of the tables: later registrations for it have nothing to do.
  IAAFFile* typesAndParametersOf = nullptr;
  // The saved composition file's objects stay to the end of the process.
  bool leavesObjects = false;
  // Bytes per frame of the open video medium's compression (the 'AVup'
  // frames are filled up to it) and the buffer frames are reshaped in.
  int32_t videoFrameBytes = 0;
  std::vector<uint8_t> frameBuffer;
  int32_t writeEssence(uint32_t count, const uint8_t* bytes, size_t size, uint32_t* samples, uint32_t* written);
  // Before an open: a medium left open is let go (its essence as far as written).
  void dropOpenMedium();
  // The open medium's picture essence with the codec given.
  int32_t createPictureEssence(const aafUID_t& codec, Rational rate);
  // The MXF writer's finish: the open medium's descriptor gets the MXF container.
  int32_t mxfDescriptor(AafPtr<IAAFFileDescriptor>& file);
  void runExport(DFile* output, FcpSequence* sequence);
  // The slots' references (each slot's first source clip, as a source or
  // master mob's slot holds it) to an identity that changed go to that
  // mob's identity as it is now; one pass over the header's mobs. The
  // composition's own clips are made after the sync and name the
  // identities as they are.
  void FollowChangedMobIds();
  std::vector<std::pair<aafMobID_t, aafMobID_t>> changedMobIds;
};
