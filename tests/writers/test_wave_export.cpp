// The Broadcast WAV writer, byte by byte: the header's chunks and bext
// fields, the sizes at the close with and without room for an OMF media
// container, the patch after one, and files that cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/progress/Progress2Bars.h"
#include "share/ResourceStrings.h"
#include "share/Settings.h"
#include "tests/writers/MediaFileTestSupport.h"
#include "writers/FcpWaveExport.h"

using namespace mediatest;

namespace {

// What one run of the writer leaves behind: the whole file as read from disk, the result of the
// open, the write and the close, and the offset at which an OMF container would begin. That offset
// is 0 when the writer made no room for one.
struct WaveFile {
  std::string bytes;
  Results results;
  uint32_t omfiDataStart = 0;
};

// Runs one complete open, write and close, then reads the file back. The setting is made before
// the writer is constructed and is not put back here. Without a record in r, a plain one for
// tone.wav is used. The file name is fixed, so a second call with the same home replaces the first
// file; the table tests rely on this, and so does the test that patches the file afterwards.
WaveFile makeWave(TempHome& home, uint32_t count, uint32_t bytes, bool omf, uint32_t rate = 48000,
                  FcpFileInfo* r = nullptr, Rational edit = {25, 1}) {
  setSettingMediaConvertOmfEnable(omf);
  std::unique_ptr<FcpFileInfo> own = record("/Volumes/Media/tone.wav");
  DFile path(home.file("tone_A01TEMP.wav").c_str(), PathKindPosix);
  FcpWaveExport writer(nullptr, &path, r ? r : own.get(), 0, 0x10000);
  WaveFile f;
  f.results = writeThrough(writer, count, bytes, rate, edit);
  // Read after the close, because the offset depends on where the samples and the fill chunk end.
  f.omfiDataStart = writer.omfiDataStart;
  f.bytes = TempHome::readFile(home.file("tone_A01TEMP.wav"));
  return f;
}

// Takes the text of a fixed-size, zero-padded field: everything up to the first zero byte, or all
// of it when the text fills the field. What follows the zero is not looked at, so tests that care
// about the padding compare the raw bytes instead.
std::string field(const std::string& b, size_t at, size_t size) {
  std::string s = b.substr(at, size);
  size_t zero = s.find('\0');
  return zero == std::string::npos ? s : s.substr(0, zero);
}

}  // namespace

TEST(WaveExport, HeaderChunksOfSixteenBitMono) {
  MediaContext context;
  TempHome home;
  WaveFile f = makeWave(home, 1000, 2, false);
  ASSERT_EQ(f.results.open, 0);
  ASSERT_GE(f.bytes.size(), 4096u);
  EXPECT_EQ(f.bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(f.bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(f.bytes, 16), 16u);
  EXPECT_EQ(le16(f.bytes, 20), 1u);      // PCM
  EXPECT_EQ(le16(f.bytes, 22), 1u);      // channels
  EXPECT_EQ(le32(f.bytes, 24), 48000u);  // rate
  // 48000 samples a second times 2 bytes times 1 channel.
  EXPECT_EQ(le32(f.bytes, 28), 96000u);  // byte rate
  EXPECT_EQ(le16(f.bytes, 32), 2u);      // block align
  EXPECT_EQ(le16(f.bytes, 34), 16u);     // bits
  EXPECT_EQ(f.bytes.substr(36, 4), "bext");
  // The sum of the bext fields: 256 + 32 + 32 + 10 + 8 + 8 + 2 + 254 = 602. The chunk's data
  // begins at 44, so the next chunk stands at 646.
  EXPECT_EQ(le32(f.bytes, 40), 602u);
  EXPECT_EQ(f.bytes.substr(646, 4), "fill");
  // The fill pads the header so that the samples begin at exactly 4096: its data runs from 654 to
  // 4088, and the data chunk's 8-byte header takes the rest.
  EXPECT_EQ(le32(f.bytes, 650), 3434u);
  EXPECT_EQ(f.bytes.substr(654, 3434), std::string(3434, '\0'));
  EXPECT_EQ(f.bytes.substr(4088, 4), "data");
  // The samples follow the header as they came.
  std::vector<uint8_t> samples = ramp(1000, 2);
  EXPECT_EQ(f.bytes.substr(4096, 2000), std::string(samples.begin(), samples.end()));
}

TEST(WaveExport, BextFieldsCarryNameVersionsDateTimeAndTimeReference) {
  MediaContext context;
  TempHome home;
  // 108000 frames at 29.97 drop frame, 48000 Hz.
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/Takes/scene 4.mov", 108000.0, 2997);
  WaveFile f = makeWave(home, 10, 2, false, 48000, r.get(), {2997, 100});
  // The bext chunk header stands at 36 and takes 8 bytes; the offsets below count from the chunk's
  // data.
  const size_t bext = 44;
  EXPECT_EQ(field(f.bytes, bext, 256), "sFILENAME=scene 4.mov\r\nsSWVER=2.1.4\r\n");
  EXPECT_EQ(field(f.bytes, bext + 256, 32), "FCP7.0.3 TW VTFCP");
  EXPECT_EQ(f.bytes.substr(bext + 288, 32), std::string(32, '\0'));
  // Date and time are written without leading zeros, so the date is shorter than its 10 bytes and
  // the time starts with a space.
  EXPECT_EQ(field(f.bytes, bext + 320, 10), "2011-1-5");
  EXPECT_EQ(field(f.bytes, bext + 330, 8), " 9:5:3");
  // 108000 frames x 1001 / 30000 = 3603.6 seconds, times 48000 samples. Dividing by a literal
  // 29.97 would give about 173 samples more, so 2997/100 has to be taken as 30000/1001.
  EXPECT_EQ(le64(f.bytes, bext + 338), 172972800u);
  EXPECT_EQ(le16(f.bytes, bext + 346), 0u);
  EXPECT_EQ(f.bytes.substr(bext + 348, 254), std::string(254, '\0'));
}

TEST(WaveExport, TimeReferenceIsExactAndRoundsUp) {
  // The start is in frames, edit is frames per second and rate is samples per second, both as
  // fractions. The result is start x rate / edit in whole samples; a negative start gives 0, since
  // the field is unsigned.
  struct Case {
    double start;
    Rational edit, rate;
    uint64_t want;
  } cases[] = {
      {108000, {30000, 1001}, {48000, 1}, 172972800u},
      {108000, {2997, 100}, {48000, 1}, 172972800u},  // canonical 30000/1001
      {90000, {25, 1}, {48000, 1}, 172800000u},
      {1, {30000, 1001}, {48000, 1}, 1602u},  // 1601.6 up
      {1, {24, 1}, {44100, 1}, 1838u},        // 1837.5 up
      {0, {25, 1}, {48000, 1}, 0u},
      {-5, {25, 1}, {48000, 1}, 0u},
      {12947040, {30000, 1001}, {96000, 1}, 41471958528u},  // past 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FcpWaveExport::timeReference(c.start, c.edit, c.rate), c.want) << c.start;
  }
}

TEST(WaveExport, DescriptionCutsALongNameAtAWholeCharacter) {
  MediaContext context;
  TempHome home;
  std::string leaf;
  for (int i = 0; i < 150; ++i) leaf += "\xC3\xA9";  // 300 bytes of e-acute
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/" + leaf);
  WaveFile f = makeWave(home, 10, 2, false, 48000, r.get());
  std::string text = field(f.bytes, 44, 256);
  EXPECT_LE(text.size(), 255u);
  ASSERT_EQ(text.substr(0, 10), "sFILENAME=");
  std::string tail = "\r\nsSWVER=2.1.4\r\n";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  std::string name = text.substr(10, text.size() - 10 - tail.size());
  // Each character of the name is two bytes, so an odd length would mean that half of one was left
  // at the end.
  EXPECT_EQ(name.size() % 2, 0u) << "a character was cut";
  EXPECT_EQ(leaf.compare(0, name.size(), name), 0);
  // The originator begins right after the description, so a text running past its field would show
  // here.
  EXPECT_EQ(f.bytes.substr(44 + 256, 3), "FCP") << "the originator is intact";
}

TEST(WaveExport, SizesAtTheCloseWithoutRoomForOmf) {
  MediaContext context;
  TempHome home;
  // The RIFF size is the file length less the 8 bytes of the RIFF id and the size itself: 6096 - 8
  // = 6088. The data size is count x bytes and leaves out the pad byte.
  struct Case {
    uint32_t count, bytes;
    size_t length;
    uint32_t riff, data;
  } cases[] = {
      {1000, 2, 6096, 6088, 2000},
      {0, 2, 4096, 4088, 0},
      {1001, 3, 7100, 7092, 3003},  // odd data: a pad byte the RIFF size counts
      {1000, 3, 7096, 7088, 3000},
  };
  for (const Case& c : cases) {
    WaveFile f = makeWave(home, c.count, c.bytes, false);
    EXPECT_EQ(f.results.close, 0);
    EXPECT_EQ(f.bytes.size(), c.length) << c.count;
    EXPECT_EQ(le32(f.bytes, 4), c.riff) << c.count;
    // The data chunk's id is at 4088, so its size is at 4092, just before the samples.
    EXPECT_EQ(le32(f.bytes, 4092), c.data) << c.count;
    EXPECT_EQ(f.omfiDataStart, 0u);
  }
}

TEST(WaveExport, RoomForOmfEndsInAFillChunkAndAnOmfiHeaderOnABoundary) {
  MediaContext context;
  TempHome home;
  // fillAt is the end of the samples with their pad byte, and omfiAt the boundary the fill chunk
  // reaches. For the first case, 4096 + 2000 = 6096, and 6096 + 8 + 2088 = 8192.
  struct Case {
    uint32_t count, bytes;
    size_t fillAt;
    uint32_t fillSize;
    size_t omfiAt;
    uint32_t data;
  } cases[] = {
      // 1000 samples end at 6096: the fill chunk reaches 8192.
      {1000, 2, 6096, 2088, 8192, 2000},
      // 24-bit samples ending 5 bytes before a boundary: the data keeps its
      // real samples and a pad byte; with 4 bytes left a chunk header does
      // not fit, so the fill reaches the boundary after.
      {2729, 3, 12284, 4092, 16384, 8187},
      // Samples ending on a boundary: a whole 4096 of fill.
      {2048, 2, 8192, 4088, 12288, 4096},
      // Exactly 8 bytes short: a fill chunk of no data.
      {2044, 2, 8184, 0, 8192, 4088},
  };
  for (const Case& c : cases) {
    WaveFile f = makeWave(home, c.count, c.bytes, true);
    ASSERT_EQ(f.results.close, 0);
    EXPECT_EQ(le32(f.bytes, 4092), c.data) << c.count;
    ASSERT_EQ(f.bytes.size(), c.omfiAt + 8) << c.count;
    EXPECT_EQ(f.bytes.substr(c.fillAt, 4), "fill") << c.count;
    EXPECT_EQ(le32(f.bytes, c.fillAt + 4), c.fillSize) << c.count;
    EXPECT_EQ(c.fillAt + 8 + c.fillSize, c.omfiAt);
    EXPECT_EQ(f.bytes.substr(c.omfiAt, 4), "omfi") << c.count;
    // The omfi size stays 0 at the close; it is set by the patch, once the container has been
    // appended.
    EXPECT_EQ(le32(f.bytes, c.omfiAt + 4), 0u);
    EXPECT_EQ(c.omfiAt % 4096, 0u);
    EXPECT_EQ(f.omfiDataStart, c.omfiAt + 8);
    // The RIFF covers everything written, the omfi header included.
    EXPECT_EQ(le32(f.bytes, 4), uint32_t(c.omfiAt));
  }
}

TEST(WaveExport, PatchAfterAnAppendedContainerSetsRiffAndOmfiSizes) {
  MediaContext context;
  TempHome home;
  setSettingMediaConvertOmfEnable(true);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  std::string name = home.file("tone_A01TEMP.wav");
  DFile path(name.c_str(), PathKindPosix);
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  writeThrough(writer, 1000, 2);
  // The omfi header stands at 8192 and is 8 bytes long, so the container has to start at 8200.
  // Appending works only because the file ends exactly there.
  ASSERT_EQ(writer.omfiDataStart, 8200u);
  // The container goes after the omfi header, and the file is renamed.
  FILE* f = std::fopen(name.c_str(), "ab");
  ASSERT_TRUE(f);
  std::string container(1001, 'B');
  std::fwrite(container.data(), 1, container.size(), f);
  std::fclose(f);
  std::string renamed = home.file("tone.A01.wav");
  ASSERT_EQ(std::rename(name.c_str(), renamed.c_str()), 0);
  DFile final(renamed.c_str(), PathKindPosix);
  // The patch goes to the path it is given, not the one the writer was built with, which no longer
  // exists after the rename.
  EXPECT_EQ(writer.PatchAfterEmbeddedOmf(&final), 0);
  std::string bytes = TempHome::readFile(renamed);
  // 8200 + 1001 = 9201: the odd container gets no pad byte. The RIFF size follows as 9201 - 8 =
  // 9193, while the data size keeps its value from the close.
  ASSERT_EQ(bytes.size(), 9201u);
  EXPECT_EQ(le32(bytes, 4), 9193u);
  EXPECT_EQ(le32(bytes, 8196), 1001u);
  EXPECT_EQ(le32(bytes, 4092), 2000u);
  EXPECT_EQ(bytes.substr(8200), container);
}

TEST(WaveExport, PatchWithoutAnOmfiChunkIsRefusedAndChangesNothing) {
  MediaContext context;
  TempHome home;
  WaveFile f = makeWave(home, 1000, 2, false);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  DFile path(home.file("tone_A01TEMP.wav").c_str(), PathKindPosix);
  // This second writer has written nothing itself; it is pointed at a finished file that ends with
  // its samples. The refusal must leave every byte as it was.
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  EXPECT_NE(writer.PatchAfterEmbeddedOmf(&path), 0);
  EXPECT_EQ(TempHome::readFile(home.file("tone_A01TEMP.wav")), f.bytes);
}

TEST(WaveExport, AFileThatCannotBeCreatedAnswersEveryCallAndLeavesNothing) {
  MediaContext context;
  TempHome home;
  TestLog log;
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  // The folder "missing" is never made, so the create fails. The open's error is then repeated by
  // the write and the close, so a caller that checks only the last result still learns of it.
  DFile path(home.file("missing/tone_A01TEMP.wav").c_str(), PathKindPosix);
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  Results res = writeThrough(writer, 1000, 2);
  EXPECT_EQ(res.open, -43);
  EXPECT_EQ(res.write, -43);
  EXPECT_EQ(res.close, -43);
  EXPECT_FALSE(TempHome::exists(home.file("missing/tone_A01TEMP.wav")));
  EXPECT_NE(log.text().find("create failed -43"), std::string::npos) << log.text();
}

TEST(WaveExport, AFullDiskFailsTheWritesAndTheFileIsRemoved) {
  MediaContext context;
  TempHome home;
  TestLog log;
  // The media file's name leads to a device that is always full.
  std::string name = home.file("tone_A01TEMP.wav");
  ASSERT_EQ(::symlink("/dev/full", name.c_str()), 0);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  DFile path(name.c_str(), PathKindPosix);
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  // More than the file's buffer, so that the device refuses a write.
  Results res = writeThrough(writer, 1200000, 2);
  EXPECT_EQ(res.open, 0);
  EXPECT_EQ(res.write, -34);
  EXPECT_EQ(res.close, -34);
  struct stat st;
  // lstat looks at the link itself, so this shows that the name is gone; the stat below shows that
  // the device it led to was left alone.
  EXPECT_NE(::lstat(name.c_str(), &st), 0) << "the file is removed";
  EXPECT_EQ(::stat("/dev/full", &st), 0);
}

TEST(WaveExport, AFullDiskAtTheCloseFailsTheClose) {
  MediaContext context;
  TempHome home;
  std::string name = home.file("tone_A01TEMP.wav");
  ASSERT_EQ(::symlink("/dev/full", name.c_str()), 0);
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  DFile path(name.c_str(), PathKindPosix);
  FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
  Results res = writeThrough(writer, 100, 2);
  EXPECT_EQ(res.write, 0) << "buffered";
  // So few bytes fit in the buffer, and the device first refuses them when the close flushes it. A
  // successful write is therefore no proof that the samples are on disk.
  EXPECT_EQ(res.close, -34);
  struct stat st;
  EXPECT_NE(::lstat(name.c_str(), &st), 0);
}

TEST(WaveExport, SamplesPastTheRiffSizesAreRefusedNeverWrapped) {
  MediaContext context;
  TempHome home;
  TestLog log;
  // Written into a sink that keeps nothing, so that no disk is needed.
  std::string name = home.file("tone_A01TEMP.wav");
  ASSERT_EQ(::symlink("/dev/null", name.c_str()), 0);
  // Both settings are tried because the close adds more when it makes room for OMF, which lowers
  // the limit. The link is made again at the end of a pass, since a failed close removes the name.
  for (bool omf : {false, true}) {
    setSettingMediaConvertOmfEnable(omf);
    std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
    DFile path(name.c_str(), PathKindPosix);
    FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
    ASSERT_EQ(writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 2), 0);
    // The largest data that fits: 4 GiB less the header and what the close
    // adds, in whole samples.
    uint64_t room = 0xFFFFFFFFull + 8 - 4096 - (omf ? 4112 : 1);
    uint64_t fits = room / 2;
    std::vector<uint8_t> block(1u << 24, 0);
    FcpMediaBlock media{block.data(), block.size()};
    uint64_t samples = 0;
    while (samples + block.size() / 2 <= fits) {
      ASSERT_EQ(writer.WriteAudioSamples(0, uint32_t(block.size() / 2), &media), 0);
      samples += block.size() / 2;
    }
    // The remainder after the whole blocks brings the data exactly to the limit. Without OMF,
    // 2147481603 samples fit: 255 blocks of 8388608 and then 8386563.
    ASSERT_EQ(writer.WriteAudioSamples(0, uint32_t(fits - samples), &media), 0);
    EXPECT_EQ(writer.WriteAudioSamples(0, 1, &media), -1309);
    // The error is kept, so later writes and the close return it too and the file cannot pass for
    // a complete one.
    EXPECT_EQ(writer.WriteAudioSamples(0, 1, &media), -1309) << "stays failed";
    EXPECT_EQ(writer.CloseAudioMedia(), -1309);
    ::symlink("/dev/null", name.c_str());
  }
  EXPECT_NE(log.text().find("past the 4 GiB"), std::string::npos);
}

// The file exists from the open on. If the writer goes out of scope without a close, its
// destructor removes the half-written file.
TEST(WaveExport, AWriterDestroyedBeforeItsCloseLeavesNoFile) {
  MediaContext context;
  TempHome home;
  std::unique_ptr<FcpFileInfo> r = record("/Volumes/Media/tone.wav");
  DFile path(home.file("tone_A01TEMP.wav").c_str(), PathKindPosix);
  {
    FcpWaveExport writer(nullptr, &path, r.get(), 0, 0x10000);
    ASSERT_EQ(writer.OpenAudioMedia(0, 0, 0, 2, 1, 25, 1, 48000, 1, 2), 0);
    EXPECT_TRUE(TempHome::exists(home.file("tone_A01TEMP.wav")));
  }
  EXPECT_FALSE(TempHome::exists(home.file("tone_A01TEMP.wav")));
}

TEST(WaveExport, FormatQueriesAndUnusedOperations) {
  // No path or record is given: the format queries must work without them.
  FcpWaveExport writer(nullptr, nullptr, nullptr, 0, 0);
  EXPECT_STREQ(writer.GetFormatName(), "WAVE");
  EXPECT_FALSE(writer.IsBigEndianAudio());
  EXPECT_EQ(writer.WriteMediaData(0, 10, 0, nullptr), 0);
  EXPECT_NE(writer.CloseAudioMedia(), 0) << "never opened";
  EXPECT_NE(writer.OpenAudioMedia(0, 0, 0, 1, 1, 25, 1, 0, 1, 2), 0) << "no sample rate";
}

TEST(WaveExport, TheProgressWindowShowsTheFormatBeingWritten) {
  TempHome home;
  ASSERT_TRUE(loadResourceStrings());
  FcpExportContext& ctx = FcpExportContext::instance();
  Progress2Bars progress("", FcpExportContext::kStageWeights, 15);
  progress.open("test", false);
  // Set before the writers are built, because their constructors put the format's name in the
  // window; no open is needed.
  ctx.progress = &progress;
  {
    FcpWaveExport wave(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_STREQ(progress.detailText(), "Writing WAVE media...");
    FcpAiffExport aiff(nullptr, nullptr, nullptr, 0, 0);
    EXPECT_STREQ(progress.detailText(), "Writing AIF media...");
  }
  // The context outlives this test and progress does not, so the pointer has to be cleared before
  // progress is destroyed.
  ctx.progress = nullptr;
}
