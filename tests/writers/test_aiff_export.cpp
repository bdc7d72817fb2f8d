// The AIFC writer, byte by byte: the header's chunks, big-endian samples,
// the sizes and the filler chunk at the close, the 80-bit sample rate, and
// files that cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/FinderInfo.h"
#include "share/Settings.h"
#include "tests/writers/MediaFileTestSupport.h"
#include "writers/FcpAiffExport.h"
#include "writers/MediaBytes.h"

using namespace mediatest;

namespace {

// Tests run the AIFC writer against temporary files and check the bytes left on disk along with
// the result of each call. Most go through makeAiff, which opens, writes and closes one file by
// way of writeThrough and hands back its contents with the call results. Others call the open,
// write and close steps themselves, to choose the sample bytes, the target device or the total
// length. Samples start at byte 4096 of the file, so the fixed offsets in the checks depend on the
// header keeping that length.
struct AiffFile {
  std::string bytes;
  Results results;
};

// The file is read while the writer still exists, so everything must be on disk by the time the
// close returns, not when the destructor runs. Repeated calls with one home reuse the same name,
// so each run has to replace the previous file completely.
AiffFile makeAiff(TempHome& home, uint32_t count, uint32_t bytes, uint32_t rate = 48000) {
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.aif");
  DFile path(home.file("tone_A01TEMP.aif").c_str(), PathKindPosix);
  FcpAiffExport writer(nullptr, &path, r.get(), 0, 0x10000);
  AiffFile f;
  f.results = writeThrough(writer, count, bytes, rate);
  f.bytes = TempHome::readFile(home.file("tone_A01TEMP.aif"));
  return f;
}

std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    // The four bytes of b hold exactly the longest piece: a blank, two digits and the terminator.
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
    s += b;
  }
  return s;
}

}  // namespace

TEST(AiffExport, HeaderChunks) {
  MediaContext context;
  TempHome home;
  AiffFile f = makeAiff(home, 1000, 2);
  ASSERT_EQ(f.results.open, 0);
  EXPECT_EQ(f.bytes.substr(0, 4), "FORM");
  EXPECT_EQ(f.bytes.substr(8, 4), "AIFC");
  EXPECT_EQ(f.bytes.substr(12, 4), "bext");
  // The 604 bytes are the three runs checked next: 256 zero bytes, 32 characters '0' (not zero
  // bytes) and 316 zero bytes, which puts COMM at 20 + 604 = 624.
  EXPECT_EQ(be32(f.bytes, 16), 604u);
  EXPECT_EQ(f.bytes.substr(20, 256), std::string(256, '\0'));
  EXPECT_EQ(f.bytes.substr(276, 32), std::string(32, '0'));
  EXPECT_EQ(f.bytes.substr(308, 316), std::string(316, '\0'));
  EXPECT_EQ(f.bytes.substr(624, 4), "COMM");
  EXPECT_EQ(be32(f.bytes, 628), 38u);
  EXPECT_EQ(be16(f.bytes, 632), 1u);
  EXPECT_EQ(be16(f.bytes, 638), 16u);
  EXPECT_EQ(hex(reinterpret_cast<const uint8_t*>(f.bytes.data()) + 640, 10), "40 0E BB 80 00 00 00 00 00 00");
  EXPECT_EQ(f.bytes.substr(650, 4), "NONE");
  // A counted string: the length byte 14, the 14 characters and one zero to make the total even.
  // With the fields before it, COMM holds 2 + 4 + 2 + 10 + 4 + 16 = 38 bytes.
  EXPECT_EQ(f.bytes[654], 14);
  EXPECT_EQ(f.bytes.substr(655, 15), std::string("Not Compressed") + '\0');
  EXPECT_EQ(f.bytes.substr(670, 4), "SSND");
  // The sound data's offset field skips the zeros from byte 686, so the first sample lies at 686 +
  // 3410 = 4096, a multiple of the block size in the next field.
  EXPECT_EQ(be32(f.bytes, 678), 3410u);
  EXPECT_EQ(be32(f.bytes, 682), 4096u);
  EXPECT_EQ(f.bytes.substr(686, 3410), std::string(3410, '\0'));
}

TEST(AiffExport, SamplesAreStoredBigEndian) {
  MediaContext context;
  TempHome home;
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.aif");
  DFile path(home.file("t.aif").c_str(), PathKindPosix);
  FcpAiffExport writer(nullptr, &path, r.get(), 0, 0x10000);
  ASSERT_EQ(writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 2), 0);
  // No byte is zero, since the expected literals would end at the first one. Distinct bytes also
  // show that the swap stays within a sample: 12 34 becomes 34 12, and the second sample keeps its
  // place.
  uint8_t sixteen[] = {0x12, 0x34, 0x56, 0x78};
  FcpMediaBlock block{sixteen, sizeof sixteen};
  ASSERT_EQ(writer.WriteAudioSamples(0, 2, &block), 0);
  ASSERT_EQ(writer.CloseAudioMedia(), 0);
  std::string bytes = TempHome::readFile(home.file("t.aif"));
  EXPECT_EQ(bytes.substr(4096, 4), "\x34\x12\x78\x56");

  DFile path24(home.file("t24.aif").c_str(), PathKindPosix);
  FcpAiffExport writer24(nullptr, &path24, r.get(), 0, 0x10000);
  ASSERT_EQ(writer24.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 3), 0);
  uint8_t twentyFour[] = {0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C};
  FcpMediaBlock block24{twentyFour, sizeof twentyFour};
  ASSERT_EQ(writer24.WriteAudioSamples(0, 2, &block24), 0);
  ASSERT_EQ(writer24.CloseAudioMedia(), 0);
  bytes = TempHome::readFile(home.file("t24.aif"));
  EXPECT_EQ(bytes.substr(4096, 6), "\x03\x02\x01\x0C\x0B\x0A");
}

TEST(AiffExport, SizesAtTheCloseAndTheFillerChunk) {
  MediaContext context;
  TempHome home;
  struct Case {
    uint32_t count, bytes;
    size_t length;
    uint32_t ssnd;
    size_t fillAt;
  } cases[] = {
      // 1000 samples end at 6096: the sound chunk covers its two fields,
      // the offset's bytes and the samples; a filler makes FORM 8192.
      {1000, 2, 8200, 5418, 6096},
      // Odd: a pad byte after the sound chunk, then the filler.
      {1001, 3, 8200, 6421, 7100},
      // No samples.
      {0, 2, 4104, 3418, 4096},
      // 2 bytes short of the FORM boundary: the filler grows by 4096.
      {2051, 2, 12296, 7520, 8198},
  };
  for (const Case& c : cases) {
    AiffFile f = makeAiff(home, c.count, c.bytes);
    ASSERT_EQ(f.results.close, 0);
    ASSERT_EQ(f.bytes.size(), c.length) << c.count;
    EXPECT_EQ(be32(f.bytes, 4), uint32_t(c.length - 8)) << c.count;
    EXPECT_EQ((c.length - 8) % 4096, 0u);
    EXPECT_EQ(be32(f.bytes, 634), c.count);
    EXPECT_EQ(be32(f.bytes, 674), c.ssnd) << c.count;
    EXPECT_EQ(f.bytes.substr(c.fillAt, 4), "FLLR") << c.count;
    // The filler's size leaves out its own 8 byte header: for 1000 samples 8200 - 6096 - 8 = 2096,
    // and with no samples 4104 - 4096 - 8 = 0, a bare header.
    EXPECT_EQ(be32(f.bytes, c.fillAt + 4), uint32_t(c.length - c.fillAt - 8)) << c.count;
    EXPECT_GE(c.length - c.fillAt, 8u);
  }
}

TEST(AiffExport, SampleRatesAsExtendedNumbers) {
  struct Case {
    Rational rate;
    const char* bytes;
  } cases[] = {
      {{48000, 1}, "40 0E BB 80 00 00 00 00 00 00"},
      {{44100, 1}, "40 0E AC 44 00 00 00 00 00 00"},
      {{96000, 1}, "40 0F BB 80 00 00 00 00 00 00"},
      {{8000, 1}, "40 0B FA 00 00 00 00 00 00 00"},
      {{1, 1}, "3F FF 80 00 00 00 00 00 00 00"},
      {{96000, 2}, "40 0E BB 80 00 00 00 00 00 00"},
      // 48000 x 1000 / 1001 = 47952.0479..., rounded to the nearest.
      {{48000000, 1001}, "40 0E BB 50 0C 46 95 DD BA F3"},
      {{1, 3}, "3F FD AA AA AA AA AA AA AA AB"},
      {{0, 1}, "00 00 00 00 00 00 00 00 00 00"},
      {{48000, 0}, "00 00 00 00 00 00 00 00 00 00"},
  };
  // The first two bytes are the exponent plus 16383, the other eight the mantissa with its leading
  // 1 stored. 48000 is 1.46484375 x 2^15, so the exponent is 16398 = 400E and the mantissa starts
  // BB80. Equal fractions give equal bytes, as 96000/2 shows, and a zero numerator or denominator
  // gives ten zero bytes.
  for (const Case& c : cases) {
    uint8_t out[10];
    putExtended(out, c.rate);
    EXPECT_EQ(hex(out, 10), c.bytes) << c.rate.numerator << "/" << c.rate.denominator;
  }
}

TEST(AiffExport, AFileThatCannotBeCreatedOrWrittenIsNotLeft) {
  MediaContext context;
  TempHome home;
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.aif");
  DFile missing(home.file("missing/t.aif").c_str(), PathKindPosix);
  FcpAiffExport none(nullptr, &missing, r.get(), 0, 0x10000);
  Results res = writeThrough(none, 100, 2);
  // The folder does not exist, so the open fails, and the later write and close report that same
  // error.
  EXPECT_EQ(res.open, -43);
  EXPECT_EQ(res.write, -43);
  EXPECT_EQ(res.close, -43);

  std::string name = home.file("full.aif");
  // /dev/full can be opened but refuses every write for lack of space, so the failure comes after
  // a successful creation.
  ASSERT_EQ(::symlink("/dev/full", name.c_str()), 0);
  DFile full(name.c_str(), PathKindPosix);
  FcpAiffExport writer(nullptr, &full, r.get(), 0, 0x10000);
  res = writeThrough(writer, 1200000, 2);
  EXPECT_EQ(res.write, -34);
  EXPECT_EQ(res.close, -34);
  struct stat st;
  // lstat looks at the link itself; stat would follow it to the device, which still exists after
  // the link is removed.
  EXPECT_NE(::lstat(name.c_str(), &st), 0);
}

TEST(AiffExport, SamplesPastTheFormSizesAreRefused) {
  MediaContext context;
  TempHome home;
  std::string name = home.file("big.aif");
  // /dev/null takes nearly 4 GB without using disk space.
  ASSERT_EQ(::symlink("/dev/null", name.c_str()), 0);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.aif");
  DFile path(name.c_str(), PathKindPosix);
  FcpAiffExport writer(nullptr, &path, r.get(), 0, 0x10000);
  ASSERT_EQ(writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 2), 0);
  // The largest 32-bit FORM size plus its 8 byte chunk header bounds the file; 4096 bytes go to
  // the header and 4104 are kept for the filler. That leaves 2147479551 samples of two bytes. The
  // sum exceeds 32 bits, hence the 64-bit constant.
  uint64_t fits = (0xFFFFFFFFull + 8 - 4096 - 4104) / 2;
  std::vector<uint8_t> block(1u << 24, 0);
  FcpMediaBlock media{block.data(), block.size()};
  uint64_t samples = 0;
  while (samples + block.size() / 2 <= fits) {
    ASSERT_EQ(writer.WriteAudioSamples(0, uint32_t(block.size() / 2), &media), 0);
    samples += block.size() / 2;
  }
  // After 255 full blocks of 8388608 samples, 8384511 remain, which the buffer still covers. The
  // block keeps its full length here, so the sample count must decide how much is added.
  ASSERT_EQ(writer.WriteAudioSamples(0, uint32_t(fits - samples), &media), 0);
  // A single sample over the limit is refused, and the close repeats the error.
  EXPECT_EQ(writer.WriteAudioSamples(0, 1, &media), -1309);
  EXPECT_EQ(writer.CloseAudioMedia(), -1309);
}

TEST(AiffExport, FormatQueries) {
  // Nothing is opened, so these calls have to work with null pointers and no file.
  FcpAiffExport writer(nullptr, nullptr, nullptr, 0, 0);
  EXPECT_STREQ(writer.GetFormatName(), "AIF");
  EXPECT_TRUE(writer.IsBigEndianAudio());
  EXPECT_EQ(writer.WriteMediaData(0, 10, 0, nullptr), 0);
}

// The Finder sees the files as the program's WAVE and AIFF documents with
// the OMF colour label (where the file system keeps extended attributes).
TEST(AiffExport, FilesCarryTheirFinderTypeCreatorAndLabel) {
  MediaContext context;
  TempHome home;
  // The label must be set before either file is written.
  setSettingOmfColorLabel(3);
  AiffFile aiff = makeAiff(home, 10, 2);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  DFile wavePath(home.file("tone.wav").c_str(), PathKindPosix);
  FcpWaveExport wave(nullptr, &wavePath, r.get(), 0, 0x10000);
  writeThrough(wave, 10, 2);
  uint8_t probe[32];
  if (platformReadFinderInfo(home.file("tone_A01TEMP.aif"), probe) == FinderInfoUnsupported) {
    GTEST_SKIP() << "no extended attributes here";
  }
  struct Case {
    std::string file;
    const char* type;
  } cases[] = {{home.file("tone_A01TEMP.aif"), "AIFF"}, {home.file("tone.wav"), "WAVE"}};
  for (const Case& c : cases) {
    uint32_t type = 0, creator = 0;
    ASSERT_EQ(platformGetFinderTypeCreator(c.file, type, creator), FinderInfoDone) << c.file;
    // The ninth byte stays zero and ends the string; the type and creator codes fill the first
    // eight, high byte first, giving for example "AIFFRimQ".
    char text[9] = {};
    for (int i = 0; i < 4; ++i) {
      text[i] = char(type >> (24 - 8 * i));
      text[4 + i] = char(creator >> (24 - 8 * i));
    }
    EXPECT_EQ(std::string(text), std::string(c.type) + "RimQ");
    EXPECT_EQ(platformGetFinderLabel(c.file), 3);
  }
}
