// The OMF media conversion: an OMF 1.x container appended to a finished WAV
// or AIFC media file, describing the file's own bytes under the identities
// of the composition being exported.

#include <cstring>
#include <string>

#include "model/FcpBaseFileClip.h"
#include "model/FcpCdciSettings.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "share/DFile.h"
#include "share/TarnMobID.h"
#include "writers/FcpOmfExport.h"
#include "writers/FcpWaveExport.h"

namespace {

// The option word of the conversion: audio media embedded, as given to a
// media writer.
const uint32_t kConversionOptions = 0x40050000u;

// The container's offsets are 32 bits: the media file must lie below 4 GiB.
const int64_t kMaxConvertedSize = 0xFFFFFFFFll;

// Gives 0, meaning no mob, for a null record or a track outside 1 to kTrackMobCount - 1; callers
// test for 0 before they use the handle.
uintptr_t trackMob(FcpFileInfo* record, int32_t track, FcpBaseFileClip* clip) {
  if (!record || track < 1 || track >= FcpFileInfo::kTrackMobCount) return 0;
  return record->getChannelId(track, clip);
}

}  // namespace

// The whole conversion runs in the constructor. converted is set at its end, after the container
// has been closed without error.
FcpOmfExport::FcpOmfExport(FcpExportContext* ctx, DFile* path, int32_t, FcpFileInfo* copy, int32_t channel,
                           FcpBaseExport* composition, FcpBaseFileClip* clip, FcpFileInfo* record)
    : FcpBaseExport(ctx, nullptr, kConversionOptions) {
  revision = 0;
  runConversion(path, copy, channel, composition, clip, record);
}

// Makes the property point at bytes that are already in the file, from offset on for size bytes,
// without copying them. The toolkit call takes the offset before the size, the reverse of this
// method's order.
int32_t FcpOmfExport::defineOmfDataValue(omfHdl_t omf, omfObject_t object, omfProperty_t property, uint64_t size,
                                         uint64_t offset) {
  CMValue value = nullptr;
  omfErr_t result = OmfGetBentoValue(omf, object, property, kOmfType_VarLenBytes, &value);
  if (result != 0) return result;
  CMErr err = CMDefineValueData(value, offset, size);
  if (err == 0) return 0;
  return err == OM_ERR_CONTAINER_WRITE ? OM_ERR_WRITE_FAILED : OM_ERR_BENTO_PROBLEM;
}

void FcpOmfExport::conversionFailed(DFile* path, FcpFileInfo* copy, int32_t channel, FcpBaseExport* composition,
                                    FcpBaseFileClip* clip, FcpFileInfo* record, bool wave) {
  // Without a file on disk there is nothing to keep, so neither the name nor the composition is
  // touched.
  if (!path || !copy || !path->exists()) return;
  // The media file is whole as its writer left it: it is named and located
  // as a plain sound file, which an OMF reader opens as foreign media.
  RenameMediaFile(path, copy->name(), wave ? ".wav" : ".aif", 'A', channel);
  logLine("** omf convert failed; '%s' kept as %s media\n", path->hfsPath(), wave ? "WAVE" : "AIFC");
  // The file has been renamed by now, so the locator set below is built after the name change.
  // With no composition or no mob for the channel the file is kept but not located.
  uintptr_t mob = trackMob(record, mobTrackForChannel(record, channel), clip);
  if (!composition || !mob) return;
  int32_t status = 0;
  // An OMF composition locates the media by its own method; the other writers take a plain media
  // locator.
  if (auto* omf = dynamic_cast<FcpOmfExport*>(composition)) {
    status = omf->LocateMedia(mob, path->posixPath(), false);
  } else {
    status = composition->SetMediaLocator(mob, path->posixPath());
  }
  reportUnexpectedError(status, nullptr);
}

void FcpOmfExport::runConversion(DFile* path, FcpFileInfo* copy, int32_t channel, FcpBaseExport* composition,
                                 FcpBaseFileClip* clip, FcpFileInfo* record) {
  if (!path || !copy || !record || !composition) return;
  std::string leaf = path->leafName();
  // The last four characters decide, in either case: "a.WAV" is wave, and a name with another
  // ending or shorter than four characters is handled as AIFC.
  bool wave = leaf.size() >= 4 && strcasecmp(leaf.c_str() + leaf.size() - 4, ".wav") == 0;
  // The size is taken before the container is appended. It is used again below as the length of
  // the media data, where the grown file's size would take in the container as well.
  int64_t size = path->fileSize();
  sequenceTimebase = copy->timebase();
  // 4294967295 bytes still pass and 4294967296 do not. A negative size ends the conversion in the
  // same way.
  if (size < 0 || size > kMaxConvertedSize) {
    logLine("** omf convert '%s': %lld bytes pass the 4 GiB of an OMF 1.x container; not converted\n",
            path->hfsPath(), static_cast<long long>(size));
    conversionFailed(path, copy, channel, composition, clip, record, wave);
    return;
  }

  int32_t result = BeginSession();
  if (result != 0 || !session) {
    logLine("** omf session failed %d\n", int(result));
    // The session is ended before the media file is renamed and located as plain media.
    EndSession();
    conversionFailed(path, copy, channel, composition, clip, record, wave);
    return;
  }
  RegisterConversionProperties();
  omfProperty_t rleIndex = 0, ameVersion = 0;
  // Both properties are registered with the session before the file is opened; the picture
  // descriptor further down is written through the two ids obtained here.
  OmfRegisterProperty(session, kOmfValid1x, "OffsetToRLEFrameIndexes", "DIDD", kOmfType_Int32, true, &rleIndex);
  OmfRegisterProperty(session, kOmfValid1x, "AMEVersion", "DIDD", kOmfType_VarLenBytes, true, &ameVersion);

  result = path->isEmpty() ? OM_ERR_OPEN_FAILED : OmfFileCreateAlt(path->posixPath(), session, kOmfRev1x, &file);
  if (result != 0 || !file) {
    // The handle is cleared so that the clean-up does not work on a file that was not properly
    // opened.
    file = nullptr;
    logLine("** omf append failed %d\n", int(result));
    EndSession();
    conversionFailed(path, copy, channel, composition, clip, record, wave);
    return;
  }
  LookupKinds();
  copy->flags |= FcpFileInfo::kOwnMasterMob;

  // The copy's master mob and file mobs, under the composition's
  // identities.
  copy->exportPhase(this, 5, clip, 0.0);
  // Gives the mob to the identity that from has in the composition. If either handle is 0 or the
  // identity can't be read, the mob keeps its own.
  auto sameIdentity = [&](uintptr_t from, uintptr_t to) {
    if (!from || !to) return;
    TarnMobID id;
    if (composition->GetMobID(from, nullptr, &id) == 0) SetMobID(to, nullptr, &id);
  };
  // The copy's handles are read after phase 5, which makes the mobs they stand for.
  sameIdentity(record->getMasterMob(clip), copy->masterMob);
  sameIdentity(record->getMobId(), copy->getMobId());

  uintptr_t sourceVideo = trackMob(record, 1, clip);
  // The picture part needs a record with video, a mob for track 1, and audio channel 1 on a track
  // above 1, so that track 1 is free for the picture.
  if (record->videoChannels > 0 && mobTrackForChannel(record, 1) > 1 && sourceVideo) {
    copy->exportPhase(this, 6, clip, 0.0);
    logLine("++ OMF adding mmob V%d\n", 1);
    uintptr_t copyVideo = copy->trackMobs[1];
    // The picture slot takes its rate and length from the record, whereas the sound slots below
    // take theirs from the copy.
    reportUnexpectedError(AddMasterMobSlot(copy->masterMob, DataKindPicture, record->rate, 1, 1, "",
                                           int64_t(record->getDuration(-1)), copyVideo, record->rate),
                          nullptr);
    // The composition's picture values, when its writer can give them (an
    // OMF composition's cannot: its record stays empty and none is taken).
    FcpCdciSettings settings;
    if (composition->GetCDCIDescriptorSettings(sourceVideo, &settings) == 0 &&
        (settings.storedWidth != 0 || settings.storedHeight != 0)) {
      SetCDCIDescriptorSettings(copyVideo, &settings);
    }
    omfObject_t descriptor = nullptr;
    if (copyVideo && OmfMobGetMediaDescription(file, fromHandle(copyVideo), &descriptor) == 0) {
      static const uint8_t kAmeVersion[6] = {2, 1, 2, 3, 4, 5};
      OmfWriteInt32(file, descriptor, rleIndex, -1);
      OmfWriteDataValue(file, descriptor, ameVersion, kOmfType_VarLenBytes, 0, kAmeVersion, sizeof kAmeVersion);
    }
  }

  copy->exportPhase(this, 7, clip, double(channel));
  int first = mobTrackForChannel(copy, 0);
  int end = first + copy->audioChannels;
  // Keeps the loops inside trackMobs. If first is 2 and there are 2 channels, end is 4 and tracks
  // 2 and 3 are handled.
  if (end > FcpFileInfo::kTrackMobCount) end = FcpFileInfo::kTrackMobCount;
  // A loop of its own: the file mobs have the composition's identities before the master mob's
  // slots are made to refer to them.
  for (int t = first; t < end; ++t) sameIdentity(trackMob(record, t, clip), copy->trackMobs[t]);
  for (int t = first; t < end; ++t) {
    // A channel for which the copy has no file mob gets no slot.
    if (!copy->trackMobs[t]) continue;
    logLine("   add mmob track '%s' %d\n", copy->name(), t);
    reportUnexpectedError(AddMasterMobSlot(copy->masterMob, DataKindSound, copy->rate, uint32_t(t), 1, "",
                                           int64_t(copy->getDuration(-1)), copy->trackMobs[t], copy->rate),
                          nullptr);
  }
  copy->exportPhase(this, 8, clip, 0.0);

  // The media data: the file's own bytes before the container.
  int track = mobTrackForChannel(copy, channel);
  // A track number outside the array gives handle 0 in place of a read past its end.
  uintptr_t fileMob = track >= 0 && track < FcpFileInfo::kTrackMobCount ? copy->trackMobs[track] : 0;
  omfObject_t data = nullptr, head = nullptr;
  omfUID_t id{};
  // The steps form a chain: the first error stays in result and the later ones are skipped.
  result = OmfObjectNew(file, wave ? "WAVE" : "AIFC", &data);
  if (result == 0) result = OmfMobGetIdentity(file, fromHandle(fileMob), &id);
  if (result == 0) result = OmfWriteUID(file, data, wave ? kOmfProp_WAVE_MobID : kOmfProp_AIFC_MobID, id);
  if (result == 0) result = OmfFileGetHead(file, &head);
  // The same id is written into the data object and into the head's media index, which ties the
  // data to the file mob. The object is then entered in the spine as well.
  if (result == 0) result = OmfAppendMobIndex(file, head, kOmfProp_MediaData, id, data);
  if (result == 0) result = OmfAppendObjRefArray(file, head, kOmfProp_ObjectSpine, data);
  omfProperty_t dataProperty = wave ? kOmfProp_WAVE_Data : kOmfProp_AIFC_Data;
  // Offset 0 and the earlier size cover the whole sound file, its header included, so the media
  // data is not stored a second time.
  if (result == 0) result = defineOmfDataValue(file, data, dataProperty, uint64_t(size), 0);
  if (result != 0) logLine("** omf media data of '%s' failed %d\n", path->hfsPath(), int(result));

  // The track is worked out from the record and not from the copy, as the two may number their
  // channels differently.
  uintptr_t sourceFileMob = trackMob(record, mobTrackForChannel(record, channel), clip);
  if (wave && result == 0) {
    // The composition describes the file by its real header.
    uint8_t header[FcpWaveExport::kHeaderSize] = {};
    int64_t got = 0;
    // The value begins at byte 0 of the file, so this reads the sound file's own header back, and
    // it has to happen while the container is open. Fewer bytes than the buffer holds are
    // accepted, and the count actually read is passed on.
    if (OmfReadDataValue(file, data, dataProperty, kOmfType_VarLenBytes, 0, header, sizeof header, &got) == 0 &&
        got > 0 && sourceFileMob) {
      reportUnexpectedError(composition->SetAudioSummary(sourceFileMob, header, int32_t(got)), nullptr);
    }
  }

  result = CloseFile();
  if (result != 0) {
    // The toolkit took its container off again: the file is as its writer
    // left it.
    logLine("** omf convert close failed %d\n", int(result));
    conversionFailed(path, copy, channel, composition, clip, record, wave);
    return;
  }
  converted = true;
  // The rename waits until the container is closed, and the locator is set after it so that the
  // composition points at the final name.
  RenameMediaFile(path, copy->name(), wave ? ".wav" : ".aif", 'A', channel);
  if (sourceFileMob) reportUnexpectedError(composition->SetMediaLocator(sourceFileMob, path->posixPath()), nullptr);
  logLine("   omf convert done '%s'\n", path->hfsPath());
}
