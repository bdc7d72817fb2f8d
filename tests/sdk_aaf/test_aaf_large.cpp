// A 5 GiB essence stream written from a generator through IAAFEssenceData,
// saved with 4 KiB sectors and read back by the independent reader (size and
// checksum). It needs about 11 GiB of free space and a few minutes, so it
// runs only when asked for:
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

}  // namespace
