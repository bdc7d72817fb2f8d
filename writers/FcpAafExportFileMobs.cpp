// The AAF writer: file mobs, their essence descriptors and locators, the
// codec definitions they need, and the sound summaries.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "platform/PathStyles.h"
#include "model/FcpCompressionInfo.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TarnMobID.h"
#include "writers/AafDefinitionTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"
#include "writers/MediaBytes.h"

namespace {

// The kCodec ids serve two steps: the descriptor builders register a missing codec definition
// under them, and CreateFileSourceMob later looks the same ids up again. An id changed in one
// place only would make that second lookup fail.
constexpr aafUID_t kCodecWave = {0x820f09b1, 0xeb9b, 0x11d2, {0x80, 0x9f, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
constexpr aafUID_t kCodecAifc = {0x4b1c1a45, 0x03f2, 0x11d4, {0x80, 0xfb, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
constexpr aafUID_t kCodecPcm = {0x90ac17c8, 0xe3e2, 0x4596, {0x9e, 0x9e, 0xa6, 0xdd, 0x1c, 0x70, 0xc8, 0x92}};
constexpr aafUID_t kCodecCdci = {0x4e84045e, 0x0f29, 0x11d4, {0xa3, 0x59, 0x00, 0x90, 0x27, 0xdf, 0xca, 0x6a}};

// A container id is only put on a descriptor when the dictionary knows it (see setContainer).
// kContainerMxf serves both PCM sound and MXF pictures, and kContainerExternal is the choice for
// picture container names other than AAF, OMF and MXF.
constexpr aafUID_t kContainerWave = {0x0d011301, 0x0101, 0x0100, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x06}};
constexpr aafUID_t kContainerAifc = {0x0d011301, 0x0104, 0x0100, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x06}};
constexpr aafUID_t kContainerMxf = {0x4b464141, 0x000d, 0x4d4f, {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0xff}};
constexpr aafUID_t kContainerAaf = {0x4313b571, 0xd8ba, 0x11d2, {0x80, 0x9b, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
constexpr aafUID_t kContainerOmf = {0x4b1c1a46, 0x03f2, 0x11d4, {0x80, 0xfb, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
constexpr aafUID_t kContainerExternal = {
    0x4313b572, 0xd8ba, 0x11d2, {0x80, 0x9b, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};

// These two properties are set through SetInt32Property, which takes the class, the name and this
// id together, because CreateCdciDescriptor has no typed setter for them.
constexpr aafUID_t kResolutionIdProperty = {
    0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
constexpr aafUID_t kFrameSampleSizeProperty = {
    0xce2aca50, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};

// Packs four characters with the first in the highest byte, so "AVdv" becomes 0x41566476. The
// casts to uint8_t keep a character above 0x7F from sign-extending into the other bytes. The
// string must hold at least four characters.
constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// The compression labels share their last eight bytes, so callers spell out only the leading three
// fields that tell them apart.
constexpr aafUID_t label(uint32_t d1, uint16_t d2, uint16_t d3) {
  return {d1, d2, d3, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
}

// AAF factory calls return objects through an IUnknown** argument. The cast is valid only when the
// interface id passed in the same call is that of T, since the pointer is stored without
// conversion.
template <class T>
IUnknown** outUnknown(AafPtr<T>& p) {
  return reinterpret_cast<IUnknown**>(p.out());
}

// Lets the picture code read fields without null checks: a missing project or compression turns
// into the shared empty object, whose reference stays valid after the call.
const FcpProjectInfo& projectOrEmpty(const FcpProjectInfo* p) { return p ? *p : FcpProjectInfo::sharedEmpty(); }
const FcpCompressionInfo& compressionOrEmpty(const FcpCompressionInfo* c) {
  return c ? *c : FcpCompressionInfo::sharedEmpty();
}

// The codec definition of id, created when the dictionary lacks it.
AAFRESULT codecDef(FcpAafExport* writer, IAAFDictionary* dictionary, const aafUID_t& id, bool picture,
                   const aafCharacter* name, const aafCharacter* description, AafPtr<IAAFCodecDef>& codec) {
  // The lookup comes first so that several file mobs share one definition instead of registering
  // the same id again. CreateCodecDef works on the writer's own dictionary, so the dictionary
  // passed here has to be that one.
  if (dictionary->LookupCodecDef(id, codec.out()) == 0) return 0;
  return writer->CreateCodecDef(id, codec.out(), picture, name, description);
}

// The container definition of id on the descriptor, when the dictionary has it.
AAFRESULT setContainer(IAAFDictionary* dictionary, IAAFFileDescriptor* descriptor, const aafUID_t& id) {
  AafPtr<IAAFContainerDef> container;
  // A container definition that can't be found is not an error: the descriptor simply keeps no
  // container format and the export goes on. Only a failing SetContainerFormat is reported.
  if (dictionary->LookupContainerDef(id, container.out()) != 0) return 0;
  return descriptor->SetContainerFormat(container.get());
}

}  // namespace

// ---------------------------------------------------------------------------
// Summaries.

bool FcpAafExport::WaveSummary(uint16_t channelCount, uint16_t bits, uint32_t rate, int64_t length,
                               uint8_t out[44]) {
  // Sample sizes round up to whole bytes, so 20 bits take 3 bytes. For 24-bit stereo at 48000 Hz,
  // b is 3, blockAlign is 6 and byteRate is 288000.
  uint32_t b = (uint32_t(bits) + 7) / 8;
  uint32_t blockAlign = channelCount * b;
  // The data size in 64 bits: a WAVE file holds at most 4 GiB of samples.
  uint64_t dataSize = uint64_t(b) * channelCount * uint64_t(length > 0 ? length : 0);
  uint64_t byteRate = uint64_t(rate) * blockAlign;
  // The header stores the data size and byte rate in 32 bits and the block alignment in 16. Larger
  // values would be cut off silently, so the method returns false before it writes to out, and the
  // caller must not use the buffer then.
  if (dataSize > 0xFFFFFFFFull || byteRate > 0xFFFFFFFFull || blockAlign > 0xFFFF) return false;
  std::memset(out, 0, 44);
  std::memcpy(out, "RIFF", 4);
  put32le(out + 4, 36);
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  // The fmt chunk has a 16-byte body and format tag 1, which is plain PCM. With the 12-byte RIFF
  // start and the 8-byte data chunk header this adds up to the 44 bytes of out; no samples follow,
  // as the summary describes the file only.
  put32le(out + 16, 16);
  put16le(out + 20, 1);
  put16le(out + 22, channelCount);
  put32le(out + 24, rate);
  put32le(out + 28, uint32_t(byteRate));
  put16le(out + 32, blockAlign);
  put16le(out + 34, bits);
  std::memcpy(out + 36, "data", 4);
  put32le(out + 40, uint32_t(dataSize));
  return true;
}

void FcpAafExport::AifcSummary(uint16_t channelCount, uint16_t bits, uint32_t rate, int64_t length,
                               uint8_t out[58]) {
  aifcSummary(channelCount, bits, rate, length, out);
}

// ---------------------------------------------------------------------------
// Locators.

DFile FcpAafExport::mediaFile(const char* path) {
  // An HFS path begins with its volume's name (or ":" when relative); the
  // media records of this build keep POSIX paths, which begin with "/".
  const char* text = path ? path : "";
  // Only the first character decides the path style. A null or empty path has no leading slash and
  // is therefore treated as HFS.
  return DFile(text, text[0] == '/' ? PathKindPosix : PathKindHfs);
}

// Rewrites a file URL in place into the form with the volume name as its first folder, and does
// nothing unless the Avid locator setting is on. mediaFile must be the file the URL was made from,
// because the volume name is taken from it.
void FcpAafExport::LocatorForm(DFile* mediaFile, CStr* url) {
  if (!getSettingAvidLocatorFormatEnable()) return;
  url->replace("/Volumes", "");
  url->replace("/localhost", "/");
  // The volume's name as the URL spells it (a name with blanks or other
  // reserved characters is percent-encoded there, and inserted so).
  CStr volume(percentEncodePath(mediaFile->volumeName()).c_str());
  if (!url->contains(volume.getString())) {
    int at = url->find("///");
    if (at >= 0) {
      CStr insert(volume);
      insert.append("/");
      url->insert(at + 3, insert.getString());
    }
  }
}

// Returns 0 even when there is no usable buffer, so the result alone doesn't prove that a URL was
// written.
int32_t FcpAafExport::FileUrlFromPath(const char* hfsPath, char* buffer, int32_t size) {
  if (!buffer || size < 1) return 0;
  DFile path = mediaFile(hfsPath);
  CStr url(path.convert(PathKindUrl));
  LocatorForm(&path, &url);
  // A URL longer than the buffer is cut to size - 1 characters and still terminated; the cut is
  // not reported.
  std::snprintf(buffer, size_t(size), "%s", url.getString());
  return 0;
}

int32_t FcpAafExport::FileUrlFromRecord(FcpFileInfo* record, char* buffer, int32_t size) {
  if (!record || !buffer) return AAFRESULT_INVALID_ARG;
  // Media on the media server is found by its mob ids. Media the host's XML
  // gives no file URL for (offline files known by their name only, generated
  // media, dummy media) has no place to name: its path is only a name, and a
  // URL made from it would point at a file of that name at the root of the
  // file system. Such file mobs go without a locator.
  if (getSettingEditShareEnable() || (record->flags & (FcpFileInfo::kOffline | FcpFileInfo::kGenerated))) {
    // An empty string with a success result is the agreed signal for "no locator":
    // CreateFileSourceMob then adds none to the descriptor.
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  return FileUrlFromPath(record->getPath(), buffer, size);
}

// Points an existing source mob at another media file by rewriting the path of the first locator
// on its essence descriptor. Further locators keep their old paths, and the URL gets the same form
// as in FileUrlFromPath.
int32_t FcpAafExport::SetMediaLocator(uintptr_t mob, const char* mediaPath) {
  if (!mob) return AAFRESULT_FAIL;
  AafPtr<IAAFSourceMob> source;
  AAFRESULT hr = AAF_QUERY(source, fromHandle(mob), IAAFSourceMob);
  AafPtr<IAAFEssenceDescriptor> descriptor;
  if (hr == 0) hr = source->GetEssenceDescriptor(descriptor.out());
  if (hr != 0) return hr;
  aafUInt32 count = 0;
  hr = descriptor->CountLocators(&count);
  // A descriptor without locators gives success with nothing changed; this method does not add
  // one. File mobs created with an empty locator text end up here.
  if (hr != 0 || count == 0) return hr;
  AafPtr<IEnumAAFLocators> locators;
  hr = descriptor->GetLocators(locators.out());
  AafPtr<IAAFLocator> first;
  if (hr == 0) hr = locators->NextOne(first.out());
  if (hr == 0) {
    DFile path = mediaFile(mediaPath);
    CStr url(path.convert(PathKindUrl));
    LocatorForm(&path, &url);
    hr = first->SetPath(AafWideText(url.getString()));
  }
  return hr;
}

// ---------------------------------------------------------------------------
// Codecs and descriptors.

int32_t FcpAafExport::CreateCodecDef(const aafUID_t& codecId, IAAFCodecDef** codecOut, bool picture,
                                     const aafCharacter* name, const aafCharacter* description) {
  // Cleared first, so a caller never reads a stale pointer after a failure. codecOut may be null
  // when the caller only wants the definition registered.
  if (codecOut) *codecOut = nullptr;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFCodecDef> codec;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_CodecDefinition, IID_IAAFCodecDef, outUnknown(codec));
  if (hr == 0) hr = codec->Initialize(codecId, name, description);
  AafPtr<IAAFClassDef> fileDescriptor;
  // The definition is filled completely before it is registered: it names the general file
  // descriptor class and one essence kind, picture or sound. A failing step skips all later ones,
  // so a half-filled definition never reaches the dictionary.
  if (hr == 0) hr = dictionary->LookupClassDef(kAAFClassID_FileDescriptor, fileDescriptor.out());
  if (hr == 0) hr = codec->SetFileDescriptorClass(fileDescriptor.get());
  AafPtr<IAAFDataDef> kind;
  if (hr == 0) hr = lookupDataDef(dictionary, picture ? "Picture" : "Sound", kind.out());
  if (hr == 0) hr = codec->AddEssenceKind(kind.get());
  if (hr == 0) hr = dictionary->RegisterCodecDef(codec.get());
  // detach hands the reference to the caller. Without codecOut the local pointer keeps it and the
  // dictionary holds the registered definition.
  if (hr == 0 && codecOut) *codecOut = codec.detach();
  return hr;
}

int32_t FcpAafExport::CreateWaveDescriptor(uint16_t channelCount, uint16_t bits, uint32_t rate, double length,
                                           Rational, uintptr_t* out) {
  // The sound descriptor builders share this contract: *out is 0 unless the whole descriptor was
  // built, so a caller can pass the handle on for release after a failure too.
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  uint8_t summary[44];
  // The summary is built before any AAF object exists, so a format that doesn't fit the header
  // costs only a log line and an error. The cast drops any fraction of a sample from length.
  if (!WaveSummary(channelCount, bits, rate, int64_t(length), summary)) {
    plog(log, "** WAVE summary: %d channels of %d bits for %.0f samples exceed the format\n", channelCount, bits,
         length);
    return AAFRESULT_ILLEGAL_VALUE;
  }
  AafPtr<IAAFWAVEDescriptor> wave;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_WAVEDescriptor, IID_IAAFWAVEDescriptor, outUnknown(wave));
  if (hr == 0) hr = wave->Initialize();
  AafPtr<IAAFFileDescriptor> fileDescriptor;
  if (hr == 0) hr = AAF_QUERY(fileDescriptor, wave.unknown(), IAAFFileDescriptor);
  if (hr == 0) hr = setContainer(dictionary, fileDescriptor.get(), kContainerWave);
  AafPtr<IAAFCodecDef> codec;
  if (hr == 0) hr = codecDef(this, dictionary, kCodecWave, false, L"WAVE", L"WAVE Codec", codec);
  if (hr == 0) hr = fileDescriptor->SetCodecDef(codec.get());
  if (hr == 0) hr = wave->SetSummary(sizeof summary, summary);
  // Length is counted in units of the sample rate set next, here audio samples. The unnamed
  // Rational parameter, the edit rate, therefore plays no part: 192000 at 48000/1 means four
  // seconds.
  if (hr == 0) hr = fileDescriptor->SetLength(aafLength_t(length));
  if (hr == 0) hr = fileDescriptor->SetSampleRate({int32_t(rate), 1});
  if (hr != 0) return hr;
  *out = toHandle(wave.unknown());
  // The handle in *out now owns the reference. Without detach the local pointer would release the
  // descriptor on return and leave the caller a dead handle.
  wave.detach();
  return 0;
}

// Follows the same steps as CreateWaveDescriptor with a 58-byte summary, but AifcSummary returns
// no result, so there is no format limit to check here.
int32_t FcpAafExport::CreateAifcDescriptor(uint16_t channelCount, uint16_t bits, uint32_t rate, double length,
                                           Rational, uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  uint8_t summary[58];
  AifcSummary(channelCount, bits, rate, int64_t(length), summary);
  AafPtr<IAAFAIFCDescriptor> aifc;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_AIFCDescriptor, IID_IAAFAIFCDescriptor, outUnknown(aifc));
  if (hr == 0) hr = aifc->Initialize();
  AafPtr<IAAFFileDescriptor> fileDescriptor;
  if (hr == 0) hr = AAF_QUERY(fileDescriptor, aifc.unknown(), IAAFFileDescriptor);
  if (hr == 0) hr = setContainer(dictionary, fileDescriptor.get(), kContainerAifc);
  AafPtr<IAAFCodecDef> codec;
  if (hr == 0) hr = codecDef(this, dictionary, kCodecAifc, false, L"AIFC", L"AIFC Codec", codec);
  if (hr == 0) hr = fileDescriptor->SetCodecDef(codec.get());
  if (hr == 0) hr = fileDescriptor->SetLength(aafLength_t(length));
  if (hr == 0) hr = fileDescriptor->SetSampleRate({int32_t(rate), 1});
  if (hr == 0) hr = aifc->SetSummary(sizeof summary, summary);
  if (hr != 0) return hr;
  *out = toHandle(aifc.unknown());
  aifc.detach();
  return 0;
}

// Unlike the WAVE and AIFC builders this one has no summary block to store; the format goes into
// typed properties on three interfaces of the same object: file, sound and PCM descriptor.
int32_t FcpAafExport::CreatePcmDescriptor(uint16_t channelCount, uint16_t bits, uint32_t rate, double length,
                                          Rational, uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFClassDef> pcmClass;
  AAFRESULT hr = dictionary->LookupClassDef(kAAFClassID_PCMDescriptor, pcmClass.out());
  AafPtr<IAAFPCMDescriptor> pcm;
  if (hr == 0) hr = pcmClass->CreateInstance(IID_IAAFPCMDescriptor, outUnknown(pcm));
  if (hr == 0) hr = pcm->Initialize();
  AafPtr<IAAFFileDescriptor> fileDescriptor;
  if (hr == 0) hr = AAF_QUERY(fileDescriptor, pcm.unknown(), IAAFFileDescriptor);
  if (hr == 0) hr = setContainer(dictionary, fileDescriptor.get(), kContainerMxf);
  AafPtr<IAAFCodecDef> codec;
  if (hr == 0) hr = codecDef(this, dictionary, kCodecPcm, false, L"PCM", L"PCM Codec", codec);
  if (hr == 0) hr = fileDescriptor->SetCodecDef(codec.get());
  if (hr == 0) hr = fileDescriptor->SetLength(aafLength_t(length));
  if (hr == 0) hr = fileDescriptor->SetSampleRate({int32_t(rate), 1});
  AafPtr<IAAFSoundDescriptor> sound;
  if (hr == 0) hr = AAF_QUERY(sound, pcm.unknown(), IAAFSoundDescriptor);
  if (hr == 0) hr = sound->SetQuantizationBits(bits);
  if (hr == 0) hr = sound->SetAudioSamplingRate({int32_t(rate), 1});
  if (hr == 0) hr = sound->SetChannelCount(channelCount);
  // One block holds a sample of every channel.
  uint32_t blockAlign = uint32_t(channelCount) * ((uint32_t(bits) + 7) / 8);
  // The average is in bytes per second, not bits: 48000 Hz, 2 channels and 24 bits give a block of
  // 6 bytes and 288000.
  if (hr == 0) hr = pcm->SetAverageBPS(rate * blockAlign);
  if (hr == 0) hr = pcm->SetBlockAlign(blockAlign);
  if (hr != 0) return hr;
  *out = toHandle(pcm.unknown());
  pcm.detach();
  return 0;
}

// Derives the stored raster from the project size and the codec. Layout 0 means full frames;
// layout 1 means separate fields, where the height is that of one field, so a 1080-line interlaced
// project gives 540. Height and layout must change together. Each output pointer may be null.
void FcpAafExport::GetPictureRaster(const FcpProjectInfo* projectInfo, const FcpCompressionInfo* compressionInfo,
                                    int32_t* storedHeight, int32_t* storedWidth, int32_t* frameLayout,
                                    aafRational_t* aspectRatio) {
  const FcpProjectInfo& project = projectOrEmpty(projectInfo);
  const FcpCompressionInfo& compression = compressionOrEmpty(compressionInfo);
  int32_t height = project.height, width = project.width, layout = 0;
  aafRational_t aspect = {4, 3};
  uint32_t codec = compression.codec;
  if (codec == fourCC("AVdv")) {
    // "DV25P" also contains "DV25", so the second test is needed to keep the progressive names at
    // full height.
    if (compression.name.contains("DV25") && !compression.name.contains("DV25P")) {
      height /= 2;
      layout = 1;
    }
  } else if (codec == fourCC("AVd1")) {
    aspect = {16, 9};
  } else if (codec == fourCC("AVdn")) {
    aspect = {16, 9};
    if (project.name.contains("1080i")) {
      height /= 2;
      layout = 1;
    }
  } else if (codec == fourCC("AVmp")) {
    height /= 2;
    layout = 1;
  }
  if (storedHeight) *storedHeight = height;
  if (storedWidth) *storedWidth = width;
  if (frameLayout) *frameLayout = layout;
  if (aspectRatio) *aspectRatio = aspect;
}

// Maps codec, compression name and project format to a compression label. An unknown combination
// returns an error and leaves *out untouched; CreateCdciDescriptor takes that as "set no label"
// and carries on.
int32_t FcpAafExport::GetCompressionLabel(const FcpProjectInfo* projectInfo,
                                          const FcpCompressionInfo* compressionInfo, aafUID_t* out) {
  const FcpProjectInfo& project = projectOrEmpty(projectInfo);
  const FcpCompressionInfo& compression = compressionOrEmpty(compressionInfo);
  bool h576 = project.height == 576;
  uint32_t codec = compression.codec;
  aafUID_t found{};
  if (codec == fourCC("AVdv")) {
    // The longer name must be tested first: "DV25P" would also match the "DV25" branch and get the
    // wrong label. A height other than 576, including that of an empty project, takes the second
    // label of each pair.
    if (compression.name.contains("DV25P")) {
      found = h576 ? label(0x04010202, 0x0202, 0x0200) : label(0x04010202, 0x0202, 0x0100);
    } else if (compression.name.contains("DV25")) {
      found = h576 ? label(0x04010202, 0x0201, 0x0200) : label(0x04010202, 0x0201, 0x0100);
    } else if (compression.name.contains("DV50P")) {
      found = h576 ? label(0x04010202, 0x0202, 0x0400) : label(0x04010202, 0x0202, 0x0300);
    } else {
      return AAFRESULT(0x801201F4u);
    }
  } else if (codec == fourCC("AVd1")) {
    // The cast drops the fraction, so 50 picks the first label while 59.94 becomes 59 and picks
    // the second.
    found = int(project.editRate) == 50 ? label(0x04010202, 0x0202, 0x0800) : label(0x04010202, 0x0202, 0x0700);
  } else if (codec == fourCC("AVdn")) {
    found = label(0x0e040201, 0x0204, 0x0100);
  } else if (codec == fourCC("AVmp")) {
    found = h576 ? label(0x04010202, 0x0102, 0x0105) : label(0x04010202, 0x0102, 0x0106);
  } else {
    return AAFRESULT(0x801201F4u);
  }
  if (out) *out = found;
  return 0;
}

// Builds the picture descriptor, using GetPictureRaster and GetCompressionLabel for its image
// properties. It sets no sample rate; CreateFileSourceMob adds that for pictures. The FcpFileInfo
// argument is not used.
int32_t FcpAafExport::CreateCdciDescriptor(const char* containerName, const FcpProjectInfo* projectInfo,
                                           const FcpCompressionInfo* compressionInfo, int64_t length, FcpFileInfo*,
                                           uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  const FcpProjectInfo& project = projectOrEmpty(projectInfo);
  const FcpCompressionInfo& compression = compressionOrEmpty(compressionInfo);
  AafPtr<IAAFClassDef> cdciClass;
  AAFRESULT hr = dictionary->LookupClassDef(kAAFClassID_CDCIDescriptor, cdciClass.out());
  AafPtr<IAAFCDCIDescriptor> cdci;
  if (hr == 0) hr = cdciClass->CreateInstance(IID_IAAFCDCIDescriptor, outUnknown(cdci));
  if (hr == 0) hr = cdci->Initialize();
  AafPtr<IAAFFileDescriptor> fileDescriptor;
  if (hr == 0) hr = AAF_QUERY(fileDescriptor, cdci.unknown(), IAAFFileDescriptor);
  if (hr == 0) hr = fileDescriptor->SetLength(length);
  CStr container(containerName ? containerName : "");
  const aafUID_t& containerId = container == "AAF"   ? kContainerAaf
                                : container == "OMF" ? kContainerOmf
                                : container == "MXF" ? kContainerMxf
                                                     : kContainerExternal;
  if (hr == 0) hr = setContainer(dictionary, fileDescriptor.get(), containerId);
  AafPtr<IAAFCodecDef> codec;
  if (hr == 0) hr = codecDef(this, dictionary, kCodecCdci, true, L"CDCI", L"CDCI Codec", codec);
  if (hr == 0) hr = fileDescriptor->SetCodecDef(codec.get());
  if (hr != 0) return hr;

  AafPtr<IAAFDigitalImageDescriptor> image;
  // The image properties are filled only if the object offers this interface; if it doesn't, the
  // method still goes on to the reference levels. Once inside the block, a failing setter ends the
  // method.
  if (AAF_QUERY(image, cdci.unknown(), IAAFDigitalImageDescriptor) == 0) {
    int32_t height = 0, width = 0, layout = 0;
    aafRational_t aspect{};
    GetPictureRaster(&project, &compression, &height, &width, &layout, &aspect);
    // Stored, sampled and displayed views get the same size with no offset, so no part of the
    // raster is marked as cropped.
    hr = image->SetStoredView(aafUInt32(height), aafUInt32(width));
    if (hr == 0) hr = image->SetSampledView(aafUInt32(height), aafUInt32(width), 0, 0);
    if (hr == 0) hr = image->SetDisplayView(aafUInt32(height), aafUInt32(width), 0, 0);
    if (hr == 0) hr = image->SetFrameLayout(layout);
    if (hr == 0) hr = image->SetImageAspectRatio(aspect);
    aafUID_t compressionLabel{};
    if (hr == 0 && GetCompressionLabel(&project, &compression, &compressionLabel) == 0)
      hr = image->SetCompression(compressionLabel);
    // 1:1 compression in a 720p, 1080p or 1080i project gets no ResolutionID, even when the
    // compression has an id of 1 or more.
    bool hdOneToOne = compression.name.contains("1:1") &&
                      (project.name.contains("720p") || project.name.contains("1080p") ||
                       project.name.contains("1080i"));
    if (hr == 0 && compression.id >= 1 && !hdOneToOne)
      hr = SetInt32Property(image.unknown(), kAAFClassID_DigitalImageDescriptor, L"ResolutionID",
                            kResolutionIdProperty, compression.id);
    // The line map is skipped only when both entries are below 1. A pair such as 23 and 0 is still
    // written with both its values.
    if (hr == 0 && !(compression.lineMap[0] < 1 && compression.lineMap[1] < 1)) {
      aafInt32 lineMap[2] = {compression.lineMap[0], compression.lineMap[1]};
      hr = image->SetVideoLineMap(2, lineMap);
    }
    if (hr == 0 && compression.bits != 0) hr = cdci->SetComponentWidth(compression.bits);
    if (hr == 0 && compression.frame != 0)
      hr = SetInt32Property(image.unknown(), kAAFClassID_DigitalImageDescriptor, L"FrameSampleSize",
                            kFrameSampleSizeProperty, compression.frame);
    if (hr != 0) return hr;
  }
  hr = cdci->SetBlackReferenceLevel(16);
  if (hr == 0) hr = cdci->SetWhiteReferenceLevel(235);
  // 225 values (16 to 240) of the colour-difference signal.
  if (hr == 0) hr = cdci->SetColorRange(225);
  if (hr != 0) return hr;
  *out = toHandle(cdci.unknown());
  cdci.detach();
  return 0;
}

// ---------------------------------------------------------------------------
// File mobs.

int32_t FcpAafExport::CreateFileSourceMob(IAAFFile* aafFile, const char* name, const char* locatorText,
                                          const char* containerName, Rational rate, IUnknown* descriptor,
                                          uintptr_t* out) {
  if (out) *out = 0;
  // An empty locator text is valid and means no locator, but a null one is refused like the other
  // missing arguments.
  if (!aafFile || !name || !locatorText || !containerName || !descriptor || !out) return AAFRESULT(0x801201F4u);
  CStr container(containerName);
  bool picture = false;
  const aafUID_t* codecId = &kCodecCdci;
  if (container == "AIFC") {
    codecId = &kCodecAifc;
  } else if (container == "WAVE") {
    codecId = &kCodecWave;
  } else if (container == "PCM") {
    codecId = &kCodecPcm;
  } else {
    picture = true;
  }
  AafWideText wideName(name);
  AafWideText wideLocator(locatorText);
  AafPtr<IAAFDictionary> dict;
  AAFRESULT hr = aafFile->GetDictionary(dict.out());
  AafPtr<IAAFHeader> head;
  if (hr == 0) hr = aafFile->GetHeader(head.out());
  AafPtr<IAAFSourceMob> source;
  if (hr == 0) hr = dict->CreateInstance(kAAFClassID_SourceMob, IID_IAAFSourceMob, outUnknown(source));
  AafPtr<IAAFCodecDef> codec;
  // Only a lookup: the definition must already be in this file's dictionary. In CreateFileMob the
  // descriptor builder has run before and registered it.
  if (hr == 0) hr = dict->LookupCodecDef(*codecId, codec.out());
  if (hr == 0) hr = source->Initialize();
  AafPtr<IAAFFileDescriptor> fileDescriptor;
  if (hr == 0) {
    if (AAF_QUERY(fileDescriptor, descriptor, IAAFFileDescriptor) == 0) {
      // Pictures count length in frames, so they take the edit rate here. Sound descriptors
      // already carry their audio rate, and overwriting it would change the meaning of their
      // length.
      if (picture) hr = fileDescriptor->SetSampleRate({rate.numerator, rate.denominator});
      if (hr == 0) hr = fileDescriptor->SetCodecDef(codec.get());
    } else {
      // An import descriptor is accepted as well, but gets neither sample rate nor codec. A
      // descriptor with neither interface fails here.
      AafPtr<IAAFImportDescriptor> import;
      hr = AAF_QUERY(import, descriptor, IAAFImportDescriptor);
    }
  }
  AafPtr<IAAFEssenceDescriptor> essence;
  if (hr == 0) hr = AAF_QUERY(essence, descriptor, IAAFEssenceDescriptor);
  if (hr == 0 && locatorText[0]) {
    AafPtr<IAAFLocator> locator;
    hr = dict->CreateInstance(kAAFClassID_NetworkLocator, IID_IAAFLocator, outUnknown(locator));
    if (hr == 0) hr = locator->SetPath(wideLocator);
    if (hr == 0) hr = essence->AppendLocator(locator.get());
  }
  if (hr == 0) hr = source->SetEssenceDescriptor(essence.get());
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, source.unknown(), IAAFMob);
  if (hr == 0) hr = mob->SetName(wideName);
  if (hr == 0) hr = SetInt32Extension(dict.get(), mob.unknown(), "AppCode", 0);
  // The mob joins the file last, so an error in any earlier step leaves no incomplete mob in the
  // header.
  if (hr == 0) hr = head->AddMob(mob.get());
  if (hr != 0) return hr;
  *out = toHandle(source.unknown());
  source.detach();
  return 0;
}

// Makes the complete file mob for one media record: locator text first, then the descriptor for
// sound (dataKind 2) or picture (dataKind 1), then the source mob, and at last an optional forced
// mob id. Other kinds fail before anything is created.
int32_t FcpAafExport::CreateFileMob(uint32_t dataKind, const char* containerName, Rational rate,
                                    FcpFileInfo* record, const char* mobIdText, uintptr_t* out) {
  if (out) *out = 0;
  if (!record || !out) return AAFRESULT_INVALID_ARG;
  // Filled to its end only as far as the URL reaches (every path below
  // ends it, or leaves it empty).
  char locator[kLocatorBufferSize];
  locator[0] = '\0';
  AAFRESULT hr = FileUrlFromRecord(record, locator, kLocatorBufferSize);
  if (hr != 0) return hr;
  const char* container = containerName ? containerName : "";
  uintptr_t descriptor = 0;
  const char* mobName = nullptr;
  if (dataKind == 2) {
    int32_t bits = record->getSampleSize();
    uint32_t sampleRateHz = uint32_t(record->getSampleRate());
    int32_t channelCount = record->audioChannels;
    double length = std::trunc(record->getSampleCount());
    FcpExportContext* ctx = context;
    // The first matching case wins. When audio is created by the export, the new files follow the
    // context's format and not the record's, with one channel each. The 32 to 16 bit change
    // applies only if neither earlier case holds.
    if ((options & OptAudioCreate) && ctx) {
      bits = ctx->sampleSize;
      sampleRateHz = ctx->sampleRate.denominator ? uint32_t(ctx->sampleRate.numerator / ctx->sampleRate.denominator) : 0;
      // The length comes from the edit duration and is rounded up so the last frame is covered:
      // one frame at 30000/1001 is 1601.6 samples at 48000 Hz and becomes 1602. A zero rate
      // denominator gives rate 0 and so length 0.
      length = std::ceil(framesToSeconds(record->getDuration(-1), rate.numerator, rate.denominator) * sampleRateHz);
      channelCount = 1;
    } else if (getSettingEditShareEnable()) {
      channelCount = 1;
    } else if (getSettingIgnoreReelNameEnable() && bits == 32) {
      plog(log, "** sample size jammed to %d\n", 16);
      bits = 16;
    }
    CStr name(container);
    if (name == "WAVE") {
      hr = CreateWaveDescriptor(uint16_t(channelCount), uint16_t(bits), sampleRateHz, length, rate, &descriptor);
    } else if (name == "PCM") {
      hr = CreatePcmDescriptor(uint16_t(channelCount), uint16_t(bits), sampleRateHz, length, rate, &descriptor);
    } else {
      hr = CreateAifcDescriptor(uint16_t(channelCount), uint16_t(bits), sampleRateHz, length, rate, &descriptor);
    }
    mobName = "Audio File";
  } else if (dataKind == 1) {
    // Context, preferences and both infos may each be missing; CreateCdciDescriptor then works
    // with the shared empty objects.
    FcpPreferences* prefs = context ? context->preferences : nullptr;
    const FcpProjectInfo* project = prefs ? prefs->projectInfo(0) : nullptr;
    const FcpCompressionInfo* compression = prefs ? prefs->compressionInfo(0) : nullptr;
    int64_t length = int64_t(record->getDuration(-1));
    hr = CreateCdciDescriptor(container, project, compression, length, record, &descriptor);
    mobName = "Video File";
  } else {
    return AAFRESULT_FAIL;
  }
  // AAF error codes are negative, so this passes any success code from the descriptor builders.
  if (hr >= 0) {
    plog(log, "   FileMob %s '%s' locator:'%s'\n", container, mobName, locator);
    hr = CreateFileSourceMob(file, mobName, locator, container, rate, fromHandle(descriptor), out);
    TarnMobID forced;
    // The id is replaced only after the mob exists and *out is valid. Text that ParseMobId rejects
    // is ignored, and the mob keeps the id it already had.
    if (hr == 0 && mobIdText && *mobIdText && ParseMobId(mobIdText, &forced)) {
      plog(log, "   FileMob '%s' (%d) force id %s\n", mobName, dataKind == 1 ? 2 : 3, mobIdText);
      hr = SetMobID(*out, nullptr, &forced);
    }
  }
  // Runs after success and failure alike. The essence descriptor attached to the mob is held by
  // the mob itself, so only this method's reference goes; after a failed builder the handle is
  // still 0.
  ReleaseObject(&descriptor);
  return hr;
}
