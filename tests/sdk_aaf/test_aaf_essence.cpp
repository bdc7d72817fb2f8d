// Embedded essence: what CreateEssence builds, the writes and their limits,
// the lengths CompleteWrite gives, and the way back from a master slot to
// the essence data (the writers' lookup).

#include "AafTestSupport.h"

#include <cstring>

using namespace aaftest;

namespace {

class AafEssence : public ::testing::Test {
 protected:
  TempHome home;
  Deterministic deterministic;
  NewFile f{home.file("essence.aaf")};

  IAAFSmartPointer<IAAFMasterMob> masterMob() {
    auto m = f.create<IAAFMasterMob>(kAAFClassID_MasterMob, IID_IAAFMasterMob);
    EXPECT_EQ(m->Initialize(), 0);
    EXPECT_EQ(f.header->AddMob(as<IAAFMob>(m.get(), IID_IAAFMob)), 0);
    return m;
  }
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
