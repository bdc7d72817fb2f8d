// The OMF writer: tape, import and file mobs, their descriptors, summaries
// and Mac locators, master-mob tracks, picture descriptor values and the
// embedded audio.

#include <cstring>
#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpPreferences.h"
#include "share/DFile.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "writers/FcpOmfExport.h"
#include "writers/FcpWaveExport.h"
#include "writers/MediaBytes.h"

namespace {

// Bit of the option words given to media writers (the media conversion's).
const uint32_t kMediaWriterOptions = 0x40000000u;

// A media path as this build keeps it: POSIX when it begins with "/", else
// HFS (volume first).
DFile mediaFile(const char* path) {
  // A null path is taken as empty, and so as an HFS path without a volume.
  const char* text = path ? path : "";
  return DFile(text, text[0] == '/' ? PathKindPosix : PathKindHfs);
}

std::string before(const std::string& text, char c) {
  // Cuts at the first separator: "Disk:Media:a.wav" with ':' gives "Disk". Without a separator
  // there is no volume to name, and the result is empty.
  size_t at = text.find(c);
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

std::string after(const std::string& text, char c) {
  // Cuts at the last separator, so the same path gives "a.wav"; a text without one is returned
  // whole, being a bare file name already.
  size_t at = text.rfind(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// A Mac volume name holds at most 27 bytes.
std::string volumeField(const std::string& volume) { return volume.size() > 27 ? volume.substr(0, 27) : volume; }

bool endsWithNoCase(const std::string& text, const char* tail) {
  size_t n = std::strlen(tail);
  // A text shorter than the tail has to be refused first, or the pointer below would start before
  // the text.
  if (text.size() < n) return false;
  return strncasecmp(text.c_str() + text.size() - n, tail, n) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Locators.

omfObject_t FcpOmfExport::firstLocator(omfObject_t descriptor) {
  omfObject_t locator = nullptr;
  int32_t count = 0;
  // A descriptor without locators and one that cannot be read both give null, so callers treat the
  // two alike.
  if (OmfGetNumElements(file, descriptor, kOmfProp_MDES_Locator, &count) != 0 || count < 1) return nullptr;
  // The toolkit counts array elements from 1, so this is the first locator.
  if (OmfReadObjRefArray(file, descriptor, kOmfProp_MDES_Locator, 1, &locator) != 0) return nullptr;
  return locator;
}

omfErr_t FcpOmfExport::addMacLocator(omfMobObj_t mob, const char* path, const char* volume, bool isOmf) {
  // The HFS path names the file; its folder is found through the file
  // system (0 when it does not exist).
  DFile media = mediaFile(path);
  std::string hfs = media.hfsPath();
  if (hfs.size() > 255) hfs.resize(255);
  // The folder is looked up by the POSIX path, while the names stored in the locator come from the
  // HFS path.
  int32_t folder = OmfMacDirID(media.posixPath());
  std::string leaf = after(hfs, ':');
  return OmfMobAddMacLocator(file, mob, isOmf ? kOmfiMedia : kForeignMedia, volumeField(volume).c_str(), folder,
                             leaf.c_str());
}

omfErr_t FcpOmfExport::locateFileMob(omfMobObj_t mob, FcpFileInfo* record) {
  std::string hfs = mediaFile(record ? record->getPath() : "").hfsPath();
  std::string volume = before(hfs, ':');
  bool embedded = (options & OptAudioEmbed) != 0;
  // Embedded sound lies in the composition file itself, so there is no outside file to locate. A
  // skipped locator returns 0, and CreateFileMob goes on as after a written one.
  if (!getSettingFileLocatorEnable() || embedded) {
    logLine("   skipping locator for %s export.\n", embedded ? "embedded" : "file");
    return 0;
  }
  // The record copy of a media conversion gets no locator here; it is the composition's own file
  // mob that locates the converted file.
  if (record && record->isCopy()) {
    logLine("   skipping locator for %s export.\n", "media");
    return 0;
  }
  return addMacLocator(mob, record ? record->getPath() : "", volume.c_str(), false);
}

int32_t FcpOmfExport::SetMediaLocator(uintptr_t mob, const char* mediaPath) {
  DFile media = mediaFile(mediaPath);
  std::string leaf = media.leafName();
  // The test ignores case: "Take.WAV" is marked as OMF media, "Take.mov" as foreign.
  bool isOmf = endsWithNoCase(leaf, ".omf") || endsWithNoCase(leaf, ".aif") || endsWithNoCase(leaf, ".wav");
  return LocateMedia(mob, mediaPath, isOmf);
}

int32_t FcpOmfExport::LocateMedia(uintptr_t mob, const char* mediaPath, bool isOmf) {
  DFile media = mediaFile(mediaPath);
  FSSpec spec;
  int status = media.getFSSpec(&spec, FSRefExisting);
  // The file must exist, unlike in addMacLocator, which writes a locator with folder 0 for a
  // missing one. Nothing has been changed in the mob when this returns.
  if (status != 0) return status;
  std::string hfs = media.hfsPath();
  std::string volume = volumeField(before(hfs, ':'));
  std::string leaf = after(hfs, ':');
  int32_t folder = OmfMacDirID(media.posixPath());
  omfObject_t descriptor = nullptr;
  omfErr_t result = OmfMobGetMediaDescription(file, fromHandle(mob), &descriptor);
  // A mob without a descriptor but with a success code returns 0 and stays as it was.
  if (result != 0 || !descriptor) return result;
  omfObject_t locator = firstLocator(descriptor);
  // The first call for a mob adds a locator; later calls rewrite that one in place, so moving a
  // file does not pile up locators.
  if (!locator) {
    return OmfMobAddMacLocator(file, fromHandle(mob), isOmf ? kOmfiMedia : kForeignMedia, volume.c_str(), folder,
                               leaf.c_str());
  }
  result = OmfWriteInt32(file, locator, kOmfProp_MACL_DirID, folder);
  if (result == 0) result = OmfWriteString(file, locator, kOmfProp_MACL_FileName, kOmfType_String, leaf.c_str());
  // The OMF mark is a property of the descriptor, not of the locator. The writes stop at the first
  // that fails, and its code is returned.
  if (result == 0) result = OmfWriteBoolean(file, descriptor, kOmfProp_MDFL_IsOMFI, isOmf);
  if (result == 0) {
    // A 1.x file names the volume by a reference number, here 0, and a 2.x file by its name.
    result = revision == 0 ? OmfWriteInt16(file, locator, kOmfProp_MACL_VRef, 0)
                           : OmfWriteString(file, locator, kOmfProp_MACL_VName, kOmfType_String, volume.c_str());
  }
  return result;
}

// ---------------------------------------------------------------------------
// Tape, import and file mobs.

int32_t FcpOmfExport::CreateTapeMob(int32_t, const char* name, const char* mediaPath, const char*, uintptr_t* out) {
  // Cleared first, so the caller holds no stale handle when no mob is made.
  if (out) *out = 0;
  omfMobObj_t mob = nullptr;
  omfErr_t result = 0;
  // The branch needs a 2.x file, because "GMFL" is registered for that revision alone. Other cases
  // make an ordinary tape mob from the name.
  if (mediaPath && *mediaPath && revision == 2) {
    // A file imported as it is: a source mob named after the file, with a
    // generic file descriptor that locates it.
    std::string hfs = mediaFile(mediaPath).hfsPath();
    result = OmfSourceMobNew(file, after(hfs, ':').c_str(), "GMFL", kOmfPhysTape, &mob);
    if (result == 0) {
      std::string volume = before(hfs, ':');
      // An HFS path without a colon has no volume part, and the locator still needs some volume
      // name.
      if (volume.empty()) volume = "UNKNOWN";
      result = addMacLocator(mob, mediaPath, volume.c_str(), false);
      omfObject_t descriptor = nullptr;
      if (result == 0) result = OmfMobGetMediaDescription(file, mob, &descriptor);
      // addMacLocator does not hand back the locator it made, so it is read again through the
      // descriptor to add the private path name.
      omfObject_t locator = result == 0 ? firstLocator(descriptor) : nullptr;
      if (locator) result = writePrivateString(locator, kWordPathName, "Path name not specified");
    }
  } else {
    result = OmfTapeMobNew(file, name ? name : "", &mob);
  }
  // Without a mob there is nothing to return or mark, so even a success code becomes an error
  // here.
  if (!mob) return result != 0 ? result : OM_ERR_NULLOBJECT;
  if (out) *out = toHandle(mob);
  if (revision == 2) return writePrivateInt32(mob, kWordAppCode, 0);
  return result;
}

int32_t FcpOmfExport::CreateFileMob(uint32_t dataKind, const char*, Rational editRate, FcpFileInfo* record,
                                    const char*, uintptr_t* out) {
  if (out) *out = 0;
  const char* name = "Video file";
  const char* codec = "JPEG";
  if (dataKind != DataKindPicture) {
    name = "Audio file";
    // Sound is described as AIFC when no media is made, and also when it is embedded in the
    // composition. The media writer's option bit lifts the second case: with it, embedding no
    // longer forces AIFC and the preferences decide.
    if (!(options & OptAudioMedia) || ((options & OptAudioEmbed) && !(options & kMediaWriterOptions))) {
      codec = "AIFC";
    } else {
      FcpPreferences* prefs = exportContext().preferences;
      int format = prefs ? prefs->getAudioFormat(prefs->getFileFormat()) : 0;
      codec = format == 1 ? "WAVE" : format == 2 ? "AIFC" : "";
    }
  }
  omfMobObj_t mob = nullptr;
  omfErr_t result =
      OmfFileMobNew(file, name, omfRational_t{editRate.numerator, editRate.denominator}, codec, &mob);
  if (result != 0) return result;
  // The handle is given out before the descriptor is filled in, so the caller has the mob even
  // when a later step reports an error.
  if (out) *out = toHandle(mob);
  bool sound = std::strcmp(codec, "AIFC") == 0 || std::strcmp(codec, "WAVE") == 0;
  result = sound ? describeSound(mob, record) : writeCdciResolution(mob, record);
  omfErr_t located = locateFileMob(mob, record);
  // Each step below the creation runs whatever the earlier ones returned, and the first error is
  // the one reported.
  if (result == 0) result = located;
  if (revision == 2) {
    omfErr_t code = writePrivateInt32(mob, kWordAppCode, 0);
    if (result == 0) result = code;
  }
  return result;
}

omfErr_t FcpOmfExport::describeSound(omfMobObj_t mob, FcpFileInfo* record) {
  if (!record) return 0;
  FcpExportContext& c = exportContext();
  bool made = (options & OptAudioMedia) != 0;
  uint32_t rate = 48000;
  if (made) {
    // Whole samples per second by integer division: 48000/1 gives 48000, and 48000000/1001 gives
    // 47952. A denominator that is not positive falls back to 48000.
    rate = c.sampleRate.denominator > 0 ? uint32_t(c.sampleRate.numerator / c.sampleRate.denominator) : 48000;
  } else {
    uint32_t own = uint32_t(record->getSampleRate());
    // When no media is made the source's own rate is used if it is 44100 or 48000; another, such
    // as 32000, is written as 48000.
    if (own == 44100 || own == 48000) rate = own;
  }
  int64_t samples = int64_t(record->getSampleCount());
  // A file mob describes one channel at most, however many the record has; 0 stands for a record
  // without sound.
  uint16_t channels = record->audioChannels > 0 ? 1 : 0;
  uint16_t bits = uint16_t(made ? c.sampleSize : record->getSampleSize());
  omfObject_t descriptor = nullptr;
  omfErr_t result = OmfMobGetMediaDescription(file, mob, &descriptor);
  if (result != 0) return result;
  // The class of the descriptor decides which summary is written, not the codec name the mob was
  // made with. A descriptor of neither class is left untouched, with success.
  bool aifc = OmfIsTypeOf(file, descriptor, "AIFD", nullptr);
  bool wave = !aifc && OmfIsTypeOf(file, descriptor, "WAVD", nullptr);
  if (!aifc && !wave) return 0;
  // The two revisions store length and rate in different types: a plain 32-bit length and an exact
  // edit rate in 1.x, the length type of the toolkit and a rational in 2.x.
  if (revision == 0) {
    result = OmfWriteInt(file, descriptor, kOmfProp_MDFL_Length, kOmfType_Int32, samples);
    if (result == 0) {
      result = OmfWriteRational(file, descriptor, kOmfProp_MDFL_SampleRate, kOmfType_ExactEditRate,
                                omfRational_t{int32_t(rate), 1});
    }
  } else {
    result = OmfWriteLength(file, descriptor, kOmfProp_MDFL_Length, samples);
    if (result == 0) {
      result = OmfWriteRational(file, descriptor, kOmfProp_MDFL_SampleRate, kOmfType_Rational,
                                omfRational_t{int32_t(rate), 1});
    }
  }
  if (result != 0) return result;
  // The summary bytes follow the same split, and SetAudioSummary has to choose the type in the
  // same way.
  omfType_t type = revision == 0 ? kOmfType_VarLenBytes : kOmfType_DataValue;
  if (aifc) {
    uint8_t summary[58];
    AifcSummary(channels, bits, rate, samples, summary);
    return OmfWriteDataValue(file, descriptor, kOmfProp_AIFD_Summary, type, 0, summary, sizeof summary);
  }
  // The buffer has the size of the header our WAVE writer puts before its samples, so summary and
  // media file share one layout.
  uint8_t summary[FcpWaveExport::kHeaderSize];
  WaveSummary(channels, bits, rate, samples, summary);
  return OmfWriteDataValue(file, descriptor, kOmfProp_WAVD_Summary, type, 0, summary, sizeof summary);
}

void FcpOmfExport::AifcSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples, uint8_t out[58]) {
  aifcSummary(channels, bits, rate, samples, out);
}

void FcpOmfExport::WaveSummary(uint16_t channels, uint16_t bits, uint32_t rate, int64_t samples,
                               uint8_t out[4096]) {
  // Bits are rounded up to whole bytes: 16 gives 23 / 8 = 2, and 20 gives 27 / 8 = 3.
  uint32_t bytes = (uint32_t(bits) + 7) / 8;
  // The size is counted for one channel, in 64 bits so that the product cannot wrap; a negative
  // sample count is taken as none.
  uint64_t dataSize = uint64_t(bytes) * uint64_t(samples > 0 ? samples : 0);
  // The header's size field has 32 bits, so larger data are written as 0xFFFFFFFF. With 3 bytes
  // per sample that value is reached at 1431655765 samples.
  FcpWaveExport::headerLayout(out, channels, rate, bytes, bits,
                              uint32_t(dataSize > 0xFFFFFFFFull ? 0xFFFFFFFFull : dataSize));
}

omfErr_t FcpOmfExport::writeCdciResolution(omfMobObj_t mob, FcpFileInfo* record) {
  if (!record) return 0;
  omfObject_t descriptor = nullptr;
  omfErr_t result = OmfMobGetMediaDescription(file, mob, &descriptor);
  // A descriptor of another class is left alone, so a mob that is not a CDCI picture passes
  // through with the code of the lookup.
  if (result != 0 || !OmfIsTypeOf(file, descriptor, "CDCI", nullptr)) return result;
  Rational rate = record->rate;
  // Integer division drops the fraction: 24000/1001 gives 23, which is why 23 is tested beside 24
  // below, and 30000/1001 gives 29. A zero denominator gives 0 and takes the other id.
  int fps = rate.denominator ? rate.numerator / rate.denominator : 0;
  result = writePrivateInt32(descriptor, kWordResolutionId, fps == 23 || fps == 24 ? 143 : 140);
  // The length goes through writeLength, which picks the type that suits the file's revision.
  if (result == 0) result = writeLength(descriptor, kOmfProp_MDFL_Length, int64_t(record->getDuration(-1)));
  if (result == 0) {
    result = OmfWriteRational(file, descriptor, kOmfProp_DIDD_ImageAspectRatio, kOmfType_Rational,
                              omfRational_t{4, 3});
  }
  return result;
}

// ---------------------------------------------------------------------------
// Master-mob tracks.

int32_t FcpOmfExport::AddMasterMobSlot(uintptr_t masterMob, uint32_t dataKind, Rational editRate, uint32_t slotId,
                                       uint32_t fileMobSlotId, const char* slotName, int64_t length, uintptr_t fileMob,
                                       Rational mediaRate) {
  if (!masterMob || !fileMob) return OM_ERR_NULLOBJECT;
  omfErr_t result = OmfMasterMobAddTrack(file, fromHandle(masterMob), kindOf(dataKind), slotId, slotName,
                                         fromHandle(fileMob), fileMobSlotId, nullptr);
  // Pictures, and sound whose nominal rate equals that of its media, keep the track as the toolkit
  // made it.
  if (result != 0 || dataKind != DataKindSound ||
      nominalFps(editRate.numerator, editRate.denominator) == nominalFps(mediaRate.numerator, mediaRate.denominator)) {
    return result;
  }
  // Sound at another rate than its media's: the track counts in the edit
  // rate, its clip as long as the clip's frames.
  uintptr_t track = 0;
  // The toolkit call above returns no track, so the new one is found again by its id.
  result = LookupSlot(masterMob, slotId, &track);
  if (result != 0 || !track) return result;
  // Edit rate and clip length have to change together, since the length counts in units of the
  // rate: 100 units last 4 seconds at 25/1 but 2 seconds at 50/1.
  result = OmfWriteRational(file, fromHandle(track), kOmfProp_MSLT_EditRate, kOmfType_Rational,
                            omfRational_t{editRate.numerator, editRate.denominator});
  omfSegObj_t clip = nullptr;
  if (result == 0) result = OmfTrackGetInfo(file, fromHandle(track), nullptr, &clip, nullptr, nullptr);
  if (result == 0) result = writeLength(clip, kOmfProp_CPNT_Length, length);
  return result;
}

// ---------------------------------------------------------------------------
// Picture descriptor values.

int32_t FcpOmfExport::GetCDCIDescriptorSettings(uintptr_t, FcpCdciSettings* settings) {
  if (settings) *settings = FcpCdciSettings();
  logLine("** OOPS, OMF::GetCDCIDescriptorSettings() not implementd\n");
  return 0;
}

int32_t FcpOmfExport::SetCDCIDescriptorSettings(uintptr_t mob, const FcpCdciSettings* s) {
  if (!s) return 0;
  omfObject_t d = nullptr;
  // The settings are written as far as they go: a mob without a descriptor is skipped, the results
  // of the single writes are not collected, and the caller gets 0.
  if (OmfMobGetMediaDescription(file, fromHandle(mob), &d) != 0 || !d) return 0;
  // Zero means that a size was not given, and the stored size then takes its place: a display
  // height of 0 with a stored height of 486 is written as 486.
  auto fallback = [](int32_t value, int32_t stored) { return value != 0 ? value : stored; };
  // One byte longer than the field and filled with zeros, so the text is terminated even when the
  // name fills the whole field.
  char compression[sizeof s->compression + 1] = {};
  std::memcpy(compression, s->compression, sizeof s->compression);
  if (compression[0]) OmfWriteString(file, d, kOmfProp_DIDD_Compression, kOmfType_String, compression);
  OmfWriteInt32(file, d, kOmfProp_DIDD_StoredHeight, s->storedHeight);
  OmfWriteInt32(file, d, kOmfProp_DIDD_StoredWidth, s->storedWidth);
  int32_t displayHeight = fallback(s->displayHeight, s->storedHeight);
  int32_t displayWidth = fallback(s->displayWidth, s->storedWidth);
  // Still zero means that the stored size was zero as well; the property is then left out.
  if (displayHeight) OmfWriteInt32(file, d, kOmfProp_DIDD_DisplayHeight, displayHeight);
  if (displayWidth) OmfWriteInt32(file, d, kOmfProp_DIDD_DisplayWidth, displayWidth);
  // Offsets have no fallback, because 0 is a real offset.
  OmfWriteInt32(file, d, kOmfProp_DIDD_DisplayXOffset, s->displayXOffset);
  OmfWriteInt32(file, d, kOmfProp_DIDD_DisplayYOffset, s->displayYOffset);
  int32_t sampledHeight = fallback(s->sampledHeight, s->storedHeight);
  int32_t sampledWidth = fallback(s->sampledWidth, s->storedWidth);
  if (sampledHeight) OmfWriteInt32(file, d, kOmfProp_DIDD_SampledHeight, sampledHeight);
  if (sampledWidth) OmfWriteInt32(file, d, kOmfProp_DIDD_SampledWidth, sampledWidth);
  OmfWriteInt32(file, d, kOmfProp_DIDD_SampledXOffset, s->sampledXOffset);
  OmfWriteInt32(file, d, kOmfProp_DIDD_SampledYOffset, s->sampledYOffset);
  if (s->frameLayout != 0) OmfWriteInt(file, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, s->frameLayout);
  // The line map is left out for layout 1, and when both of its entries are zero, which means that
  // none was given.
  if (s->frameLayout != 1 && (s->videoLineMap[0] != 0 || s->videoLineMap[1] != 0)) {
    OmfWriteInt32Array(file, d, kOmfProp_DIDD_VideoLineMap, s->videoLineMap, 2);
  }
  // One part that is not zero is enough for the ratio to be written, with both parts as they are.
  if (s->imageAspectNumerator != 0 || s->imageAspectDenominator != 0) {
    OmfWriteRational(file, d, kOmfProp_DIDD_ImageAspectRatio, kOmfType_Rational,
                     omfRational_t{s->imageAspectNumerator, s->imageAspectDenominator});
  }
  writePrivateInt32(d, kWordResolutionId, s->resolutionId);
  writePrivateInt32(d, kWordFrameSampleSize, s->frameSampleSize);
  // The levels and the colour range are registered as unsigned, so they are written with the
  // unsigned call rather than through writePrivateInt32.
  OmfWriteUInt32(file, d, PrivateProperty(kWordBlackReferenceLevel), s->blackReferenceLevel);
  OmfWriteUInt32(file, d, PrivateProperty(kWordWhiteReferenceLevel), s->whiteReferenceLevel);
  OmfWriteUInt32(file, d, PrivateProperty(kWordColorRange), s->colorRange);
  writePrivateInt32(d, kWordComponentWidth, s->componentWidth);
  return 0;
}

int32_t FcpOmfExport::SetAudioSummary(uintptr_t mob, const void* bytes, int32_t length) {
  omfObject_t descriptor = nullptr;
  omfErr_t result = OmfMobGetMediaDescription(file, fromHandle(mob), &descriptor);
  // Without bytes there is nothing to write, and the result of the lookup is returned, which is 0
  // when the descriptor was found or is absent without an error.
  if (result != 0 || !descriptor || !bytes || length <= 0) return result;
  omfProperty_t property = 0;
  if (OmfIsTypeOf(file, descriptor, "WAVD", nullptr)) {
    property = kOmfProp_WAVD_Summary;
  } else if (OmfIsTypeOf(file, descriptor, "AIFD", nullptr)) {
    property = kOmfProp_AIFD_Summary;
  } else {
    return result;
  }
  omfType_t type = revision == 0 ? kOmfType_VarLenBytes : kOmfType_DataValue;
  // Written from offset 0, over the summary describeSound made when the mob was created.
  return OmfWriteDataValue(file, descriptor, property, type, 0, bytes, length);
}

// ---------------------------------------------------------------------------
// Embedded audio.

int32_t FcpOmfExport::OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t, uint32_t masterSlotId,
                                     uint32_t channelCount, int32_t, int32_t, int32_t rateNumerator,
                                     int32_t rateDenominator, uint32_t bytes) {
  logLine("   opening media %d (%d) [%d]\n", int(masterSlotId), int(channelCount), int(bytes * 8));
  // This has to come before the members below are set, because closing numbers the track of the
  // old medium through mediaMaster_ and mediaTrack_.
  if (media) CloseAudioMedia();
  bytesPerSample = int32_t(bytes);
  mediaMaster_ = fromHandle(masterMob);
  mediaTrack_ = masterSlotId;
  // The master mob's track of the medium plays the file mob's track: made
  // here when the master mob has none of that id (embedded sound gets no
  // master track from the clips).
  omfTrackObj_t existing = nullptr;
  // A result other than 0 means that the master mob has no track with this id. An existing one is
  // kept, so opening a medium again for the same slot adds no second track.
  if (mediaMaster_ && trackMob && OmfMobFindTrackByID(file, mediaMaster_, masterSlotId, &existing) != 0) {
    // The new track points to track 1 of the file mob.
    omfErr_t added = OmfMasterMobAddTrack(file, mediaMaster_, soundKind, masterSlotId, nullptr,
                                          fromHandle(trackMob), 1, nullptr);
    if (added != 0) return added;
  }
  omfMediaHdl_t opened = nullptr;
  // The medium is opened for one channel whatever channelCount says, with the sample size in bits:
  // 3 bytes give 24. Toolkit compression is off, so the samples go in as they are handed over.
  omfErr_t result = OmfMediaCreate(file, mediaMaster_, masterSlotId, fromHandle(trackMob),
                                   omfRational_t{rateNumerator, rateDenominator}, kToolkitCompressionDisable,
                                   int32_t(bytes * 8), 1, &opened);
  // After a failure media stays null, and the write and close calls that follow do nothing and
  // return 0.
  media = result == 0 ? opened : nullptr;
  return result;
}

int32_t FcpOmfExport::WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) {
  if (!media || !block || !block->bytes || count == 0) return 0;
  // The byte count is worked out in 64 bits, 1000 samples of 3 bytes being 3000, and then limited
  // to what the block holds, so no bytes beyond its end are passed on.
  uint64_t size = uint64_t(count) * uint64_t(bytesPerSample > 0 ? bytesPerSample : 0);
  if (size > block->size) size = block->size;
  const void* samples = block->bytes;
  // Samples of other sizes are passed on untouched, straight from the caller's block.
  if (bytesPerSample == 3) {
    // The samples come little-endian; 24-bit AIFC samples are handed over
    // as they are stored, big-endian.
    swapBuffer_.assign(block->bytes, block->bytes + size);
    // The swap works in place, so it has to run on the copy.
    SwapAudioBytes(24, count, swapBuffer_.data());
    samples = swapBuffer_.data();
  }
  return OmfMediaWriteSamples(media, count, samples, size);
}

int32_t FcpOmfExport::WriteMediaData(uintptr_t, uint32_t count, uintptr_t, FcpMediaBlock** block) {
  if (!media || !block || !*block || !(*block)->bytes) return 0;
  // The block goes over whole, with its own size and in the byte order it has; the 24-bit swap of
  // WriteAudioSamples is not applied here.
  return OmfMediaWriteSamples(media, count, (*block)->bytes, (*block)->size);
}

int32_t FcpOmfExport::CloseAudioMedia() {
  if (!media) return 0;
  omfErr_t result = OmfMediaClose(media);
  // Cleared whatever the close returned, so a second call is harmless and the next open does not
  // close the same medium again.
  media = nullptr;
  uintptr_t track = 0;
  // The id is tested for 0 because the subtraction below is unsigned and would wrap.
  if (LookupSlot(toHandle(mediaMaster_), mediaTrack_, &track) == 0 && track && mediaTrack_ > 0) {
    // Physical numbers start at 0 while track ids start at 1: track 3 gets number 2. The outcome
    // of this step does not change the result, which is that of the close.
    SetPhysicalTrackNumber(track, mediaTrack_ - 1);
  }
  // Forgotten with the medium, so that a later close cannot renumber a track of this master mob.
  mediaMaster_ = nullptr;
  mediaTrack_ = 0;
  return result;
}
