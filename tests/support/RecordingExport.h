#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/FcpBaseExport.h"
#include "plugin/FcpWriterFactory.h"

// A writer for tests: it logs every call of the writer interface with its
// arguments as one stable line of text, hands out counted fake handles and
// checks that each is given back as the format's rules require.
//
// Log lines: "Op arg=value ... -> result". Handles show as "<kind>#<n>" in
// the order they were made ("mob#1", "seg#4"); texts in single quotes (null
// as "null"); rationals as "n/d"; value records, control points and media
// blocks by their content (type, size, bytes in hex, or a checksum), never
// by their addresses (a constant's text or data block by its content). A
// failed call logs "-> error <code>" and makes no handle.
//
// Formats: as an AAF writer every handle holds one counted reference,
// RetainObject adds one, ReleaseObject gives one back, and
// CreateOperationGroup takes over the reference of its operation
// definition (also when it fails); a handle left with references at the
// end is outstanding, and a release without a reference (or of a value
// never handed out) is a violation. As an OMF
// writer ReleaseObject and GetRefCount do nothing, as the toolkit's objects
// belong to the file: only releases of values never handed out are
// violations.
//
// HasSlot answers from the slots that the calls so far added to the mob
// (master-mob, timeline, composition and timecode slots).
class RecordingExport : public FcpBaseExport {
 public:
  enum class Format { Aaf, Omf };

  explicit RecordingExport(Format format, FcpExportContext* context = nullptr, FcpSequence* sequence = nullptr,
                           uint32_t options = 0);
  ~RecordingExport() override;

  // The log so far, one line each.
  const std::vector<std::string>& lines() const { return lines_; }
  std::string text() const;
  // Adds a line of the test's own (a marker between steps).
  void note(const std::string& line) { lines_.push_back(line); }

  // The nth call (from 1; 0 for every call) of the named operation returns
  // code instead of doing its work.
  void failOn(const std::string& operation, int nth, int32_t code);

  // Handles that still hold references (AAF), and the releases that broke
  // the rules, as text lines.
  std::vector<std::string> outstanding() const;
  const std::vector<std::string>& violations() const { return violations_; }
  // "handles: <made> made, <outstanding> outstanding, <violations> violations".
  std::string balance() const;
  int handlesMade() const { return static_cast<int>(handles_.size()); }
  // The name a handle shows in the log ("mob#3"; "0" for none, "?" for one
  // this writer never made).
  std::string handleName(uintptr_t handle) const;

  // The driver's composition writer: writes an output file (this log and
  // the balance), runs the walk and the end-of-export checks as a
  // composition writer does. Each run keeps its log for lastRun().
  static FcpWriterRun runner(Format format);
  static const std::string& lastRun();

  // The number of inputs LookupOperationDef answers for an effect name
  // (1 for a name not listed).
  std::map<std::string, int32_t> inputCounts;

  // Format queries.
  int32_t AdjustEffectScale(FcpBaseEffect* effect) override;
  bool IsBigEndianAudio() override;
  bool IsAaf() override;
  bool IsOmf() override;
  bool IsMxf() override;
  const char* GetFormatName() override;
  int32_t GetOmfRevision() override;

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
  int32_t CreateOperationGroup(int64_t length, const char* effectName, uint32_t dataKind, uintptr_t operationDef,
                               uintptr_t* group) override;
  int32_t LookupOperationDef(const char* effectName, const char* shortEffectId, const char* displayName, bool timeWarp,
                             uint32_t dataKind, int32_t* inputCount, uintptr_t* definition) override;
  int32_t AddOperationInput(uintptr_t group, uintptr_t input, int32_t argumentId) override;
  int32_t CreateVaryingValue(uintptr_t group, uintptr_t reserved, int32_t effectId, int32_t parameterNumber,
                             int64_t length, int32_t interpolation, uintptr_t dataDefinition, uintptr_t* value) override;
  int32_t AddControlPoint(uintptr_t varyingValue, int32_t timeNumerator, int32_t timeDenominator, int32_t valueSize,
                          const void* valueBytes, uintptr_t dataDefinition) override;
  int32_t CreateConstantValue(uintptr_t group, const FcpValueRecord* value, int32_t effectId, int32_t parameterNumber,
                              double length) override;
  int32_t WrapInSubmaster(uintptr_t segment, uintptr_t* group) override;
  int32_t LookupSlot(uintptr_t mob, uint32_t slotId, uintptr_t* slot) override;
  int32_t AddAttribute(uintptr_t object, const char* name, const char* text) override;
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
  int32_t GetErrorText(int32_t code, char* buffer, int16_t bufferSize) override;
  int32_t GetRefCount(uintptr_t object) override;
  void ReleaseObject(uintptr_t* handle) override;
  int32_t RetainObject(uintptr_t object) override;
  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t reserved, FcpMediaBlock** block) override;
  int32_t CloseAudioMedia() override;
  int32_t OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         int32_t rateNumerator, int32_t rateDenominator, const FcpVideoSourceDesc* source) override;
  int32_t WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* block) override;
  int32_t WriteVideoMediaData(uintptr_t masterMob, uint32_t frameCount, uintptr_t reserved,
                              FcpMediaBlock** block) override;
  int32_t CloseVideoMedia() override;
  int32_t SyncMedia(FcpBaseExport* compositionWriter) override;
  int32_t GetCDCIDescriptorSettings(uintptr_t mob, FcpCdciSettings* settings) override;
  int32_t SetCDCIDescriptorSettings(uintptr_t mob, const FcpCdciSettings* settings) override;
  int32_t SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) override;
  int32_t GetMobID(uintptr_t mob, TarnMobID* aafId, TarnMobID* omfId) override;
  int32_t SetMobID(uintptr_t mob, const TarnMobID* aafId, const TarnMobID* omfId) override;

 private:
  struct Handle {
    std::string name;
    int references = 1;
  };
  // Starts a call: counts it, and answers the failure set for it (0: none).
  int32_t begin(const char* operation);
  // Logs the line with the call's result; a made handle is appended.
  int32_t end(const std::string& line, int32_t status);
  uintptr_t make(const char* kind, uintptr_t* out);
  std::string name(uintptr_t handle);
  std::string mobIdText(const TarnMobID& id) const;

  Format format_;
  std::vector<std::string> lines_;
  std::vector<std::string> violations_;
  std::map<uintptr_t, Handle> handles_;
  std::vector<uintptr_t> order_;
  std::map<std::string, int> calls_;
  // The slot ids added to each mob, for HasSlot.
  std::map<uintptr_t, std::set<uint32_t>> slots_;
  struct Failure {
    int nth;
    int32_t code;
  };
  std::map<std::string, Failure> failures_;
  std::string pendingResult_;
  uintptr_t nextHandle_ = 0x1000;
};
