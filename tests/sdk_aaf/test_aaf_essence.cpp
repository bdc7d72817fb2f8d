// Embedded essence: what CreateEssence builds, the writes and their limits,
// the lengths CompleteWrite gives, and the way back from a master slot to
// the essence data (the writers' lookup).

#include "AafTestSupport.h"

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace aaftest;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A frame of n bytes whose content tells its number and offset apart.
std::vector<uint8_t> frameBytes(int frame, size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(frame * 37 + i * 11 + (i >> 8));
  return b;
}

// The process's limit of one resource, lowered for the life of the object.
class ResourceLimit {
 public:
  ResourceLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok = setrlimit(resource_, &lowered) == 0;
  }
  ~ResourceLimit() { setrlimit(resource_, &saved_); }
  bool ok = false;

 private:
  int resource_;
  rlimit saved_{};
};

class AafEssence : public ::testing::Test {
 protected:
  TempHome home;
  Deterministic deterministic;
  NewFile f{home.file("essence.aaf")};

  IAAFSmartPointer<IAAFMasterMob> masterMob() { return newMasterMob(f); }
};

TEST_F(AafEssence, SoundFromTheMasterSlotToTheEssenceData) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  auto sound = f.dataDef(kAAFDataDef_Sound);
  IAAFSmartPointer<IAAFEssenceAccess> access;
  ASSERT_EQ(master->CreateEssence(3, sound, kAAFCodecWAVE, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            0);
  aafCharacter name[128] = {};
  ASSERT_EQ(access->GetCodecName(sizeof name, name), 0);
  EXPECT_EQ(std::wstring(name), L"WAVE Codec");
  ASSERT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 24}, {kAAFNumChannels, 1}})), 0);
  aafLength_t largest = 0;
  ASSERT_EQ(access->GetLargestSampleSize(sound, &largest), 0);
  EXPECT_EQ(largest, 3);

  // 96000 samples of 3 bytes in blocks; a block shorter than its samples is refused.
  std::vector<uint8_t> block(3 * 48000, 0x5A);
  aafUInt32 samples = 0, bytes = 0;
  EXPECT_EQ(access->WriteSamples(48001, aafUInt32(block.size()), block.data(), &samples, &bytes),
            AAFRESULT_SMALLBUF);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(access->WriteSamples(48000, aafUInt32(block.size()), block.data(), &samples, &bytes), 0);
    EXPECT_EQ(samples, 48000u);
    EXPECT_EQ(bytes, block.size());
  }
  // The header is written with the first samples: its format is fixed now.
  EXPECT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 16}})),
            AAFRESULT_ESSENCE_NOT_WRITEABLE);
  aafLength_t count = 0;
  ASSERT_EQ(access->CountSamples(sound, &count), 0);
  EXPECT_EQ(count, 96000);
  ASSERT_EQ(access->CompleteWrite(), 0);
  EXPECT_EQ(access->WriteSamples(1, 3, block.data(), &samples, &bytes), AAFRESULT_ESSENCE_NOT_WRITEABLE);

  // The writers' way from the master slot to the essence data.
  IAAFSmartPointer<IAAFSegment> segment;
  ASSERT_EQ(master->GetRepresentation(3, 0, &segment), 0);
  EXPECT_EQ(uint32_t(master->GetRepresentation(3, 1, &segment)), uint32_t(AAFRESULT_BADINDEX));
  ASSERT_EQ(master->GetRepresentation(3, 0, &segment), 0);
  EXPECT_EQ(uint32_t(master->GetRepresentation(9, 0, &segment)), 0x80120102u);
  ASSERT_EQ(master->GetRepresentation(3, 0, &segment), 0);
  auto clip = as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip);
  aafSourceRef_t ref{};
  ASSERT_EQ(clip->GetSourceReference(&ref), 0);
  EXPECT_EQ(ref.sourceSlotID, 1u);
  aafLength_t length = 0;
  ASSERT_EQ(as<IAAFComponent>(segment.get(), IID_IAAFComponent)->GetLength(&length), 0);
  EXPECT_EQ(length, 50);  // 96000 samples at 48 kHz are 50 frames at 25
  IAAFSmartPointer<IAAFEssenceData> data;
  ASSERT_EQ(f.header->LookupEssenceData(ref.sourceID, &data), 0);
  aafLength_t size = 0;
  ASSERT_EQ(data->GetSize(&size), 0);
  EXPECT_EQ(size, 44 + 3 * 96000);
  aafPosition_t position = 0;
  ASSERT_EQ(data->GetPosition(&position), 0);
  EXPECT_EQ(position, size);
  ASSERT_EQ(data->SetPosition(0), 0);
  uint8_t header[44];
  aafUInt32 read = 0;
  ASSERT_EQ(data->Read(44, header, &read), 0);
  EXPECT_EQ(std::memcmp(header, "RIFF", 4), 0);
  EXPECT_EQ(header[4] | header[5] << 8 | header[6] << 16, 36 + 3 * 96000);
  EXPECT_EQ(header[22], 1);  // channels
  EXPECT_EQ(header[34], 24);  // bits
  EXPECT_EQ(header[40] | header[41] << 8 | header[42] << 16, 3 * 96000);

  // The file mob: its descriptor, slot and essence data agree.
  IAAFSmartPointer<IAAFSourceMob> fileMob;
  ASSERT_EQ(data->GetFileMob(&fileMob), 0);
  IAAFSmartPointer<IAAFEssenceDescriptor> descriptor;
  ASSERT_EQ(fileMob->GetEssenceDescriptor(&descriptor), 0);
  auto wave = as<IAAFWAVEDescriptor>(descriptor.get(), IID_IAAFWAVEDescriptor);
  uint8_t summary[44];
  ASSERT_EQ(wave->GetSummary(sizeof summary, summary), 0);
  EXPECT_EQ(std::memcmp(summary, header, 44), 0);
  ASSERT_EQ(as<IAAFFileDescriptor>(descriptor.get(), IID_IAAFFileDescriptor)->GetLength(&length), 0);
  EXPECT_EQ(length, 96000);
  aafNumSlots_t slots = 0;
  ASSERT_EQ(as<IAAFMob>(fileMob.get(), IID_IAAFMob)->CountSlots(&slots), 0);
  EXPECT_EQ(slots, 1u);

  // Saved, the stream holds what was written.
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  std::vector<uint8_t> expected(header, header + 44);
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), block.begin(), block.end());
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  EXPECT_TRUE(contains(d.text, "size=288044 sha256=" + cfbtest::Sha256::of(expected)));
}

TEST_F(AafEssence, PcmAndPictureDescriptors) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  IAAFSmartPointer<IAAFEssenceAccess> access;
  ASSERT_EQ(master->CreateEssence(1, f.dataDef(kAAFDataDef_Sound), kAAFCodecPCM, aafRational_t{25, 1},
                                  aafRational_t{44100, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            0);
  ASSERT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 16}, {kAAFNumChannels, 2}})), 0);
  uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  aafUInt32 n = 0, bytes = 0;
  ASSERT_EQ(access->WriteSamples(2, 8, samples, &n, &bytes), 0);
  ASSERT_EQ(access->CompleteWrite(), 0);

  // Unknown specifiers and wrong sizes are refused.
  ASSERT_EQ(master->CreateEssence(2, f.dataDef(kAAFDataDef_Picture), kAAFCodecJPEG,
                                  aafRational_t{30000, 1001}, aafRational_t{30000, 1001},
                                  kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare, &access),
            0);
  EXPECT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFAudioSampleBits, 16}})), AAFRESULT_FORMAT_NOT_FOUND);
  IAAFSmartPointer<IAAFEssenceFormat> bad;
  ASSERT_EQ(access->GetEmptyFileFormat(&bad), 0);
  aafInt32 four = 4;
  ASSERT_EQ(bad->AddFormatSpecifier(kAAFStoredRect, 4, reinterpret_cast<aafDataBuffer_t>(&four)), 0);
  EXPECT_EQ(access->PutFileFormat(bad), AAFRESULT_BAD_SIZE);
  ASSERT_EQ(access->PutFileFormat(essenceFormat(access, {{kAAFPixelFormat, 1},
                                                  {kAAFCDCIHorizSubsampling, 2},
                                                  {kAAFCDCIColorSiting, kAAFRec601},
                                                  {kAAFResolutionID, 76},
                                                  {kAAFCDCIWhiteLevel, 1023},
                                                  {kAAFRasterExtraValue, 7552}})),
            0);
  ASSERT_EQ(access->CompleteWrite(), 0);

  // Other codecs, external essence and a slot that exists are refused.
  const aafUID_t unknownCodec = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(master->CreateEssence(3, f.dataDef(kAAFDataDef_Sound), unknownCodec, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            AAFRESULT_CODEC_INVALID);
  EXPECT_EQ(master->CreateEssence(3, f.dataDef(kAAFDataDef_Sound), kAAFCodecWAVE, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFContainerDef_External, &access),
            AAFRESULT_NOT_IMPLEMENTED);
  EXPECT_EQ(master->CreateEssence(1, f.dataDef(kAAFDataDef_Sound), kAAFCodecWAVE, aafRational_t{25, 1},
                                  aafRational_t{48000, 1}, kAAFCompressionDisable, nullptr,
                                  kAAFFileKind_DontCare, &access),
            AAFRESULT_DUPLICATE_DEFINITION);
  access = nullptr;

  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  for (const char* line : {"EssenceDescription: PCMDescriptor", "BlockAlign: 4", "AverageBPS: 176400",
                           "Channels: 2", "QuantizationBits: 16", "AudioSamplingRate: 44100/1",
                           "CodecDefinition: -> 90ac17c8-e3e2-4596-9e9e-a6dd1c70c892 (PCM)",
                           "CodecDefinition: -> 18634f8c-3bab-11d3-bfd6-00104bc9156d (JPEG)",
                           "ColorSiting: Rec601 (4)", "ResolutionID: 76", "WhiteReferenceLevel: 1023",
                           "SampleRate: 30000/1001"})
    EXPECT_TRUE(contains(d.text, line)) << line;
}

}  // namespace

namespace {

class AafEssenceStreams : public AafEssence {
 protected:
  IAAFSmartPointer<IAAFEssenceAccess> picture(IAAFMasterMob* master, aafSlotID_t slot, const aafUID_t& codec) {
    IAAFSmartPointer<IAAFEssenceAccess> access;
    EXPECT_EQ(master->CreateEssence(slot, f.dataDef(kAAFDataDef_Picture), codec, aafRational_t{25, 1},
                                    aafRational_t{25, 1}, kAAFCompressionDisable, nullptr, kAAFFileKind_DontCare,
                                    &access),
              0);
    return access;
  }
  IAAFSmartPointer<IAAFEssenceAccess> sound(IAAFMasterMob* master, aafSlotID_t slot) {
    return waveEssence(f, master, slot, 16, 1);
  }
  // Extracts stream `what` ("--extract" or "--extract-index") of the essence data of a
  // master mob's slot with the independent reader.
  std::vector<uint8_t> extracted(const std::string& what, IAAFMasterMob* master, aafSlotID_t slot = 1) {
    IAAFSmartPointer<IAAFSegment> segment;
    EXPECT_EQ(master->GetRepresentation(slot, 0, &segment), 0);
    aafSourceRef_t ref{};
    EXPECT_EQ(as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip)->GetSourceReference(&ref), 0);
    std::string out = home.file("extract" + std::to_string(++extracts_) + ".bin");
    Dump d = dump(home.file("essence.aaf"), "--skip-meta " + what + " " + mobIdText(ref.sourceID) + " " + out);
    EXPECT_EQ(d.status, 0) << d.text;
    return readBytes(out);
  }
  int extracts_ = 0;
};

// JPEG frames of different sizes lie back to back; the sample index holds the start of
// every frame and the end of the last, as 64-bit little-endian offsets.
TEST_F(AafEssenceStreams, JpegFramesAndTheirIndex) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  auto access = picture(master, 1, kAAFCodecJPEG);
  const size_t sizes[] = {1000, 4321, 17, 65536, 3};
  std::vector<uint8_t> all;
  aafUInt32 n = 0, bytes = 0;
  for (int i = 0; i < 5; ++i) {
    std::vector<uint8_t> frame = frameBytes(i, sizes[i]);
    ASSERT_EQ(access->WriteSamples(1, aafUInt32(frame.size()), frame.data(), &n, &bytes), 0);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(bytes, frame.size());
    all.insert(all.end(), frame.begin(), frame.end());
  }
  // Frame starts are known only one frame per call.
  std::vector<uint8_t> two = frameBytes(9, 20);
  EXPECT_EQ(access->WriteSamples(2, 20, two.data(), &n, &bytes), AAFRESULT_ILLEGAL_VALUE);
  aafLength_t largest = 0;
  ASSERT_EQ(access->GetLargestSampleSize(f.dataDef(kAAFDataDef_Picture), &largest), 0);
  EXPECT_EQ(largest, 65536);
  ASSERT_EQ(access->CompleteWrite(), 0);
  access = nullptr;
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();

  EXPECT_EQ(extracted("--extract", master), all);
  std::vector<uint8_t> index = extracted("--extract-index", master);
  ASSERT_EQ(index.size(), 6u * 8);
  uint64_t at = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(le64(&index[size_t(i) * 8]), at) << i;
    at += sizes[i];
  }
  EXPECT_EQ(le64(&index[40]), all.size());
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  EXPECT_TRUE(contains(d.text, "Length: 5")) << d.text;
}

// A picture essence without format specifiers keeps the library's defaults for the
// descriptor's required properties, and the file saves and reads back whole.
TEST_F(AafEssenceStreams, PictureWithoutSpecifiersKeepsTheDefaults) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  auto access = picture(master, 1, kAAFCodecVideoEssence);
  std::vector<uint8_t> frame = frameBytes(1, 5760);
  aafUInt32 n = 0, bytes = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(access->WriteSamples(1, aafUInt32(frame.size()), frame.data(), &n, &bytes), 0);
  ASSERT_EQ(access->CompleteWrite(), 0);
  access = nullptr;
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  for (const char* line : {"EssenceDescription: CDCIDescriptor", "StoredHeight: 0", "StoredWidth: 0",
                           "FrameLayout: FullFrame (0)", "VideoLineMap: [0, 0]", "ImageAspectRatio: 4/3",
                           "ComponentWidth: 8", "HorizontalSubsampling: 2", "Length: 3",
                           "CodecDefinition: -> 1b1823a2-f549-44b9-9919-4bf0c9ad4351"})
    EXPECT_TRUE(contains(d.text, line)) << line << "\n" << d.text;
  EXPECT_FALSE(contains(d.text, "Compression:")) << d.text;
  std::vector<uint8_t> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(extracted("--extract", master), expected);
}

// Media written in turns share the file's one spool: each stream keeps its own bytes in
// order, and the specifiers handed over come back, the ones without a descriptor property
// (pixel format, raster extra value) too.
TEST_F(AafEssenceStreams, MediaWrittenInTurnsKeepTheirOwnBytes) {
  ASSERT_EQ(f.result, 0);
  auto a = masterMob();
  auto b = masterMob();
  auto wave = sound(a, 1);
  auto video = picture(b, 1, kAAFCodecCDCI);
  ASSERT_EQ(video->PutFileFormat(essenceFormat(video, {{kAAFPixelFormat, 1}, {kAAFRasterExtraValue, 6144}})), 0);
  IAAFSmartPointer<IAAFEssenceFormat> back;
  ASSERT_EQ(video->GetFileFormat(nullptr, &back), 0);
  aafInt32 count = 0, value = 0, got = 0;
  ASSERT_EQ(back->NumFormatSpecifiers(&count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(back->GetFormatSpecifier(kAAFRasterExtraValue, 4, reinterpret_cast<aafDataBuffer_t>(&value), &got), 0);
  EXPECT_EQ(value, 6144);

  std::vector<uint8_t> sounds, frames;
  aafUInt32 n = 0, bytes = 0;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> s = frameBytes(i, 2 * 1920);
    std::vector<uint8_t> v = frameBytes(100 + i, 777 + size_t(i));
    ASSERT_EQ(wave->WriteSamples(1920, aafUInt32(s.size()), s.data(), &n, &bytes), 0);
    ASSERT_EQ(video->WriteSamples(1, aafUInt32(v.size()), v.data(), &n, &bytes), 0);
    sounds.insert(sounds.end(), s.begin(), s.end());
    frames.insert(frames.end(), v.begin(), v.end());
  }
  ASSERT_EQ(wave->CompleteWrite(), 0);
  ASSERT_EQ(video->CompleteWrite(), 0);
  wave = video = nullptr;
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  std::vector<uint8_t> first = extracted("--extract", a);
  ASSERT_EQ(first.size(), 44 + sounds.size());
  EXPECT_TRUE(std::equal(sounds.begin(), sounds.end(), first.begin() + 44));
  EXPECT_EQ(extracted("--extract", b), frames);
}

// A write that the spool's disk refuses (here the file size limit stands in for a full
// disk) is refused with AAFRESULT_STREAM_FULL and leaves no part of its samples: what was
// written before stays whole, with its true length in the header and the descriptor.
TEST_F(AafEssenceStreams, ARefusedWriteLeavesTheEssenceWhole) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  auto access = sound(master, 1);
  std::vector<uint8_t> block(2 * 48000, 0x11);
  aafUInt32 n = 0, bytes = 0;
  ASSERT_EQ(access->WriteSamples(48000, aafUInt32(block.size()), block.data(), &n, &bytes), 0);
  {
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &saved);
    ResourceLimit fsize(RLIMIT_FSIZE, 3 * 48000);
    ASSERT_TRUE(fsize.ok);
    EXPECT_EQ(access->WriteSamples(48000, aafUInt32(block.size()), block.data(), &n, &bytes), AAFRESULT_STREAM_FULL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(contains(AAFGetLastErrorText(), "spool write failed")) << AAFGetLastErrorText();
    sigaction(SIGXFSZ, &saved, nullptr);
  }
  aafLength_t samples = 0;
  ASSERT_EQ(access->CountSamples(f.dataDef(kAAFDataDef_Sound), &samples), 0);
  EXPECT_EQ(samples, 48000);
  ASSERT_EQ(access->CompleteWrite(), 0);
  access = nullptr;
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  std::vector<uint8_t> wave = extracted("--extract", master);
  ASSERT_EQ(wave.size(), 44u + block.size());
  EXPECT_EQ(wave[40] | wave[41] << 8 | wave[42] << 16, int(block.size()));
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  EXPECT_TRUE(contains(d.text, "Length: 48000")) << d.text;
}

// A file of 512-byte sectors refuses the essence that would carry it past what it can
// hold when the essence is written (AAFRESULT_FILE_SIZE_LIMIT, with a text that names the
// way out), and saves with what it holds; a 4 KiB file has no such limit.
TEST(AafEssenceLimit, FiveTwelveByteFilesRefuseEssencePastTheirLimit) {
  TempHome home;
  Deterministic deterministic;
  AAFTestSetEssenceLimit512(100000);
  struct Case {
    const aafUID_t* kind;
    const char* name;
    bool limited;
  };
  const Case cases[] = {{&kAAFFileKind_Aaf512Binary, "512.aaf", true}, {&kAAFFileKind_Aaf4KBinary, "4k.aaf", false}};
  for (const Case& c : cases) {
    NewFile f(home.file(c.name), *c.kind);
    ASSERT_EQ(f.result, 0);
    auto master = newMasterMob(f);
    auto access = waveEssence(f, master, 1, 16, 1);
    ASSERT_TRUE(access);
    std::vector<uint8_t> block(2 * 19200, 0x22);
    aafUInt32 n = 0, bytes = 0;
    int written = 0;
    AAFRESULT r = 0;
    for (int i = 0; i < 4 && r == 0; ++i) {
      r = access->WriteSamples(19200, aafUInt32(block.size()), block.data(), &n, &bytes);
      if (r == 0) ++written;
    }
    if (c.limited) {
      EXPECT_EQ(r, AAFRESULT_FILE_SIZE_LIMIT) << c.name;
      EXPECT_EQ(written, 2) << c.name;  // 44 + 3 x 38400 bytes would pass 100000
      EXPECT_TRUE(contains(AAFGetLastErrorText(), "4096-byte sectors")) << AAFGetLastErrorText();
    } else {
      EXPECT_EQ(r, 0) << c.name;
      EXPECT_EQ(written, 4) << c.name;
    }
    ASSERT_EQ(access->CompleteWrite(), 0);
    access = nullptr;
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
    Dump d = dump(home.file(c.name), "--skip-meta");
    ASSERT_EQ(d.status, 0) << d.text;
    EXPECT_TRUE(contains(d.text, "Length: " + std::to_string(19200 * written))) << d.text;
  }
  AAFTestSetEssenceLimit512(0);
}

// Every stream of a file lives in the one spool: many media embed and save with only a
// few files open.
TEST_F(AafEssenceStreams, ManyMediaUnderALowOpenFileLimit) {
  ASSERT_EQ(f.result, 0);
  ResourceLimit files(RLIMIT_NOFILE, 64);
  ASSERT_TRUE(files.ok);
  std::vector<uint8_t> block(2 * 480, 0x33);
  for (int i = 0; i < 300; ++i) {
    auto master = masterMob();
    auto access = sound(master, 1);
    aafUInt32 n = 0, bytes = 0;
    ASSERT_EQ(access->WriteSamples(480, aafUInt32(block.size()), block.data(), &n, &bytes), 0) << i;
    ASSERT_EQ(access->CompleteWrite(), 0);
  }
  ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  Dump d = dump(home.file("essence.aaf"), "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text.substr(0, 2000);
  size_t essence = 0;
  for (size_t at = d.text.find("size=1004 "); at != std::string::npos; at = d.text.find("size=1004 ", at + 1)) ++essence;
  EXPECT_EQ(essence, 300u);
}

// The codec's name goes into a buffer whose size is counted in bytes; one too
// short for it is refused and left as it was.
TEST_F(AafEssenceStreams, CodecNamesFitTheirBufferOrAreRefused) {
  ASSERT_EQ(f.result, 0);
  auto master = masterMob();
  auto access = picture(master, 1, kAAFCodecJPEG);
  aafCharacter name[128];
  for (aafCharacter& c : name) c = L'#';
  // "JPEG Codec" and its terminator: 11 wide characters.
  EXPECT_EQ(access->GetCodecName(10 * sizeof(aafCharacter), name), AAFRESULT_SMALLBUF);
  for (aafCharacter c : name) EXPECT_EQ(c, L'#');
  ASSERT_EQ(access->GetCodecName(11 * sizeof(aafCharacter), name), 0);
  EXPECT_EQ(std::wstring(name), L"JPEG Codec");
  EXPECT_EQ(name[11], L'#');
}

// Essence of a file released without a save leaves nothing behind: the spool
// is an anonymous file, there while it is written and gone with the file.
TEST(AafEssenceSpool, AnUnsavedFileLeavesNothing) {
  TempHome home;
  {
    NewFile f(home.file("unsaved.aaf"));
    ASSERT_EQ(f.result, 0);
    auto master = newMasterMob(f);
    auto access = waveEssence(f, master, 1, 16, 1);
    std::vector<uint8_t> block(2 * 48000, 0x66);
    aafUInt32 n = 0, bytes = 0;
    ASSERT_EQ(access->WriteSamples(48000, aafUInt32(block.size()), block.data(), &n, &bytes), 0);
    EXPECT_EQ(cfbtest::run("ls -A " + cfbtest::quote(home.path())), "");
  }
  EXPECT_EQ(cfbtest::run("ls -A " + cfbtest::quote(home.path())), "");
}

}  // namespace
