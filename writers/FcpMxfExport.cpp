// The MXF OP-Atom writer's media forms: the file, its mobs and their
// identities, the media operations with the index table, and the finish
// that saves, scans, names and locates the file.

#include "writers/FcpMxfExport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "sdk/aaf/AAFConstants.h"
#include "share/Plog.h"
#include "share/Settings.h"
#include "writers/AafEssenceTables.h"
#include "writers/AafWideText.h"
#include "writers/FcpMediaFileText.h"

namespace {

constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// Codecs whose frames all have one size: the essence's sample size.
const uint32_t kConstantSizeCodecs[] = {
    fourCC("AVdn"), fourCC("mx3n"), fourCC("mx4n"), fourCC("mx5n"), fourCC("mx3p"),
    fourCC("mx4p"), fourCC("mx5p"), fourCC("AVUI"), fourCC("AVd1"), fourCC("AVmp"),
    fourCC("AVup"), fourCC("AV1x"), fourCC("AVdv"), fourCC("dvhp"), fourCC("dvhq")};

constexpr aafUID_t kOffsetToFrameIndexes = {0x9d15fca3, 0x54c5, 0x11d3,
                                            {0xa0, 0x29, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
constexpr aafUID_t kOffsetToFrameIndexes64 = {0x298eb260, 0x30b6, 0x4e30,
                                              {0x8c, 0x90, 0xcf, 0x63, 0xaa, 0x79, 0x3c, 0x34}};

// The first 25 bytes of the essence (its element's key and length) come
// before the first frame in the essence positions of a file of the KLV kind.
constexpr aafPosition_t kEssenceKL = 25;

uint32_t handleOptions(FcpBaseExport* composition) {
  return composition ? composition->options & (OptNoHandles | OptHandles) : 0;
}

int64_t clampStart(double frames) {
  if (!(frames > 0)) return 0;
  if (frames >= 4294967295.0) return 4294967295ll;
  return int64_t(frames);
}

}  // namespace

bool FcpMxfExport::constantSizeCodec(uint32_t codec) {
  return std::find(std::begin(kConstantSizeCodecs), std::end(kConstantSizeCodecs), codec) !=
         std::end(kConstantSizeCodecs);
}

FILE* FcpMxfExport::logFile() const { return log; }

// ---------------------------------------------------------------------------
// Construction.

FcpMxfExport::FcpMxfExport(FcpExportContext* ctx, DFile* file, FcpFileInfo* copy, int32_t videoTrack,
                           FcpBaseExport* composition, FcpBaseFileClip* walkClip, FcpFileInfo* record)
    : FcpAafExport(ctx, nullptr, kVideoOptions | handleOptions(composition)) {
  track = videoTrack;
  FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
  if (c.progress) setProgressDetail(c.progress, "MXF");
  startMedia(ctx, file, copy, composition, walkClip, record, true);
}

FcpMxfExport::FcpMxfExport(FcpExportContext* ctx, DFile* file, int32_t, FcpFileInfo* copy, int32_t channel,
                           FcpBaseExport* composition, FcpBaseFileClip* walkClip, FcpFileInfo* record)
    : FcpAafExport(ctx, nullptr, kAudioOptions | handleOptions(composition)) {
  track = channel;
  startMedia(ctx, file, copy, composition, walkClip, record, false);
}

void FcpMxfExport::startMedia(FcpExportContext* ctx, DFile* file, FcpFileInfo* copy, FcpBaseExport* composition,
                              FcpBaseFileClip* walkClip, FcpFileInfo* record, bool isVideo) {
  path = file;
  video = isVideo;
  parent = composition;
  clip = walkClip;
  sourceRecord = record;
  copyRecord = copy;
  // Lengths in this file are in the media's own rate, and so are the
  // positions of the events its media job posts.
  if (copy) sequenceTimebase = copy->timebase();
  if (!path || !copy || !record) {
    plog(log, "** MXF media without %s\n", !path ? "a file" : "its record");
    return;
  }
  try {
    if (CreateMxfFile(ctx, path) != 0 || !this->file) return;
    opened_ = true;
    double argument = video ? 0.0 : double(track);

    // The copy makes its own master, tape and (through the essence) file
    // mobs in this file.
    copy->flags |= FcpFileInfo::kOwnMasterMob;
    copy->exportPhase(this, 5, clip, argument);

    // They take the identities of the composition's.
    if (parent) {
      TarnMobID id;
      if (parent->GetMobID(record->getMasterMob(clip), &id, nullptr) == 0 && copy->masterMob)
        reportUnexpectedError(SetMobID(copy->masterMob, &id, nullptr), nullptr);
      if (parent->GetMobID(record->getMobId(), &tapeMobId, nullptr) == 0 && copy->sourceMob)
        reportUnexpectedError(SetMobID(copy->sourceMob, &tapeMobId, nullptr), nullptr);
      parent->GetMobID(record->getChannelId(video ? track : track + 1, clip), &fileMobId, nullptr);
    }
    copy->exportPhase(this, video ? 6 : 7, clip, argument);
    copy->exportPhase(this, 8, clip, argument);
    plog(log, video ? "   mxf convert done '%s'\n" : "   mxf convert '%s'\n", path->hfsPath());
  } catch (...) {
    plog(log, "** MXF '%s': the library stopped the file's set-up\n", path->hfsPath());
    failed_ = true;
  }
}

int32_t FcpMxfExport::CreateMxfFile(FcpExportContext* ctx, DFile* where) {
  if (!where) return AAFRESULT_NULL_PARAM;
  ProductIdentification identification(ctx);
  AafWideText wide(where->posixPath());
  IAAFFile* created = nullptr;
  AAFRESULT result = AAFFileOpenNewModifyEx(wide, &kAAFFileKind_AafKlvBinary, 0, identification.get(), &created);
  if (result != -2804 && result != -1 && created) {
    file = created;
    plog(log, "opening file '%s' %d\n", where->hfsPath(), int(result));
    // The library writes the file when it is saved: its Finder type,
    // creator and label are given then (the destructor).
    AAFRESULT hr = file->GetHeader(&header);
    if (hr == 0) {
      void* h2 = nullptr;
      if (header->QueryInterface(IID_IAAFHeader2, &h2) == 0) header2 = static_cast<IAAFHeader2*>(h2);
      hr = header->GetDictionary(&dictionary);
    }
    if (hr == 0 && header2) hr = header2->SetOperationalPattern(kAAFOpDef_Atom);
    return hr;
  }
  plog(log, "** file '%s' open failure 0x%x\n", where->hfsPath(), unsigned(result));
  if (result == AAFRESULT(0x80120140u)) plog(log, "** AAF1.1.0 lacks MXF support\n");
  if (result == AAFRESULT(0x801201d2u)) plog(log, "** error can happen with media in a 'watch' folder!\n");
  if (created) created->Release();
  return result != 0 ? result : AAFRESULT_NULL_PARAM;
}

void FcpMxfExport::markFailed() {
  if (!failed_) plog(log, "** MXF media '%s': its job failed\n", path ? path->hfsPath() : "");
  failed_ = true;
}

// ---------------------------------------------------------------------------
// Media.

int32_t FcpMxfExport::OpenAudioMedia(uintptr_t master, uintptr_t, uintptr_t source, uint32_t slotId,
                                     uint32_t channelCount, int32_t editNumerator, int32_t editDenominator,
                                     int32_t sampleNumerator, int32_t sampleDenominator, uint32_t bytes) {
  if (!file || essenceAccess) {
    plog(log, "** MXF audio open: %s\n", file ? "a medium is open" : "no file");
    return AAFRESULT_NOT_OPEN;
  }
  editUnitBytes = bytes * (channelCount ? channelCount : 1);
  int32_t hr = openAudioMedium(kAAFCodecPCM, master, source, slotId, channelCount, {editNumerator, editDenominator},
                               {sampleNumerator, sampleDenominator}, bytes);
  indexRate = sampleRate;
  delete indexSegment;
  indexSegment = BuildIndexTableSegment(indexRate, editUnitBytes);
  if (hr != 0) failed_ = true;
  return hr;
}

int32_t FcpMxfExport::WriteAudioSamples(uintptr_t master, uint32_t count, FcpMediaBlock* block) {
  int32_t hr = FcpAafExport::WriteAudioSamples(master, count, block);
  if (hr != 0) failed_ = true;
  return hr;
}

int32_t FcpMxfExport::CloseAudioMedia() {
  int32_t hr = FcpAafExport::CloseAudioMedia();
  int32_t finished = Finalize(false);
  return hr != 0 ? hr : finished;
}

int32_t FcpMxfExport::OpenVideoMedia(uintptr_t master, uintptr_t trackMob, uintptr_t source, uint32_t slotId,
                                     int32_t rateNumerator, int32_t rateDenominator,
                                     const FcpVideoSourceDesc* description) {
  if (!file || essenceAccess) {
    plog(log, "** MXF video open: %s\n", file ? "a medium is open" : "no file");
    return AAFRESULT_NOT_OPEN;
  }
  int32_t hr = FcpAafExport::OpenVideoMedia(master, trackMob, source, slotId, rateNumerator, rateDenominator,
                                            description);
  editUnitBytes = 0;
  if (essenceAccess && constantSizeCodec(videoCodec)) {
    AafPtr<IAAFDataDef> picture;
    aafLength_t size = 0;
    if (lookupDataDef(dictionary, "Picture", picture.out()) == 0 &&
        essenceAccess->GetLargestSampleSize(picture.get(), &size) == 0 && size > 0 && size < 0x7FFFFFFF) {
      editUnitBytes = uint32_t(size);
      // IMX frames are stored filled up to whole 4096 bytes: the index
      // counts the bytes as they lie.
      if (aafVideoFamily(videoCodec) == AafVideoFamily::Imx) editUnitBytes = uint32_t(ImxPaddedSize(size_t(size)));
    }
  }
  indexRate = {rateNumerator, rateDenominator};
  delete indexSegment;
  indexSegment = BuildIndexTableSegment(indexRate, editUnitBytes);
  frameOffsets.clear();
  if (hr != 0) failed_ = true;
  return hr;
}

int32_t FcpMxfExport::WriteVideoSamples(uintptr_t master, uint32_t count, FcpMediaBlock* block) {
  if (essenceData) {
    aafPosition_t position = 0;
    if (essenceData->GetPosition(&position) == 0) frameOffsets.push_back(position - kEssenceKL);
  }
  size_t size = block ? block->size : 0;
  if (videoCodec == fourCC("AVdn") && size != editUnitBytes)
    plog(log, "** unexpected DNxHD frame sz %d != %d\n", int(editUnitBytes), int(size));
  int32_t hr = FcpAafExport::WriteVideoSamples(master, count, block);
  if (hr != 0) failed_ = true;
  return hr;
}

int32_t FcpMxfExport::CloseVideoMedia() {
  if (essenceData) {
    aafPosition_t position = 0;
    if (essenceData->GetPosition(&position) == 0) frameOffsets.push_back(position - kEssenceKL);
  }
  int32_t hr = FcpAafExport::CloseVideoMedia();
  Finalize(true);
  releaseInterface(essenceData);
  releaseInterface(essenceAccess);
  return hr;
}

// The segments go whole, keys and lengths included, as the essence data's
// sample index: the library writes that stream as it is into the footer
// partition of a file of the KLV kind (no element key of its own is set).
int32_t FcpMxfExport::StoreIndexTable() {
  std::vector<uint8_t> bytes;
  if (!SerializeIndexTable(indexSegment, &moreSegments, &bytes)) {
    plog(log, "** indx table cannot be written whole\n");
    return AAFRESULT_FAIL;
  }
  if (!essenceData || bytes.empty()) return 0;
  aafPosition_t position = 0;
  if (essenceData->GetPosition(&position) == 0) essencePosition = position - kEssenceKL;
  aafUInt32 written = 0;
  AAFRESULT hr = essenceData->WriteSampleIndex(aafUInt32(bytes.size()), bytes.data(), &written);
  plog(log, "++ indx table (%d,%d) added [%d]\n", int(bytes.size()), int(written), int(hr));
  essenceData->SetSampleIndexPosition(0);
  return hr;
}

int32_t FcpMxfExport::Finalize(bool isVideo) {
  // Frames of a codec that should have one size but did not (a source that
  // was not what its codec promised) get an index of varying sizes, so
  // that the index always matches the bytes.
  if (isVideo && editUnitBytes != 0 && frameOffsets.size() >= 2) {
    for (size_t i = 1; i < frameOffsets.size(); ++i) {
      int64_t size = frameOffsets[i] - frameOffsets[i - 1];
      if (size != int64_t(editUnitBytes)) {
        plog(log, "** MXF frame %d of %d bytes, not %d: index of varying sizes\n", int(i - 1), int(size),
             int(editUnitBytes));
        editUnitBytes = 0;
        delete indexSegment;
        indexSegment = BuildIndexTableSegment(indexRate, 0);
        break;
      }
    }
  }
  CompleteIndexTable(indexSegment, indexRate, editUnitBytes, samplesWritten, frameOffsets, &moreSegments);
  int32_t hr = StoreIndexTable();
  if (!essenceData) return 0;
  mediaDone_ = true;

  // The file mob takes the identity of the composition's.
  AafPtr<IAAFSourceMob> fileMob;
  hr = essenceData->GetFileMob(fileMob.out());
  if (hr == 0 && fileMobId.fromAaf()) {
    hr = SetMobID(toHandle(fileMob.unknown()), &fileMobId, nullptr);
    if (hr == 0) hr = essenceData->SetFileMob(fileMob.get());
  }
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, fileMob.unknown(), IAAFMob);
  AafPtr<IAAFMobSlot> slot;
  if (hr == 0) hr = mob->LookupSlot(1, slot.out());
  if (hr == 0) hr = slot->SetPhysicalNum(aafUInt32(isVideo ? track : track - 1));
  if (hr == 0) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%d", isVideo ? 'V' : 'A', 1);
    hr = slot->SetName(AafWideText(name));
  }
  AafPtr<IAAFDataDef> dataDef;
  if (hr == 0) hr = slot->GetDataDef(dataDef.out());
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = slot->GetSegment(segment.out());
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, segment.unknown(), IAAFComponent);
  aafLength_t length = 0;
  if (hr == 0) hr = component->GetLength(&length);

  // The file mob's source: the tape mob's track of this picture or channel.
  if (hr == 0) {
    aafSourceRef_t ref{};
    std::memcpy(&ref.sourceID, tapeMobId.mobId(), sizeof ref.sourceID);
    ref.sourceSlotID = aafSlotID_t(isVideo ? track : mobTrackForChannel(copyRecord, track));
    ref.startTime = sourceRecord ? clampStart(sourceRecord->getTimecode()->startFrame) : 0;
    hr = fileMob->NewPhysSourceRef({0, 0}, 1, dataDef.get(), ref, length);
  }

  // The master mob refers to the file mob by its new identity.
  AafPtr<IAAFMasterMob> master;
  if (hr == 0) hr = AAF_QUERY(master, masterMob, IAAFMasterMob);
  AafPtr<IAAFSegment> masterSegment;
  if (hr == 0) hr = master->GetRepresentation(masterSlotId, 0, masterSegment.out());
  AafPtr<IAAFSourceReference> reference;
  if (hr == 0) hr = AAF_QUERY(reference, masterSegment.unknown(), IAAFSourceReference);
  if (hr == 0 && fileMobId.fromAaf()) {
    aafMobID_t id{};
    std::memcpy(&id, fileMobId.mobId(), sizeof id);
    hr = reference->SetSourceID(id);
  }
  // The master mob's sound track is named as the others of the file are
  // (A1 for the first channel), not by its slot id as an embedded one.
  if (hr == 0 && !isVideo) {
    uintptr_t own = 0;
    if (LookupSlot(toHandle(masterMob), masterSlotId, &own) == 0) hr = NameSlot(own, 2, masterSlotId - 1);
    ReleaseObject(&own);
  }
  if (hr != 0) plog(log, "** MXF finish of '%s' failed 0x%x\n", path ? path->hfsPath() : "", unsigned(hr));
  return hr;
}

int32_t FcpMxfExport::compositionDescriptor(IAAFEssenceDescriptor** descriptor) {
  auto* aaf = parent && parent->IsAaf() ? dynamic_cast<FcpAafExport*>(parent) : nullptr;
  if (!aaf || !copyRecord || !copyRecord->masterMob) return AAFRESULT_NULL_PARAM;
  return aaf->GetEssenceDescriptor(fromHandle(copyRecord->masterMob), uint32_t(track), descriptor);
}

int32_t FcpMxfExport::SyncMedia(FcpBaseExport*) {
  if (!file || reading_ || !copyRecord || !copyRecord->masterMob) return 0;
  try {
    AafPtr<IAAFEssenceDescriptor> mxf;
    AAFRESULT hr = GetEssenceDescriptor(fromHandle(copyRecord->masterMob), uint32_t(track), mxf.out());
    if (hr == AAFRESULT_MOB_NOT_FOUND) {
      plog(log, "** no essence; missing media?\n");
      return hr;
    }
    AafPtr<IAAFEssenceDescriptor> composition;
    compositionDescriptor(composition.out());
    if (mxf) {
      AafPtr<IAAFObject> object;
      AafPtr<IAAFPropertyValue> value;
      if (AAF_QUERY(object, mxf.unknown(), IAAFObject) == 0 &&
          findPropertyValueByName(object.get(), "OffsetToFrameIndexes", value.out()) == 0)
        SetInt32Property(mxf.unknown(), kAAFClassID_CDCIDescriptor, L"OffsetToFrameIndexes", kOffsetToFrameIndexes,
                         0);
    }
    if (mxf && composition) return CopyImageDescriptor(composition.unknown(), mxf.unknown());
    return hr;
  } catch (...) {
    plog(log, "** MXF '%s': the descriptor sync stopped\n", path ? path->hfsPath() : "");
    return AAFRESULT_FAIL;
  }
}

// ---------------------------------------------------------------------------
// The finish.

void FcpMxfExport::addMasterMobSlots(IAAFMasterMob* master) {
  FcpFileInfo* source = sourceRecord;
  // The record's file mobs are AAF library objects only in an AAF export.
  if (!source || !master || !parent || !parent->IsAaf()) return;
  uintptr_t handle = toHandle(master);
  Rational rate = source->rate;
  int64_t length = int64_t(source->getDuration(-1));
  auto add = [&](uint32_t kind, uint32_t slotId, uintptr_t fileMob, uint32_t number) {
    reportUnexpectedError(AddMasterMobSlot(handle, kind, rate, slotId, 1, "", length, fileMob, rate), nullptr);
    uintptr_t slot = 0;
    if (LookupSlot(handle, slotId, &slot) == 0) NameSlot(slot, kind, number);
    ReleaseObject(&slot);
  };
  if (!video && source->videoChannels && source->getChannelId(1, clip)) {
    plog(log, "++ MXF adding mmob V%d\n", 1);
    add(1, 1, source->getChannelId(1, clip), 1);
  }
  if (source->audioChannels) {
    int setting = getSettingMaxAudioChannelCount();
    int limit = setting < 25 ? setting : 24;
    int first = mobTrackForChannel(copyRecord, 0);
    int end = first + std::min(limit, source->audioChannels);
    for (int t = first; t < end; ++t) {
      bool has = false;
      HasSlot(handle, uint32_t(t), &has);
      uintptr_t fileMob = source->getChannelId(t, clip);
      if (has || !fileMob) continue;
      plog(log, "++ MXF adding mmob A%d\n", t - 1);
      add(2, uint32_t(t), fileMob, uint32_t(t - 1));
    }
  }
}

void FcpMxfExport::locateIndexTable(const char* savedFile) {
  DFile saved(savedFile, PathKindPosix);
  FcpMxfExport locator(context, &saved, essencePosition);
  if (!parent || !parent->IsAaf() || !locator.indexFound || locator.indexPosition == 0) return;
  AafPtr<IAAFEssenceDescriptor> descriptor;
  if (compositionDescriptor(descriptor.out()) != 0) return;
  SetFrameIndexOffset(descriptor.unknown(), locator.indexPosition, log);
}

int32_t FcpMxfExport::SetFrameIndexOffset(IUnknown* descriptor, int64_t position, FILE* logTo) {
  // The property belongs to picture descriptors of the CDCI kind.
  AafPtr<IAAFCDCIDescriptor> cdci;
  AAFRESULT hr = AAF_QUERY(cdci, descriptor, IAAFCDCIDescriptor);
  if (hr != 0) return hr;
  if (position >= 0 && position <= 0x7FFFFFFF)
    return SetInt32Property(descriptor, kAAFClassID_CDCIDescriptor, L"OffsetToFrameIndexes", kOffsetToFrameIndexes,
                            int32_t(position));
  // Past what the 32-bit property holds: the 64-bit one alone, never a cut
  // value (one copied from the file's descriptor before goes).
  plog(logTo, "** index table pos 0x%llx past 32 bits: OffsetToFrameIndexes64 only\n",
       (unsigned long long)position);
  AafPtr<IAAFObject> object;
  AafPtr<IAAFClassDef> cdciClass;
  AafPtr<IAAFPropertyDef> shortOne;
  if (AAF_QUERY(object, descriptor, IAAFObject) == 0 && object->GetDefinition(cdciClass.out()) == 0 &&
      cdciClass->LookupPropertyDef(kOffsetToFrameIndexes, shortOne.out()) == 0) {
    aafBoolean_t present = 0;
    if (object->IsPropertyPresent(shortOne.get(), &present) == 0 && present)
      object->RemoveOptionalProperty(shortOne.get());
  }
  return SetInt64Property(descriptor, kAAFClassID_CDCIDescriptor, L"OffsetToFrameIndexes64", kOffsetToFrameIndexes64,
                          position);
}

void FcpMxfExport::finishFile() {
  if (!file) return;
  if (reading_) {
    if (options & (OptVideoSync | OptAudioSync)) {
      AAFRESULT r = file->Close();
      if (r != 0) plog(log, "** close failure (%x)\n", unsigned(r));
    }
    return;
  }
  const char* name = path ? path->hfsPath() : "";
  if (failed_ || !mediaDone_) {
    // Released unsaved, the file is never written: nothing is left to be
    // named or located.
    plog(log, "** MXF media '%s' removed: %s\n", name, failed_ ? "its job failed" : "no media was written");
    reportWarning(video ? 321 : 320, name);
    return;
  }

  // Every master mob of the file gets the record's other tracks.
  aafSearchCrit_t criteria{};
  criteria.searchTag = kAAFByMobKind;
  criteria.tags.mobKind = kAAFMasterMob;
  AafPtr<IEnumAAFMobs> mobs;
  if (header && header->GetMobs(&criteria, mobs.out()) == 0) {
    AafPtr<IAAFMob> mob;
    while (mobs->NextOne(mob.out()) == 0) {
      AafPtr<IAAFMasterMob> master;
      if (AAF_QUERY(master, mob.unknown(), IAAFMasterMob) == 0) addMasterMobSlots(master.get());
    }
  }

  AAFRESULT r = file->Save();
  if (r != 0) {
    const char* why = AAFGetLastErrorText();
    plog(log, "** save failure (%x)\n", unsigned(r));
    if (why && *why) plog(log, "** %s\n", why);
    // The media is not there: an export that lost it does not end as if
    // it had it.
    reportWarning(video ? 321 : 320, name);
    return;
  }
  r = file->Close();
  if (r != 0) plog(log, "** close failure (%x)\n", unsigned(r));

  std::string saved = path->posixPath();
  {
    DFile written(saved.c_str(), PathKindPosix);
    bool typed = written.setTypeCreator(fourCC("MXFf"), fourCC("RimQ"));
    bool labelled = written.setLabel(getSettingMxfColorLabel());
    if (!typed || !labelled) plog(log, "** file '%s': no Finder type or label\n", name);
  }
  if (video && indexSegment && editUnitBytes == 0 && !frameOffsets.empty()) locateIndexTable(saved.c_str());

  releaseInterface(header2);
  releaseInterface(header);
  releaseInterface(dictionary);
  releaseInterface(file);

  // The final name, and the composition's file mob located there.
  DFile named(saved.c_str(), PathKindPosix);
  const char* base = copyRecord ? copyRecord->name() : "";
  if (!RenameMediaFile(&named, base, ".mxf", video ? 'V' : 'A', track))
    plog(log, "** MXF media '%s' keeps its name\n", named.hfsPath());
  if (path) *path = named;
  uintptr_t fileMob = sourceRecord ? sourceRecord->getChannelId(video ? track : track + 1, clip) : 0;
  if (parent && fileMob) reportUnexpectedError(parent->SetMediaLocator(fileMob, named.posixPath()), nullptr);
}

FcpMxfExport::~FcpMxfExport() {
  try {
    finishFile();
    // The copy's mobs and tracks are objects of this file: they go with it.
    if (copyRecord && opened_ && !reading_) copyRecord->exportPhase(this, 12, clip, 0.0);
  } catch (...) {
    plog(log, "** MXF '%s': the library stopped the finish\n", path ? path->hfsPath() : "");
  }
  delete indexSegment;
  indexSegment = nullptr;
  moreSegments.removeAll(1);
}
