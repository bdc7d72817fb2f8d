// A 5 GiB essence stream written from a generator through IAAFEssenceData,
// saved with 4 KiB sectors and read back by the independent reader (size and
// checksum), WAVE essence up to its 4 GiB limit, and a 512-byte-sector file
// filled with essence up to its 2 GiB. They need about 11 GiB of free space
// and a few minutes, so they run only when asked for:
//   VANTREL_LARGE_TESTS=1 ctest -R AafLarge --output-on-failure
// Under /usr/bin/time -v the peak memory stays flat (the bytes are spooled
// to a temporary file and copied into the compound file piece by piece).

#include "AafTestSupport.h"

#include <cstdlib>

using namespace aaftest;

namespace {

TEST(AafLarge, FiveGiBEssenceStream) {
  const char* enabled = std::getenv("VANTREL_LARGE_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  TempHome home;
  std::string path = home.file("large.aaf");
  const uint64_t total = 5ull << 30;
  cfbtest::Sha256 sha;
  {
    NewFile f(path, kAAFFileKind_Aaf4KBinary);
    ASSERT_EQ(f.result, 0);
    auto fileMob = f.create<IAAFSourceMob>(kAAFClassID_SourceMob, IID_IAAFSourceMob);
    auto cdci = f.create<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor, IID_IAAFCDCIDescriptor);
    auto file = as<IAAFFileDescriptor>(cdci.get(), IID_IAAFFileDescriptor);
    ASSERT_EQ(file->SetSampleRate(aafRational_t{25, 1}), 0);
    ASSERT_EQ(file->SetLength(1), 0);
    ASSERT_EQ(fileMob->SetEssenceDescriptor(as<IAAFEssenceDescriptor>(cdci.get(), IID_IAAFEssenceDescriptor)), 0);
    ASSERT_EQ(f.header->AddMob(as<IAAFMob>(fileMob.get(), IID_IAAFMob)), 0);
    auto data = f.create<IAAFEssenceData>(kAAFClassID_EssenceData, IID_IAAFEssenceData);
    ASSERT_EQ(data->Initialize(fileMob), 0);
    ASSERT_EQ(f.header->AddEssenceData(data), 0);
    std::vector<uint8_t> chunk(4 << 20);
    for (uint64_t done = 0; done < total; done += chunk.size()) {
      for (size_t i = 0; i < chunk.size(); i += 8) {
        uint64_t v = (done + i) * 0x9e3779b97f4a7c15ull;
        std::memcpy(&chunk[i], &v, 8);
      }
      sha.update(chunk);
      aafUInt32 written = 0;
      ASSERT_EQ(data->Write(aafUInt32(chunk.size()), chunk.data(), &written), 0);
    }
    aafLength_t size = 0;
    ASSERT_EQ(data->GetSize(&size), 0);
    ASSERT_EQ(uint64_t(size), total);
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  }
  Dump d = dump(path, "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  EXPECT_TRUE(contains(d.text, "size=" + std::to_string(total) + " sha256=" + sha.hex())) << d.text;
}

// WAVE essence counts its bytes in 32-bit chunk sizes: the samples that
// would carry the data past them are refused, and the header of what was
// written holds its true sizes. Needs about 4 GiB of free space in the
// output's folder (the essence spool), no save.
TEST(AafLarge, WaveEssenceEndsWhereItsChunkSizesEnd) {
  const char* enabled = std::getenv("VANTREL_LARGE_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  TempHome home;
  NewFile f(home.file("wave.aaf"), kAAFFileKind_Aaf4KBinary);
  ASSERT_EQ(f.result, 0);
  auto master = newMasterMob(f);
  auto access = waveEssence(f, master, 1, 16, 2);
  ASSERT_TRUE(access);

  // Blocks of 16 Mi stereo samples (64 MiB): 63 of them fit, the 64th does not.
  const aafUInt32 perBlock = 16u << 20;
  std::vector<uint8_t> block(size_t(perBlock) * 4, 0x3C);
  aafUInt32 samples = 0, bytes = 0;
  uint64_t written = 0;
  for (int i = 0; i < 63; ++i) {
    ASSERT_EQ(access->WriteSamples(perBlock, aafUInt32(block.size()), block.data(), &samples, &bytes), 0);
    written += samples;
  }
  EXPECT_EQ(access->WriteSamples(perBlock, aafUInt32(block.size()), block.data(), &samples, &bytes),
            AAFRESULT_STREAM_FULL);
  EXPECT_EQ(samples, 0u);
  // What still fits is taken: up to 4 GiB - 36 bytes of data.
  const uint64_t room = (0xFFFFFFFFull - 36) / 4 - written;
  ASSERT_EQ(access->WriteSamples(aafUInt32(room), aafUInt32(room * 4), block.data(), &samples, &bytes), 0);
  EXPECT_EQ(access->WriteSamples(1, 4, block.data(), &samples, &bytes), AAFRESULT_STREAM_FULL);
  written += room;
  ASSERT_EQ(access->CompleteWrite(), 0);

  IAAFSmartPointer<IAAFSegment> segment;
  ASSERT_EQ(master->GetRepresentation(1, 0, &segment), 0);
  aafSourceRef_t ref{};
  ASSERT_EQ(as<IAAFSourceClip>(segment.get(), IID_IAAFSourceClip)->GetSourceReference(&ref), 0);
  IAAFSmartPointer<IAAFEssenceData> data;
  ASSERT_EQ(f.header->LookupEssenceData(ref.sourceID, &data), 0);
  aafLength_t size = 0;
  ASSERT_EQ(data->GetSize(&size), 0);
  EXPECT_EQ(uint64_t(size), 44 + 4 * written);
  uint8_t header[44];
  aafUInt32 read = 0;
  ASSERT_EQ(data->SetPosition(0), 0);
  ASSERT_EQ(data->Read(44, header, &read), 0);
  auto le32 = [&](int at) {
    return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
           uint32_t(header[at + 3]) << 24;
  };
  EXPECT_EQ(uint64_t(le32(4)), uint64_t(size) - 8);
  EXPECT_EQ(uint64_t(le32(40)), 4 * written);
}

// A file of 512-byte sectors takes essence until the write that would carry it
// past its 2 GiB, which is refused (AAFRESULT_FILE_SIZE_LIMIT); the file then
// saves with everything it holds. Needs about 4.5 GiB of free space.
TEST(AafLarge, FiveTwelveByteFileTakesEssenceUpToItsLimit) {
  const char* enabled = std::getenv("VANTREL_LARGE_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  TempHome home;
  std::string path = home.file("full512.aaf");
  uint64_t written = 0;
  {
    NewFile f(path, kAAFFileKind_Aaf512Binary);
    ASSERT_EQ(f.result, 0);
    auto master = newMasterMob(f);
    auto access = waveEssence(f, master, 1, 16, 2);
    ASSERT_TRUE(access);
    const aafUInt32 perBlock = 1u << 20;  // 4 MiB of stereo samples
    std::vector<uint8_t> block(size_t(perBlock) * 4, 0x5C);
    aafUInt32 samples = 0, bytes = 0;
    AAFRESULT r = 0;
    while ((r = access->WriteSamples(perBlock, aafUInt32(block.size()), block.data(), &samples, &bytes)) == 0)
      written += samples;
    EXPECT_EQ(r, AAFRESULT_FILE_SIZE_LIMIT);
    EXPECT_GT(written * 4, 2000000000ull);
    ASSERT_EQ(access->CompleteWrite(), 0);
    ASSERT_EQ(f.file->Save(), 0) << AAFGetLastErrorText();
  }
  Dump d = dump(path, "--skip-meta");
  ASSERT_EQ(d.status, 0) << d.text;
  EXPECT_TRUE(contains(d.text, "size=" + std::to_string(44 + 4 * written) + " ")) << d.text;
}

}  // namespace
