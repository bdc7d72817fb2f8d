// The AAF writer's media operations: audio and video essence embedded in the
// composition file, one medium at a time, and the format specifiers that
// describe the frames of each video codec family to the library.

#include <cstdio>
#include <cstring>

#include "aaf/src/AafUtils.h"
#include "model/FcpCompressionInfo.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "sdk/aaf/AAFConstants.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "writers/AafEssenceTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace {

// An IMX frame starts with 20 bytes that the essence does not keep; the rest
// is filled with zero bytes to the next whole 4096 bytes, and always by some.
constexpr size_t kImxHeaderBytes = 20;
// Granularity of the padded IMX frames. A body that is already a multiple still gains a whole
// block: 4096 bytes become 8192.
constexpr size_t kImxBlock = 4096;
// The first letter sits in the highest byte, giving 0x41567570, the same order in which fourCCText
// unpacks a code.
constexpr uint32_t kCodecAVup = uint32_t('A') << 24 | uint32_t('V') << 16 | uint32_t('u') << 8 | uint32_t('p');

// The text lives in one static buffer that the next call overwrites, so use it at once, and never
// two results in one log call.
const char* fourCCText(uint32_t code) {
  static char text[5];
  for (int i = 0; i < 4; ++i) text[i] = char(code >> (24 - 8 * i));
  text[4] = 0;
  return text;
}

// A case-sensitive search anywhere in the text: "50" is found wherever those two digits stand
// together. The geometry choices below depend on how project and compression names are spelled.
bool has(const CStr& text, const char* part) { return std::strstr(text.getString(), part) != nullptr; }

// What a family's specifiers are made of, worked out from the project, the
// compression and the medium's rate.
struct VideoGeometry {
  // While this is false, addSpecifiers leaves the compression specifier out altogether instead of
  // writing a zero label.
  bool hasLabel = false;
  aafUID_t label{};
  // Goes with the rectangles: wherever geometryOf sets 1, their heights are those of half the
  // picture.
  int32_t layout = 0;
  aafRect_t stored{}, sampled{}, display{};
  aafRational_t aspect{4, 3};
  int32_t frameSize = 0;
  int32_t lineMap[2] = {0, 0};
};

// Order of the fields is x, y, width, height; x is 0 for every family.
aafRect_t rect(int32_t y, int32_t width, int32_t height) { return {0, y, width, height}; }

void setLabel(VideoGeometry& g, const aafUID_t& label) {
  g.hasLabel = true;
  g.label = label;
}

// Starts from the compression's frame size and line map, then lets the family override them. A
// family without a case keeps empty rectangles, a 4:3 aspect and no label.
VideoGeometry geometryOf(AafVideoFamily family, const FcpProjectInfo& project, const FcpCompressionInfo& compression,
                         Rational rate, int32_t width, int32_t height) {
  VideoGeometry g;
  int fps = nominalFps(rate.numerator, rate.denominator);
  // Decides between the 25/50 and the other labels from the rate alone, without looking at the
  // project's name.
  bool pal = fps == 25 || fps == 50;
  bool tenBit = compression.bits == 10;
  g.frameSize = compression.frame;
  g.lineMap[0] = compression.lineMap[0];
  g.lineMap[1] = compression.lineMap[1];
  switch (family) {
    case AafVideoFamily::DvcProHd: {
      bool p720 = has(project.name, "720p");
      int32_t h = p720 ? height : height / 2;
      // The stored width is fixed by the format, while the sampled and displayed widths are the
      // project's. A 1920 by 1080 project is stored as 1280 by 540 and sampled as 1920 by 540.
      int32_t storedWidth = p720 ? 960 : 1280;
      setLabel(g, p720 ? (pal ? AafLabelDvcProHd720p50 : AafLabelDvcProHd720p60)
                       : (pal ? AafLabelDvcProHd1080i50 : AafLabelDvcProHd1080i60));
      g.layout = p720 ? 0 : 1;
      // Replaces the compression's own frame size. The pairs keep the data rate equal: 240000
      // bytes at 60 frames and 288000 at 50 are both 14,400,000 bytes per second.
      g.frameSize = p720 ? (pal ? 288000 : 240000) : (pal ? 576000 : 480000);
      g.stored = rect(0, storedWidth, h);
      g.sampled = g.display = rect(0, width, h);
      g.aspect = {16, 9};
      break;
    }
    case AafVideoFamily::DnxHd: {
      // Any field count other than 1 is treated as interlaced: a 1080-line picture is then
      // described by rectangles of 540 lines with layout 1.
      bool fields = project.fields != 1;
      int32_t h = fields ? height / 2 : height;
      setLabel(g, AafLabelDnxHd);
      g.layout = fields ? 1 : 0;
      g.stored = g.sampled = g.display = rect(0, width, h);
      g.aspect = {16, 9};
      break;
    }
    case AafVideoFamily::Uncompressed: {
      bool hd = has(project.name, "720p") || has(project.name, "1080p") || has(project.name, "1080i");
      // Lines stored above the visible picture; high definition has none.
      int32_t extra = 0;
      if (hd) {
        g.aspect = {16, 9};
        g.layout = has(project.name, "1080i") && (has(project.name, "50") || has(project.name, "59.94")) ? 3 : 0;
      } else {
        g.aspect = {4, 3};
        if (tenBit && has(project.name, "25p")) {
          g.layout = 0, extra = 16;
        } else if (tenBit && has(project.name, "25i")) {
          g.layout = 3, extra = 16;
        } else if (tenBit && has(project.name, "23.976p")) {
          g.layout = 0, extra = 10;
        } else {
          g.layout = 3, extra = 10;
        }
      }
      // Eight-bit material gets no label, so its compression specifier is skipped.
      if (tenBit) setLabel(g, hd ? AafLabelUncompressedHd10 : AafLabelUncompressedSd10);
      g.stored = g.sampled = rect(0, width, height + extra);
      g.display = rect(extra, width, height);
      break;
    }
    case AafVideoFamily::Dv: {
      int32_t h = height;
      // DV50 is told apart by the compression's name and described as whole frames. Other DV takes
      // its label from the user's setting and is described by half-height rectangles, 240 lines
      // for a height of 480.
      if (has(compression.name, "DV50")) {
        setLabel(g, pal ? AafLabelDv50Pal : AafLabelDv50Ntsc);
        g.layout = 0;
      } else {
        int type = getSettingDvCompressionType();
        setLabel(g, type == 1   ? (pal ? AafLabelDvBased25Pal : AafLabelDvBased25Ntsc)
                    : type == 2 ? (pal ? AafLabelIecDv625 : AafLabelIecDv525)
                                : AafLabelAvidDv);
        g.layout = 1;
        h = height / 2;
      }
      g.stored = g.sampled = g.display = rect(0, width, h);
      g.aspect = {4, 3};
      break;
    }
    case AafVideoFamily::Imx: {
      int32_t v = pal ? 16 : 13, half = height / 2;
      setLabel(g, pal ? AafLabelImx625 : AafLabelImx525);
      g.layout = 1;
      g.stored = rect(0, width, pal ? 304 : half + 13);
      g.sampled = rect(0, width, half + v);
      g.display = rect(v, width, half);
      g.aspect = {4, 3};
      break;
    }
    case AafVideoFamily::Jpeg: {
      int32_t v = fps == 25 ? 8 : 5, half = height / 2;
      setLabel(g, AafLabelAvidJpeg);
      g.layout = 1;
      g.stored = g.sampled = rect(0, width, half + v);
      g.display = rect(v, width, half);
      // A first line of 0 means the compression brings no line map, so a fixed pair stands in for
      // it.
      if (compression.lineMap[0] == 0) {
        g.lineMap[0] = 16;
        g.lineMap[1] = 278;
      }
      break;
    }
    default:
      break;
  }
  return g;
}

// Adds the family's specifiers to the format, in the family's order.
AAFRESULT addSpecifiers(IAAFEssenceFormat* format, const AafVideoFamilyRow& family, const VideoGeometry& g,
                        const FcpProjectInfo& project, const FcpCompressionInfo& compression) {
  bool tenBit = compression.bits == 10;
  for (int i = 0; i < family.rowCount; ++i) {
    const AafSpecRow& row = family.rows[i];
    if (row.tenBitOnly && !tenBit) continue;
    int32_t value = 0;
    // Points at value itself, so sources that are plain integers only need to assign it. The
    // larger sources redirect both the pointer and the size.
    const void* bytes = &value;
    aafInt32 size = row.size;
    switch (row.source) {
      case AafSpecSource::Constant: value = tenBit ? row.value10 : row.value8; break;
      case AafSpecSource::Compression:
        // This continues the loop over the rows, not just the switch: nothing is added for the
        // row.
        if (!g.hasLabel) continue;
        bytes = &g.label, size = sizeof g.label;
        break;
      case AafSpecSource::FrameLayout: value = g.layout; break;
      case AafSpecSource::StoredRect: bytes = &g.stored, size = sizeof g.stored; break;
      case AafSpecSource::SampledRect: bytes = &g.sampled, size = sizeof g.sampled; break;
      case AafSpecSource::DisplayRect: bytes = &g.display, size = sizeof g.display; break;
      case AafSpecSource::LineMap: bytes = g.lineMap, size = sizeof g.lineMap; break;
      case AafSpecSource::AspectRatio: bytes = &g.aspect, size = sizeof g.aspect; break;
      case AafSpecSource::FrameSize: value = g.frameSize; break;
      case AafSpecSource::ComponentWidth: value = compression.bits; break;
      case AafSpecSource::ResolutionId: value = compression.id; break;
      case AafSpecSource::RasterExtra: value = aafRasterExtraValue(project.name.getString(), compression.bits); break;
    }
    // The library reads exactly size bytes. For a two-byte specifier the integer is narrowed into
    // a variable of that size, so the result does not depend on which half of the 32-bit value
    // comes first.
    int16_t shortValue = int16_t(value);
    if (size == 2 && bytes == &value) bytes = &shortValue;
    AAFRESULT hr = format->AddFormatSpecifier(*row.specifier, size,
                                              reinterpret_cast<aafDataBuffer_t>(const_cast<void*>(bytes)));
    // The first refusal ends the work. The specifiers added so far stay in the format object, but
    // the callers then do not put that format into effect.
    if (hr != 0) return hr;
  }
  return 0;
}

// The project type and compression the video geometry comes from: the
// options' current ones (empty ones without options).
struct VideoSettings {
  // References, not copies: they are good only as long as the preferences' current objects, so
  // fetch the settings anew for each use.
  const FcpProjectInfo& project;
  const FcpCompressionInfo& compression;
};

VideoSettings videoSettings(FcpExportContext* context) {
  FcpPreferences* preferences = context ? context->preferences : nullptr;
  const FcpProjectInfo* project = preferences ? preferences->currentProjectInfo() : nullptr;
  const FcpCompressionInfo* compression = preferences ? preferences->currentCompressionInfo() : nullptr;
  return {project ? *project : FcpProjectInfo::sharedEmpty(),
          compression ? *compression : FcpCompressionInfo::sharedEmpty()};
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared by audio and video.

size_t FcpAafExport::ImxPaddedSize(size_t body) { return (body / kImxBlock + 1) * kImxBlock; }

// Both openers call this first, because there is a single essenceAccess for all media and a new
// one would overwrite it. Only the writing is completed here; the naming and linking done by the
// close methods do not take place.
void FcpAafExport::dropOpenMedium() {
  if (!essenceAccess) return;
  plog(log, "** AAF media of slot %u was not closed\n", masterSlotId);
  // What it holds keeps its true length.
  essenceAccess->CompleteWrite();
  essenceAccess->Release();
  essenceAccess = nullptr;
}

// Follows the master mob's slot to its source clip and takes the clip's source id, which is the
// file mob's, to find the essence data in the header. The earlier essence data is released only
// after that chain has succeeded.
int32_t FcpAafExport::LookupEssenceData() {
  AafPtr<IAAFMasterMob> master;
  AAFRESULT hr = AAF_QUERY(master, masterMob, IAAFMasterMob);
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = master->GetRepresentation(masterSlotId, 0, segment.out());
  AafPtr<IAAFSourceClip> clip;
  if (hr == 0) hr = AAF_QUERY(clip, segment.unknown(), IAAFSourceClip);
  aafSourceRef_t ref{};
  if (hr == 0) hr = clip->GetSourceReference(&ref);
  if (hr != 0) return hr;
  if (essenceData) {
    essenceData->Release();
    essenceData = nullptr;
  }
  return header ? header->LookupEssenceData(ref.sourceID, &essenceData) : AAFRESULT_NOT_OPEN;
}

int32_t FcpAafExport::writeEssence(uint32_t count, const uint8_t* bytes, size_t size, uint32_t* samples,
                                   uint32_t* written) {
  *samples = *written = 0;
  // Once a write has been refused, each later one returns the same code without reaching the
  // library, until an opener resets it. Callers must have checked essenceAccess beforehand.
  if (refusedWrite) return refusedWrite;
  AAFRESULT hr = essenceAccess->WriteSamples(count, aafUInt32(size), const_cast<uint8_t*>(bytes), samples, written);
  if (hr == 0) return 0;
  // What the medium holds stays as it is: a later write would leave a gap
  // in the middle of it.
  refusedWrite = hr;
  const char* why = AAFGetLastErrorText();
  plog(log, "** AAF write refused 0x%x (slot %u): %s\n", unsigned(hr), masterSlotId, why ? why : "");
  if (hr == AAFRESULT_FILE_SIZE_LIMIT)
    plog(log, "** a file of 512-byte sectors holds at most 2 GiB: turn the setting \"aaf4kblocksize\" on\n");
  reportUnexpectedError(hr, "embedded media");
  return hr;
}

// Finds the file descriptor behind the open master slot and marks its container as MXF. The
// descriptor is left in the argument so that FinishVideo can go on to change its codec.
int32_t FcpAafExport::mxfDescriptor(AafPtr<IAAFFileDescriptor>& file) {
  AafPtr<IAAFEssenceDescriptor> descriptor;
  AAFRESULT hr = GetEssenceDescriptor(masterMob, masterSlotId, descriptor.out());
  if (hr == 0) hr = AAF_QUERY(file, descriptor.unknown(), IAAFFileDescriptor);
  AafPtr<IAAFContainerDef> container;
  if (hr == 0) hr = dictionary->LookupContainerDef(AafContainerMxf, container.out());
  if (hr == 0) hr = file->SetContainerFormat(container.get());
  return hr;
}

// ---------------------------------------------------------------------------
// Audio.

int32_t FcpAafExport::OpenAudioMedia(uintptr_t master, uintptr_t, uintptr_t source, uint32_t slotId,
                                     uint32_t channelCount, int32_t editNumerator, int32_t editDenominator,
                                     int32_t sampleNumerator, int32_t sampleDenominator, uint32_t bytes) {
  return openAudioMedium(kAAFCodecWAVE, master, source, slotId, channelCount, {editNumerator, editDenominator},
                         {sampleNumerator, sampleDenominator}, bytes);
}

// Stores everything that the later write and close calls read, since those get no description of
// the medium. The sample count and the refusal start afresh; bytesWritten is not reset here.
int32_t FcpAafExport::openAudioMedium(const aafUID_t& codec, uintptr_t master, uintptr_t source, uint32_t slotId,
                                      uint32_t channelCount, Rational edit, Rational sample, uint32_t bytes) {
  dropOpenMedium();
  masterMob = fromHandle(master);
  masterSlotId = slotId;
  sourceMob = source;
  channels = channelCount;
  editRate = edit;
  sampleRate = sample;
  bytesPerSample = bytes;
  samplesWritten = 0;
  refusedWrite = 0;
  return CreateAudioEssence(codec);
}

int32_t FcpAafExport::CreateAudioEssence(const aafUID_t& codec) {
  // The library wants bits: 2 bytes per sample become 16, 3 become 24.
  uint32_t bits = bytesPerSample * 8;
  AafPtr<IAAFDataDef> sound;
  AAFRESULT hr = lookupDataDef(dictionary, "Sound", sound.out());
  plog(log, "   opening media %d (%d) [%d]\n", int(masterSlotId), int(channels), int(bits));
  AafPtr<IAAFMasterMob> master;
  if (hr == 0) hr = AAF_QUERY(master, masterMob, IAAFMasterMob);
  if (hr == 0)
    hr = master->CreateEssence(masterSlotId, sound.get(), codec, {editRate.numerator, editRate.denominator},
                               {sampleRate.numerator, sampleRate.denominator}, kAAFCompressionDisable, nullptr, containerFormat,
                               &essenceAccess);
  // Whether the essence exists is judged by this pointer, which the later calls test as well.
  if (!essenceAccess) return hr;
  essenceAccess->SetEssenceCodecFlavour(kAAFNilCodecFlavour);
  AafPtr<IAAFEssenceFormat> format;
  hr = essenceAccess->GetEmptyFileFormat(format.out());
  if (format) {
    aafInt32 sampleBits = aafInt32(bits), count = aafInt32(channels);
    // The size 4 matches the 32-bit variables; the library reads the numbers through the pointer.
    // None of it takes effect before PutFileFormat.
    format->AddFormatSpecifier(kAAFAudioSampleBits, 4, reinterpret_cast<aafDataBuffer_t>(&sampleBits));
    format->AddFormatSpecifier(kAAFNumChannels, 4, reinterpret_cast<aafDataBuffer_t>(&count));
    hr = essenceAccess->PutFileFormat(format.get());
  }
  LookupEssenceData();
  return hr;
}

int32_t FcpAafExport::WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) {
  // Writing without an open medium is logged but reported as success.
  if (!essenceAccess) {
    plog(log, "** AAF write (%s)\n", "no essence");
    return 0;
  }
  uint8_t* bytes = block ? block->bytes : nullptr;
  size_t size = block ? block->size : 0;
  // The swap is given the block's own buffer, not a copy, and must come before the write.
  if (IsBigEndianAudio()) SwapAudioBytes(int(bytesPerSample * 8), count, bytes);
  uint32_t samples = 0, written = 0;
  int32_t hr = writeEssence(count, bytes, size, &samples, &written);
  // Adds what the library reports as taken, which can be less than count after a failure.
  samplesWritten += samples;
  bytesWritten += written;
  plog(log, "   AAF write %d %d\n", int(samples), int(uint32_t(samplesWritten)));
  return hr;
}

int32_t FcpAafExport::CloseAudioMedia() {
  if (!essenceAccess) return 0;
  // Must run while essenceAccess is still held, as it completes the write through it.
  int32_t hr = FinishAudio();
  uintptr_t slot = 0;
  if (LookupSlot(toHandle(masterMob), masterSlotId, &slot) == 0) {
    // Audio tracks are numbered one below their slot: slot 3 gets physical track 2, while its name
    // here is "A3".
    SetPhysicalTrackNumber(slot, masterSlotId - 1);
    AafPtr<IAAFMobSlot> mobSlot;
    if (AAF_QUERY(mobSlot, fromHandle(slot), IAAFMobSlot) == 0) {
      char name[16];
      std::snprintf(name, sizeof name, "A%u", masterSlotId);
      mobSlot->SetName(AafWideText(name));
    }
    ReleaseObject(&slot);
  }
  essenceAccess->Release();
  essenceAccess = nullptr;
  return hr;
}

int32_t FcpAafExport::FinishAudio() {
  AAFRESULT hr = essenceAccess->CompleteWrite();
  // For MXF only the container format is set; the file mob is neither named nor linked to the
  // source mob.
  if (IsMxf()) {
    AafPtr<IAAFFileDescriptor> file;
    return mxfDescriptor(file);
  }
  AafPtr<IAAFSourceMob> fileMob;
  hr = FindMasterSlotSourceMob(masterMob, masterSlotId, fileMob.out());
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, fileMob.unknown(), IAAFMob);
  aafUInt32 nameSize = 0;
  if (hr == 0) hr = mob->GetNameBufLen(&nameSize);
  // Only a mob without a name gets this one; an existing name is kept.
  if (hr == 0 && nameSize == 0) hr = mob->SetName(AafWideText("Audio File"));
  AafPtr<IAAFMobSlot> slot;
  // The file mob's essence is looked up in its slot 1, whatever the slot of the master mob. The
  // name uses the master slot less one, so slot 3 yields "A2".
  if (hr == 0) hr = mob->LookupSlot(1, slot.out());
  if (hr == 0) {
    char name[16];
    std::snprintf(name, sizeof name, "A%u", masterSlotId - 1);
    hr = slot->SetName(AafWideText(name));
  }
  // Without a source mob the file mob stays the end of the chain (its slot's
  // reference is the nil one the essence was created with).
  if (hr != 0 || !sourceMob) return hr;
  AafPtr<IAAFSegment> segment;
  // The segment in the file mob's slot is the reference to be redirected. It gets the source mob's
  // id and the master's slot number, which completes the chain from master mob to file mob to
  // source mob; the source mob therefore needs a slot of that same number.
  if (hr == 0) hr = slot->GetSegment(segment.out());
  AafPtr<IAAFSourceReference> reference;
  if (hr == 0) hr = AAF_QUERY(reference, segment.unknown(), IAAFSourceReference);
  AafPtr<IAAFMob> source;
  if (hr == 0) hr = AAF_QUERY(source, fromHandle(sourceMob), IAAFMob);
  aafMobID_t sourceId{};
  if (hr == 0) hr = source->GetMobID(&sourceId);
  if (hr == 0) hr = reference->SetSourceID(sourceId);
  if (hr == 0) hr = reference->SetSourceMobSlotID(masterSlotId);
  return hr;
}

// ---------------------------------------------------------------------------
// Video.

int32_t FcpAafExport::OpenVideoMedia(uintptr_t master, uintptr_t, uintptr_t source, uint32_t slotId,
                                     int32_t rateNumerator, int32_t rateDenominator,
                                     const FcpVideoSourceDesc* description) {
  // Has to precede the assignments below: its log line still uses the slot number of the medium
  // that was left open.
  dropOpenMedium();
  masterSlotId = slotId;
  masterMob = fromHandle(master);
  sourceMob = source;
  samplesWritten = 0;
  refusedWrite = 0;
  editRate = {rateNumerator, rateDenominator};
  // Without a description the codec is 0, and the family lookup decides what becomes of it.
  videoCodec = description ? description->codec : 0;
  VideoSettings settings = videoSettings(context);
  int32_t width = settings.project.width, height = settings.project.height;
  videoFrameBytes = settings.compression.frame;

  int32_t hr;
  switch (aafVideoFamily(videoCodec)) {
    // This return and the next leave no medium open, so later writes only log and a close does
    // nothing.
    case AafVideoFamily::Refused: return AAFRESULT_FAIL;
    case AafVideoFamily::Unsupported:
      plog(log, "** open video '%s' %s\n", fourCCText(videoCodec), "unsupported");
      return -2005;
    case AafVideoFamily::Jpeg: hr = CreateJpegVideoEssence(editRate, width, height); break;
    default: hr = CreateVideoEssence(editRate, width, height); break;
  }
  if (essenceAccess) {
    // 512 bytes: 128 wide characters with the terminator.
    aafCharacter name[128] = {};
    AAFRESULT named = essenceAccess->GetCodecName(sizeof name, name);
    // Room for 128 characters at up to four UTF-8 bytes each.
    char text[4 * 128];
    wideToUtf8(text, int(sizeof text), name);
    plog(log, "   using codec flavor \"%s\" %x\n", text, unsigned(named));
  }
  return hr;
}

// Creates the essence for both video paths and leaves it in essenceAccess, which they test before
// going on. Compression is disabled, so the library takes the frames as they are handed over.
int32_t FcpAafExport::createPictureEssence(const aafUID_t& codec, Rational rate) {
  AafPtr<IAAFDataDef> picture;
  AAFRESULT hr = lookupDataDef(dictionary, "Picture", picture.out());
  plog(log, "   opening media %d\n", int(masterSlotId));
  AafPtr<IAAFMasterMob> master;
  if (hr == 0) hr = AAF_QUERY(master, masterMob, IAAFMasterMob);
  // The edit rate is the sample rate too: one sample per frame.
  if (hr == 0)
    hr = master->CreateEssence(masterSlotId, picture.get(), codec, {rate.numerator, rate.denominator},
                               {rate.numerator, rate.denominator}, kAAFCompressionDisable, nullptr, containerFormat,
                               &essenceAccess);
  return hr;
}

// Creates the essence, then fills an empty format with the family's specifiers and puts it into
// effect. A family without a row keeps the library's own format.
int32_t FcpAafExport::CreateVideoEssence(Rational rate, int32_t width, int32_t height) {
  AAFRESULT hr = createPictureEssence(kAAFCodecVideoEssence, rate);
  if (!essenceAccess) return hr;
  AafVideoFamily family = aafVideoFamily(videoCodec);
  const AafVideoFamilyRow* row = aafVideoFamilyRow(family);
  if (row) {
    AafPtr<IAAFEssenceFormat> format;
    hr = essenceAccess->GetEmptyFileFormat(format.out());
    if (format) {
      VideoSettings settings = videoSettings(context);
      const FcpCompressionInfo& compression = settings.compression;
      VideoGeometry g = geometryOf(family, settings.project, compression, rate, width, height);
      // The row says how many times this same line is logged; with 0 it is left out.
      for (int i = 0; i < row->settingsLines; ++i)
        plog(log, "   settings: '%s' %d %d %d [%d,%d]\n", compression.name.getString(), int(compression.id),
             int(compression.bits), int(compression.frame), int(compression.lineMap[0]),
             int(compression.lineMap[1]));
      hr = addSpecifiers(format.get(), *row, g, settings.project, compression);
      // Put only when every specifier was accepted, so a partly filled format never takes effect.
      if (hr == 0) hr = essenceAccess->PutFileFormat(format.get());
    }
  }
  LookupEssenceData();
  return hr;
}

// Uses the JPEG codec and, beyond the specifiers, has to reach the CDCI descriptor. The way there
// leads through essenceData to the file mob, which is why LookupEssenceData must succeed first.
int32_t FcpAafExport::CreateJpegVideoEssence(Rational rate, int32_t width, int32_t height) {
  AAFRESULT hr = createPictureEssence(kAAFCodecJPEG, rate);
  if (!essenceAccess) return hr;
  AafPtr<IAAFEssenceFormat> format;
  if (essenceAccess->GetEmptyFileFormat(format.out()) == 0 && format) {
    VideoSettings settings = videoSettings(context);
    VideoGeometry g = geometryOf(AafVideoFamily::Jpeg, settings.project, settings.compression, rate, width, height);
    hr = addSpecifiers(format.get(), *aafVideoFamilyRow(AafVideoFamily::Jpeg), g, settings.project,
                       settings.compression);
    if (hr == 0) hr = essenceAccess->PutFileFormat(format.get());
  }
  hr = LookupEssenceData();
  AafPtr<IAAFSourceMob> fileMob;
  if (hr == 0) hr = essenceData->GetFileMob(fileMob.out());
  AafPtr<IAAFEssenceDescriptor> descriptor;
  if (hr == 0) hr = fileMob->GetEssenceDescriptor(descriptor.out());
  AafPtr<IAAFCDCIDescriptor> cdci;
  if (hr == 0) hr = AAF_QUERY(cdci, descriptor.unknown(), IAAFCDCIDescriptor);
  // A vertical subsampling of 1 keeps colour samples on every line. It is set directly on the
  // descriptor after the format has been handled.
  if (hr == 0) hr = cdci->SetVerticalSubsampling(1);
  return hr;
}

int32_t FcpAafExport::WriteVideoSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) {
  if (!essenceAccess) {
    plog(log, "** AAF write (%s)\n", "no essence");
    return 0;
  }
  const uint8_t* bytes = block ? block->bytes : nullptr;
  size_t size = block ? block->size : 0;
  AafVideoFamily family = aafVideoFamily(videoCodec);
  if (family == AafVideoFamily::Imx) {
    // A frame without its header has nothing to write; its size would go
    // below zero.
    if (size < kImxHeaderBytes) {
      plog(log, "** AAF write: IMX frame of %d bytes, shorter than its %d-byte header\n", int(size),
           int(kImxHeaderBytes));
      return AAFRESULT_INVALID_ARG;
    }
    // The header is removed once per call, so an IMX block must hold a single frame. A block of
    // 200020 bytes leaves a body of 200000, padded with zeros to 49 * 4096 = 200704.
    size_t body = size - kImxHeaderBytes;
    frameBuffer.assign(ImxPaddedSize(body), 0);
    std::memcpy(frameBuffer.data(), bytes + kImxHeaderBytes, body);
    bytes = frameBuffer.data();
    size = frameBuffer.size();
  } else if (videoCodec == kCodecAVup && videoFrameBytes > 0 && size < size_t(videoFrameBytes)) {
    // 'AVup': a short frame is filled up to the compression's frame size
    // with zero bytes before it.
    frameBuffer.assign(size_t(videoFrameBytes), 0);
    // The data goes to the end of the buffer: 900 bytes for a frame size of 1000 are preceded by
    // 100 zeros. The test for size avoids copying from a null block.
    if (size) std::memcpy(frameBuffer.data() + (frameBuffer.size() - size), bytes, size);
    bytes = frameBuffer.data();
    size = frameBuffer.size();
  }
  uint32_t frames = 0, written = 0;
  int32_t hr = writeEssence(count, bytes, size, &frames, &written);
  // The frames the library took, not the ones asked for: the length and
  // the MXF writer's index come from this count.
  samplesWritten += frames;
  // Counted from the library's figure too, so IMX padding and 'AVup' filling are included.
  bytesWritten += written;
  plog(log, "%s AAF write %d[%d] %d (%x)\n", hr != 0 ? "**" : "  ", int(frames), int(written),
       int(uint32_t(samplesWritten)), unsigned(hr));
  return hr;
}

int32_t FcpAafExport::CloseVideoMedia() {
  // Makes a second close harmless in AAF. In MXF the pointer stays set after this close, and
  // dropOpenMedium would take the medium for an open one until the MXF writer has released it.
  if (!essenceAccess) return 0;
  // Completes the write and adjusts the descriptor while essenceAccess is still held.
  FinishVideo();
  uintptr_t slot = 0;
  int32_t hr = LookupSlot(toHandle(masterMob), masterSlotId, &slot);
  if (hr == 0) {
    // Video always gets physical track 1, unlike audio, whose number follows the slot.
    SetPhysicalTrackNumber(slot, 1);
    AafPtr<IAAFMobSlot> mobSlot;
    if (AAF_QUERY(mobSlot, fromHandle(slot), IAAFMobSlot) == 0) {
      char name[16];
      std::snprintf(name, sizeof name, "V%u", masterSlotId);
      mobSlot->SetName(AafWideText(name));
    }
    ReleaseObject(&slot);
  }
  // The MXF writer still needs them after this close, and lets them go in
  // its own.
  if (IsAaf()) {
    essenceAccess->Release();
    essenceAccess = nullptr;
    if (essenceData) {
      // Released together with the access object; LookupEssenceData fetches it anew for the next
      // medium.
      essenceData->Release();
      essenceData = nullptr;
    }
  }
  return hr;
}

int32_t FcpAafExport::FinishVideo() {
  AAFRESULT hr = essenceAccess->CompleteWrite();
  if (IsMxf()) {
    AafPtr<IAAFFileDescriptor> file;
    hr = mxfDescriptor(file);
    // MXF readers know the frames by the descriptor's compression; the codec
    // is the one without compression.
    AafPtr<IAAFCodecDef> codec;
    if (hr == 0) hr = file->GetCodecDef(codec.out());
    AafPtr<IAAFDefObject> codecObject;
    if (hr == 0) hr = AAF_QUERY(codecObject, codec.unknown(), IAAFDefObject);
    aafUID_t codecId{};
    if (hr == 0) hr = codecObject->GetAUID(&codecId);
    // Only the general video codec is replaced. A descriptor with another codec, such as JPEG,
    // keeps it.
    if (hr == 0 && codecId == kAAFCodecVideoEssence) {
      AafPtr<IAAFCodecDef> none;
      // The "None" codec is created when the dictionary does not have it yet, so the definition is
      // at hand either way before it is set.
      if (dictionary->LookupCodecDef(AafCodecNone, none.out()) != 0)
        hr = CreateCodecDef(AafCodecNone, none.out(), true, AafWideText("None"), AafWideText("None"));
      if (hr == 0) hr = file->SetCodecDef(none.get());
    }
  }
  // Comes after mxfDescriptor because the header's list of essence containers is gathered from the
  // descriptors, including the format just set.
  if (header2) hr = header2->UpdateEssenceContainers();
  return hr;
}
