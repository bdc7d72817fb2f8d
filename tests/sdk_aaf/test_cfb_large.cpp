// Compound files beyond 2 GiB and 4 GiB: the range-lock sector, DIFAT sectors of 4 KiB files,
// 64-bit stream sizes, the 2 GiB limit of 512-byte files. They write several GiB, so they run
// only when VANTREL_LARGE_TESTS=1 (about 12 GiB of free space in TMPDIR, a few minutes):
//   VANTREL_LARGE_TESTS=1 ctest -R CfbLarge --output-on-failure

#include <cerrno>
#include <cstdlib>

#include <gtest/gtest.h>

#include "sdk/aaf/cfb/CfbWriter.h"
#include "tests/sdk_aaf/test_cfb_util.h"

using cfbtest::TempDir;
using cfbtest::Tree;

namespace {

bool largeTests() {
  const char* v = std::getenv("VANTREL_LARGE_TESTS");
  return v != nullptr && std::string(v) == "1";
}

// A 4 KiB-sector file of 4.2 GiB: the stream size needs the high 32 bits, the file crosses the
// range-lock sector (cfbcheck checks it is marked end-of-chain and holds nothing) and its FAT
// needs DIFAT sectors; small streams before and after the large one.
TEST(CfbLarge, FourKiBFileBeyondFourGiB) {
  if (!largeTests()) GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  TempDir dir;
  Tree t(4096);
  CfbWriter::NodeId s = t.storage(t.w.root(), u"EssenceData-1902{0}");
  t.stream(s, u"properties", cfbtest::pattern(1, 69));
  t.generatedStream(s, u"Data-2702", (4ull << 30) + (200ull << 20) + 12345);
  t.stream(t.w.root(), u"referenced properties", cfbtest::pattern(2, 27));
  t.generatedStream(t.w.root(), u"After", 70000);
  cfbtest::writeAndCheck(t, dir.file("large.aaf"));
}

// The largest 512-byte-sector file that stays below the range-lock offset is written; one
// sector more is refused before anything is written.
TEST(CfbLarge, FiveTwelveByteFileUpToItsLimit) {
  if (!largeTests()) GTEST_SKIP() << "set VANTREL_LARGE_TESTS=1";
  TempDir dir;
  // Sectors below 0x7FFFFF00 / 512 - 1: header excluded, directory and FAT sectors included.
  const uint64_t limit = 0x7FFFFF00ull / 512 - 1;
  const uint64_t fat = (limit + 127) / 128;               // FAT sectors covering them
  const uint64_t difat = (fat - 109 + 126) / 127;
  const uint64_t data = limit - 1 - fat - difat;          // one directory sector
  Tree t(512);
  t.generatedStream(t.w.root(), u"Data-2702", data * 512);
  cfbtest::writeAndCheck(t, dir.file("limit.aaf"));

  CfbWriter w(512);
  w.addStreamFromSource(w.root(), u"Data-2702", (data + 1) * 512, [](uint64_t, uint8_t* p, size_t n) {
    std::fill(p, p + n, 0);
    return 0;
  });
  EXPECT_EQ(w.write(dir.file("over.aaf")), EFBIG);
}

}  // namespace
