// File mobs, essence descriptors, sound summaries and locators of the AAF
// writer, read back by the independent reader.

#include <gtest/gtest.h>

#include <cstring>

#include "model/FcpCompressionInfo.h"
#include "model/FcpFileInfo.h"
#include "model/FcpProjectInfo.h"
#include "share/DFile.h"
#include "tests/support/Golden.h"
#include "tests/writers/AafWriterTestSupport.h"

using aaftest::TestWriter;

namespace {

// Checks how the writer describes media files, on two levels. Static helpers for sound summaries,
// picture raster, compression labels and file URLs are called directly and compared with
// worked-out bytes and values. Whole mobs are built through a TestWriter from hand-made records,
// projects and compressions; their handles are released, the file is saved and dumped as text, and
// that text is compared with golden files or searched for counted lines. Settings, preferences and
// the export context are shared state that the writer reads, so a test sets them before the calls
// that depend on them.
class AafFileMobs : public aaftest::WriterTest {};

// Leaves out OptAudioCreate, so by default a mob describes the record's own media.
// AudioRecordRules adds that flag where new audio files are to be described instead.
const uint32_t kOptions = OptAaf | OptVideo | OptAudio | OptAafEffects;

// The buffer holds two digits and the terminator for one byte, so the result has 2n lowercase
// digits in memory order, whatever the byte order of the fields inside.
std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// The top byte is widened before the shift because a promoted int cannot hold values of 0x80 and
// up moved by 24 bits. The data size 0x80000000 in WaveSummary has such a byte. The big-endian
// reader does the same with its first byte.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// An audio record as the media-file records give it.
struct AudioRecord {
  // Length is held twice, as a count of samples and as a duration in frames at 25 fps. Callers may
  // let the two disagree, which shows in the output which one the writer used.
  FcpFileInfo info{"clip", nullptr};
  AudioRecord(const char* path, int channels, int bits, float rate, double samples, double frames) {
    info.setPath(path);
    // A file the host's XML gives a URL for.
    info.flags &= ~FcpFileInfo::kOffline;
    info.audioChannels = channels;
    info.setSampleSize(bits);
    info.setSampleRate(rate);
    info.sampleCount = samples;
    info.setRatePair({25, 1});
    info.setDuration(frames, 25);
  }
};

// The defaults describe an 8-bit compression with no frame size or line map, which is enough for
// the raster and label tests. Tests that write a descriptor pass all the values.
FcpCompressionInfo compression(const char* name, const char* codec, int32_t id, int32_t bits = 8,
                               int32_t frame = 0, int32_t line1 = 0, int32_t line2 = 0) {
  FcpCompressionInfo c;
  c.name = name;
  c.codec = FcpCompressionInfo::codecFromText(codec);
  c.id = id;
  c.bits = bits;
  c.frame = frame;
  c.lineMap[0] = line1;
  c.lineMap[1] = line2;
  return c;
}

// The field count is 2 even for progressive projects, so it cannot tell the cases apart. "1080i
// 50" and "1080p 25" below are the same in size, rate and fields and differ in their name alone,
// yet expect different rasters.
FcpProjectInfo project(const char* name, int32_t width, int32_t height, double rate = 25.0) {
  FcpProjectInfo p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.editRate = rate;
  p.fields = 2;
  return p;
}

}  // namespace

// The WAVE summary, byte by byte.
TEST_F(AafFileMobs, WaveSummary) {
  // Block align is the channel count times the sample size rounded up to whole bytes. With 6
  // channels of 20 bits that is 6 * 3 = 18, so the byte rate is 96000 * 18 = 1728000 and 10
  // samples take 180 bytes.
  struct Case {
    uint16_t channels, bits;
    uint32_t rate;
    int64_t length;
    uint32_t byteRate, blockAlign, dataSize;
  };
  const Case cases[] = {
      {2, 16, 48000, 96000, 192000, 4, 384000},
      {1, 24, 48000, 48000, 144000, 3, 144000},
      {6, 20, 96000, 10, 1728000, 18, 180},
      // Lengths beyond 32 bits of samples are counted in 64 bits: 2^31
      // samples of one byte still fit the 32-bit data size.
      {1, 8, 8000, 0x80000000ll, 8000, 1, 0x80000000u},
  };
  for (const Case& c : cases) {
    uint8_t s[44];
    ASSERT_TRUE(FcpAafExport::WaveSummary(c.channels, c.bits, c.rate, c.length, s));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s), 4), "RIFF");
    // The RIFF size is that of the header alone, 44 - 8 = 36, and does not grow with the data size
    // at offset 40. The summary describes the sound without containing it.
    EXPECT_EQ(le32(s + 4), 36u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 8), 8), "WAVEfmt ");
    EXPECT_EQ(le32(s + 16), 16u);
    EXPECT_EQ(le16(s + 20), 1u);
    EXPECT_EQ(le16(s + 22), c.channels);
    EXPECT_EQ(le32(s + 24), c.rate);
    EXPECT_EQ(le32(s + 28), c.byteRate);
    EXPECT_EQ(le16(s + 32), c.blockAlign);
    EXPECT_EQ(le16(s + 34), c.bits);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 36), 4), "data");
    EXPECT_EQ(le32(s + 40), c.dataSize);
  }
  // What a WAVE file cannot hold is refused.
  uint8_t s[44];
  // With 4 bytes per block, 0x40000000 samples need 0x100000000 bytes, one more than 32 bits can
  // hold. One sample fewer gives 0xFFFFFFFC, which is the largest size that fits with this block.
  EXPECT_FALSE(FcpAafExport::WaveSummary(2, 16, 48000, 0x40000000ll, s));  // 4 GiB of data
  EXPECT_TRUE(FcpAafExport::WaveSummary(2, 16, 48000, 0x3FFFFFFFll, s));
}

TEST_F(AafFileMobs, AifcSummary) {
  uint8_t s[58];
  // The length is chosen above 32 bits to show that this summary cuts it, 0x100000005 becoming 5,
  // where the WAVE summary refuses. The sizes follow from the 58 bytes: FORM counts 58 - 8 = 50,
  // and COMM counts 2 + 4 + 2 + 10 + 4 + 15 + 1 = 38, the last byte padding the counted text to an
  // even length.
  FcpAafExport::AifcSummary(2, 16, 48000, 0x100000005ll, s);
  EXPECT_EQ(hex(s, 58),
            "464f524d00000032"  // FORM 50
            "41494643"          // AIFC
            "434f4d4d00000026"  // COMM 38
            "0001"              // one channel, whatever the channel count
            "00000005"          // the length's low 32 bits
            "0010"              // bits
            "400ebb80000000000000"  // 48000 as an 80-bit extended number
            "4e4f4e45"              // NONE
            "0e4e6f7420636f6d70726573736564"  // "Not compressed"
            "00");
  FcpAafExport::AifcSummary(0, 24, 44100, 10, s);
  // A channel count of 0 stays 0, while the count of 2 above was written as 1.
  EXPECT_EQ(be16(s + 20), 0u);
  EXPECT_EQ(be32(s + 22), 10u);
  // The extended number has a biased exponent, then a mantissa whose top bit is set. 44100 lies
  // between 2^15 and 2^16, so the exponent is 16383 + 15 = 0x400e and the mantissa starts with
  // 44100 itself, 0xac44.
  EXPECT_EQ(hex(s + 28, 10), "400eac44000000000000");
  FcpAafExport::AifcSummary(1, 16, 22050, 10, s);
  // Half the rate keeps the mantissa and lowers the exponent by one: 22050 shifted up one bit is
  // again 0xac44, with 0x400d in front.
  EXPECT_EQ(hex(s + 28, 10), "400dac44000000000000");
}

// One record goes through three containers, so the differences in the golden text come from the
// container name and the forced id. The container picks the kind of descriptor; the record
// supplies rate, size, channels and length.
TEST_F(AafFileMobs, AudioFileMobsByContainer) {
  TestWriter w(file("audio.aaf"), kOptions);
  AudioRecord stereo("Media:stereo.wav", 2, 16, 48000.0f, 96000, 50);
  uintptr_t wave = 0, aifc = 0, pcm = 0;
  ASSERT_EQ(w.CreateFileMob(2, "WAVE", {25, 1}, &stereo.info, nullptr, &wave), 0);
  ASSERT_EQ(w.CreateFileMob(2, "AIFC", {25, 1}, &stereo.info, "3.4.5", &aifc), 0);
  ASSERT_EQ(w.CreateFileMob(2, "PCM", {25, 1}, &stereo.info, nullptr, &pcm), 0);
  EXPECT_EQ(log.count("   FileMob WAVE 'Audio File' locator:'file:///Volumes/Media/stereo.wav'"), 1);
  EXPECT_EQ(log.count("   FileMob 'Audio File' (3) force id 3.4.5"), 1);
  uintptr_t none = 0;
  // An unknown mob kind and a missing record fail with different codes. Kind 2 is audio here, and
  // VideoFileMobFromARecord uses 1 for video.
  EXPECT_EQ(w.CreateFileMob(3, "WAVE", {25, 1}, &stereo.info, nullptr, &none), int32_t(0x80000008));
  EXPECT_EQ(w.CreateFileMob(2, "WAVE", {25, 1}, nullptr, nullptr, &none), int32_t(0x80000003));
  for (uintptr_t* h : {&wave, &aifc, &pcm}) w.ReleaseObject(h);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_TRUE(matchesGolden(text, "writers/aaf-audio-filemobs.txt"));
  // The bytes spell "RIFF", 36 in little-endian order, "WAVE" and the "f" of "fmt ". A count of
  // one shows that the AIFC and PCM mobs carry no such summary.
  EXPECT_EQ(aaftest::count(text, "Summary: bytes(44) 52494646240000005741564566"), 1) << text;
  // The PCM descriptor's block holds a sample of every channel.
  EXPECT_EQ(aaftest::count(text, "BlockAlign: 4"), 1) << text;
  // 48000 samples a second times the 4-byte block gives 192000. The other two descriptors keep
  // their figures inside the summary bytes, so these named properties appear once.
  EXPECT_EQ(aaftest::count(text, "AverageBPS: 192000"), 1) << text;
}

// Shows which source wins for each value. The record says 88200 samples, 2 seconds at 44100, but
// 100 frames, 4 seconds at 25 fps. A length of 4 * 48000 = 192000 therefore proves that the
// duration was used, and 88200 that the sample count was kept.
TEST_F(AafFileMobs, AudioRecordRules) {
  struct Case {
    const char* name;
    uint32_t options;
    bool ignoreReel, editShare;
    int bits;
    // Packed as length, rate, channels after the letters "ch", and bits, divided by '|'. The loop
    // takes it apart from the left, so the order of the parts matters.
    const char* expected;  // the descriptor's values
    bool jammedLine;
  };
  // With audio creation on, the context's 24 bits win before the reel-name setting can reduce 32
  // to 16, so "create-jam" expects no log line. The same record without creation is reduced, and
  // without the setting it keeps 32.
  const Case cases[] = {
      // New audio files: the context's rate and size, one channel, the
      // length of the record's duration at that rate (100 frames at 25 fps).
      {"create", kOptions | OptAudioCreate, false, false, 24, "Length: 192000|SampleRate: 48000/1|ch1|24", false},
      {"create-jam", kOptions | OptAudioCreate, true, false, 32, "Length: 192000|SampleRate: 48000/1|ch1|24", false},
      {"jam", kOptions, true, false, 32, "Length: 88200|SampleRate: 44100/1|ch2|16", true},
      {"plain32", kOptions, false, false, 32, "Length: 88200|SampleRate: 44100/1|ch2|32", false},
      {"editshare", kOptions, false, true, 16, "Length: 88200|SampleRate: 44100/1|ch1|16", false},
  };
  // The context is one instance shared by the tests, so its rate and size are saved here and put
  // back at the end. The values 48000 and 24 differ from the records' own, which makes the source
  // of a value visible.
  FcpExportContext& ctx = FcpExportContext::instance();
  Rational savedRate = ctx.sampleRate;
  int32_t savedSize = ctx.sampleSize;
  ctx.sampleRate = {48000, 1};
  ctx.sampleSize = 24;
  for (const Case& c : cases) {
    setSettingIgnoreReelNameEnable(c.ignoreReel);
    setSettingEditShareEnable(c.editShare);
    TestWriter w(file(std::string(c.name) + ".aaf"), c.options);
    AudioRecord record("Media:a.wav", 2, c.bits, 44100.0f, 88200, 100);
    uintptr_t mob = 0;
    // The log keeps growing over the cases, so the line is counted as a difference from before the
    // call.
    int before = log.count("** sample size jammed to 16");
    ASSERT_EQ(w.CreateFileMob(2, "PCM", {25, 1}, &record.info, nullptr, &mob), 0) << c.name;
    EXPECT_EQ(log.count("** sample size jammed to 16") - before, c.jammedLine ? 1 : 0) << c.name;
    w.ReleaseObject(&mob);
    std::string text = aaftest::contentOf(w.saveAndDump());
    std::string e = c.expected;
    std::string length = e.substr(0, e.find('|'));
    e = e.substr(e.find('|') + 1);
    std::string rate = e.substr(0, e.find('|'));
    e = e.substr(e.find('|') + 1);
    std::string channels = e.substr(2, e.find('|') - 2);
    std::string bits = e.substr(e.find('|') + 1);
    EXPECT_EQ(aaftest::count(text, length), 1) << c.name << "\n" << text;
    EXPECT_EQ(aaftest::count(text, rate), 1) << c.name << "\n" << text;
    EXPECT_EQ(aaftest::count(text, "Channels: " + channels), 1) << c.name << "\n" << text;
    EXPECT_EQ(aaftest::count(text, "QuantizationBits: " + bits), 1) << c.name << "\n" << text;
    // With the media server on, file mobs get no locator.
    EXPECT_EQ(aaftest::count(text, "NetworkLocator"), c.editShare ? 0 : 1) << c.name;
  }
  ctx.sampleRate = savedRate;
  ctx.sampleSize = savedSize;
}

TEST_F(AafFileMobs, PictureRasterAndCompressionLabels) {
  // Layout 1 stores the two fields separately and layout 0 stores whole frames. For separate
  // fields the stored height is that of one field: 576 becomes 288, 486 becomes 243 and 1080
  // becomes 540, while the width stays whole.
  struct Case {
    FcpProjectInfo project;
    FcpCompressionInfo compression;
    int32_t height, width, layout;
    aafRational_t aspect;
    const char* label;  // nullptr: none
  };
  // The first two cases share a project and differ in the compression's name, which alone changes
  // both the height and the label. In the DNxHD pair the label stays the same while the raster
  // changes with the project.
  const Case cases[] = {
      {project("PAL DV", 720, 576), compression("DV25 411", "AVdv", 1), 288, 720, 1, {4, 3},
       "04010202-0201-0200-060e-2b3404010101"},
      {project("PAL DV", 720, 576), compression("DV25P 420", "AVdv", 1), 576, 720, 0, {4, 3},
       "04010202-0202-0200-060e-2b3404010101"},
      {project("NTSC DV", 720, 480), compression("DV25 411", "AVdv", 1), 240, 720, 1, {4, 3},
       "04010202-0201-0100-060e-2b3404010101"},
      {project("PAL DV50", 720, 576), compression("DV50P", "AVdv", 1), 576, 720, 0, {4, 3},
       "04010202-0202-0400-060e-2b3404010101"},
      {project("PAL", 720, 576), compression("DV100", "AVdv", 1), 576, 720, 0, {4, 3}, nullptr},
      {project("720p 50", 1280, 720, 50.0), compression("1:1", "AVd1", 1), 720, 1280, 0, {16, 9},
       "04010202-0202-0800-060e-2b3404010101"},
      {project("720p 59.94", 1280, 720, 59.94), compression("1:1", "AVd1", 1), 720, 1280, 0, {16, 9},
       "04010202-0202-0700-060e-2b3404010101"},
      {project("1080i 50", 1920, 1080), compression("DNxHD 120", "AVdn", 1), 540, 1920, 1, {16, 9},
       "0e040201-0204-0100-060e-2b3404010101"},
      {project("1080p 25", 1920, 1080), compression("DNxHD 120", "AVdn", 1), 1080, 1920, 0, {16, 9},
       "0e040201-0204-0100-060e-2b3404010101"},
      {project("PAL IMX", 720, 576), compression("IMX 50", "AVmp", 1), 288, 720, 1, {4, 3},
       "04010202-0102-0105-060e-2b3404010101"},
      {project("NTSC IMX", 720, 486), compression("IMX 50", "AVmp", 1), 243, 720, 1, {4, 3},
       "04010202-0102-0106-060e-2b3404010101"},
      {project("PAL", 720, 576), compression("Uncompressed", "AVup", 1), 576, 720, 0, {4, 3}, nullptr},
  };
  for (const Case& c : cases) {
    // Layout starts at -1 because 0 is a valid answer, so a call that left it unset would fail the
    // check.
    int32_t height = 0, width = 0, layout = -1;
    aafRational_t aspect{};
    FcpAafExport::GetPictureRaster(&c.project, &c.compression, &height, &width, &layout, &aspect);
    const char* name = c.compression.name.getString();
    EXPECT_EQ(height, c.height) << name;
    EXPECT_EQ(width, c.width) << name;
    EXPECT_EQ(layout, c.layout) << name;
    EXPECT_EQ(aspect.numerator, c.aspect.numerator) << name;
    EXPECT_EQ(aspect.denominator, c.aspect.denominator) << name;
    aafUID_t label{};
    int32_t r = FcpAafExport::GetCompressionLabel(&c.project, &c.compression, &label);
    if (!c.label) {
      // A compression without a label gives this error code rather than an empty label. The raster
      // checks above still apply to it, as they come first.
      EXPECT_EQ(r, int32_t(0x801201F4)) << name;
      continue;
    }
    ASSERT_EQ(r, 0) << name;
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", label.Data1, label.Data2,
                  label.Data3, label.Data4[0], label.Data4[1], label.Data4[2], label.Data4[3], label.Data4[4],
                  label.Data4[5], label.Data4[6], label.Data4[7]);
    EXPECT_EQ(std::string(text), c.label) << name;
  }
}

TEST_F(AafFileMobs, VideoFileMobDescriptors) {
  struct Case {
    const char* name;
    FcpProjectInfo project;
    FcpCompressionInfo compression;
    const char* container;
  };
  const Case cases[] = {
      {"dv25", project("PAL DV", 720, 576), compression("DV25 411", "AVdv", 8, 8, 144000, 23, 335), "AAF"},
      {"dv25p", project("PAL DV", 720, 576), compression("DV25P 420", "AVdv", 8, 8, 144000, 23, 335), "MXF"},
      // "1:1" in a 1080i project writes no resolution; nor does an id of 0.
      {"hd11", project("1080i 50", 1920, 1080), compression("1:1 10-bit", "AVd1", 1236, 10, 0), "OMF"},
      {"noid", project("PAL", 720, 576), compression("Uncompressed", "AVup", 0, 0, 0), "MOV"},
  };
  for (const Case& c : cases) {
    TestWriter w(file(std::string(c.name) + ".aaf"), kOptions);
    // The project is made current as well as passed, so anything read from the preferences agrees
    // with the arguments.
    prefs().setCurrentProjectInfo(c.project);
    uintptr_t descriptor = 0;
    ASSERT_EQ(w.CreateCdciDescriptor(c.container, &c.project, &c.compression, 250, nullptr, &descriptor), 0);
    uintptr_t mob = 0;
    // The locator is given as a finished URL, so this path involves neither a record nor the
    // conversion from a path. The descriptor is passed as an object borrowed from its handle,
    // which must stay held until the call is over.
    ASSERT_EQ(w.CreateFileSourceMob(w.aafFile(), "Video File", "file:///Volumes/Media/v.mov", c.container,
                                    {25, 1}, FcpAafExport::fromHandle(descriptor), &mob),
              0)
        << c.name;
    w.ReleaseObject(&descriptor);
    w.ReleaseObject(&mob);
    std::string text = aaftest::contentOf(w.saveAndDump());
    EXPECT_TRUE(matchesGolden(text, std::string("writers/aaf-video-") + c.name + ".txt")) << c.name;
  }
}

TEST_F(AafFileMobs, VideoFileMobFromARecord) {
  TestWriter w(file("video.aaf"), kOptions);
  FcpProjectInfo pal = project("PAL DV", 720, 576);
  // The record names no compression and the call below takes none, so the writer can find this one
  // only through the preferences. It joins the project before the project is made current, and the
  // compression list is rebuilt after that.
  pal.compressions.addTail(new FcpCompressionInfo(compression("DV25 411", "AVdv", 8, 8, 144000, 23, 335)));
  prefs().setCurrentProjectInfo(pal);
  prefs().rebuildCompressionList(0);
  FcpFileInfo record("clip", nullptr);
  record.setPath("Media:clip.mov");
  record.flags &= ~FcpFileInfo::kOffline;
  record.setRatePair({25, 1});
  record.setDuration(250, 25);
  uintptr_t mob = 0;
  ASSERT_EQ(w.CreateFileMob(1, "AAF", {25, 1}, &record, "1.2.3", &mob), 0);
  EXPECT_EQ(log.count("   FileMob AAF 'Video File' locator:'file:///Volumes/Media/clip.mov'"), 1);
  EXPECT_EQ(log.count("   FileMob 'Video File' (2) force id 1.2.3"), 1);
  w.ReleaseObject(&mob);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // The expected values come from three places: length, rate and URL from the record, raster and
  // label from the project with its compression, and the resolution id, frame size and line map
  // from the compression alone.
  for (const char* line : {"Name: \"Video File\"", "EssenceDescription: CDCIDescriptor", "Length: 250",
                           "SampleRate: 25/1", "StoredHeight: 288", "StoredWidth: 720", "FrameLayout: SeparateFields (1)",
                           "Compression: 04010202-0201-0200-060e-2b3404010101", "ResolutionID: 8",
                           "FrameSampleSize: 144000", "VideoLineMap: [23, 335]",
                           "URLString: \"file:///Volumes/Media/clip.mov\""})
    EXPECT_EQ(aaftest::count(text, line), 1) << line << "\n" << text;
}

// Covers HFS and POSIX spellings of a path in both URL styles. The plain style keeps /Volumes for
// other disks and names no volume for the start-up disk. The Avid style drops /Volumes and puts
// the volume's name first in both cases.
TEST_F(AafFileMobs, LocatorForms) {
  // A file on the start-up volume: its URL lacks the volume's name.
  std::string local = file("clip.mov");
  TempHome::writeFile(local, "x");
  DFile localFile(local.c_str(), PathKindPosix);
  std::string localHfs = localFile.hfsPath();
  // An HFS path starts with the volume's name, up to the first colon.
  std::string volume = localHfs.substr(0, localHfs.find(':'));
  // The name as a URL spells it ("Macintosh HD" is "Macintosh%20HD").
  std::string urlVolume;
  for (char c : volume) urlVolume += c == ' ' ? std::string("%20") : std::string(1, c);
  struct Case {
    bool avid;
    std::string hfs;
    std::string url;
  };
  const std::vector<Case> cases = {
      {false, "Media:clips:a b.mov", "file:///Volumes/Media/clips/a%20b.mov"},
      // The media records' POSIX paths.
      {false, "/Volumes/Media/clips/a b.mov", "file:///Volumes/Media/clips/a%20b.mov"},
      {true, "/Volumes/Media/clips/a b.mov", "file:///Media/clips/a%20b.mov"},
      {false, local, "file://" + local},
      {true, "Media:clips:a b.mov", "file:///Media/clips/a%20b.mov"},
      {false, localHfs, "file://" + local},
      {true, localHfs, "file:///" + urlVolume + local},
  };
  for (const Case& c : cases) {
    setSettingAvidLocatorFormatEnable(c.avid);
    char buffer[256];
    EXPECT_EQ(FcpAafExport::FileUrlFromPath(c.hfs.c_str(), buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), c.url) << c.hfs << " avid " << c.avid;
  }
  // A file URL that holds the encoded name already gets nothing inserted.
  setSettingAvidLocatorFormatEnable(true);
  char again[256];
  // The pieces join back into localHfs, so this is the start-up volume case again, now checked for
  // holding the volume's name exactly once.
  FcpAafExport::FileUrlFromPath((volume + ":" + localHfs.substr(localHfs.find(':') + 1)).c_str(), again, sizeof again);
  EXPECT_EQ(aaftest::count(again, urlVolume), 1) << again;
  // The text is cut to the buffer.
  setSettingAvidLocatorFormatEnable(false);
  char small[12];
  FcpAafExport::FileUrlFromPath("Media:clips:a b.mov", small, sizeof small);
  // Eleven characters and the terminator fill the 12 bytes. The cut may fall inside a name, so a
  // caller that needs a usable URL must bring a large enough buffer.
  EXPECT_EQ(std::string(small), "file:///Vol");
  EXPECT_EQ(FcpAafExport::FileUrlFromRecord(nullptr, small, sizeof small), int32_t(0x80000003));
}

TEST_F(AafFileMobs, LocatorsOnlyForMediaTheXmlLocates) {
  // A record's path is a place only when the host's XML gave a file URL;
  // offline files (known by name), generated and dummy media have none.
  struct Case {
    const char* name;
    // Flags to clear are taken off before those to set are added. The "offline" case changes
    // nothing, which shows that a fresh record counts as offline even after it was given a path.
    uint32_t clear, set;
    bool editShare;
    const char* url;
  } cases[] = {
      {"file", FcpFileInfo::kOffline, 0, false, "file:///Volumes/Media/clip.mov"},
      {"offline", 0, 0, false, ""},
      {"generated", FcpFileInfo::kOffline, FcpFileInfo::kGenerated, false, ""},
      {"media-server", FcpFileInfo::kOffline, 0, true, ""},
  };
  for (const Case& c : cases) {
    FcpFileInfo record("clip", nullptr);
    record.setPath("Media:clip.mov");
    record.flags = (record.flags & ~c.clear) | c.set;
    setSettingEditShareEnable(c.editShare);
    // The starting text proves that a record without a place gets an empty string written, with
    // success as the result, and that the buffer is not just left alone.
    char buffer[256] = "unchanged";
    EXPECT_EQ(FcpAafExport::FileUrlFromRecord(&record, buffer, sizeof buffer), 0) << c.name;
    EXPECT_EQ(std::string(buffer), c.url) << c.name;
  }
  // The last case left the setting on, and that alone would suppress the locator. It has to be off
  // here so that the missing locator below is due to the offline flag.
  setSettingEditShareEnable(false);

  // The file mob of an offline record still has its descriptor, without a
  // locator.
  TestWriter w(file("offline.aaf"), kOptions);
  AudioRecord offline("Graphic", 1, 16, 48000.0f, 4800, 25);
  // The AudioRecord constructor cleared this flag, so it is set again.
  offline.info.flags |= FcpFileInfo::kOffline;
  uintptr_t mob = 0;
  ASSERT_EQ(w.CreateFileMob(2, "AIFC", {25, 1}, &offline.info, nullptr, &mob), 0);
  EXPECT_EQ(log.count("   FileMob AIFC 'Audio File' locator:''"), 1);
  w.ReleaseObject(&mob);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "EssenceDescription: AIFCDescriptor"), 1) << text;
  EXPECT_EQ(aaftest::count(text, "NetworkLocator"), 0) << text;
}

TEST_F(AafFileMobs, LongPathsKeepTheirWholeLocator) {
  // A media path deep enough that its URL is far longer than 256 bytes: the
  // locators of the file mob and of an import mob name the file itself.
  std::string hfs = "Media", url = "file:///Volumes/Media";
  // Two-digit numbers keep the parts equal in length: 21 characters for the start, 20 folders of
  // 21 and 9 for the file name make a URL of 450 characters.
  for (int i = 1; i <= 20; ++i) {
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    hfs += ":folder number " + n;
    url += "/folder%20number%20" + n;
  }
  hfs += ":clip.wav";
  url += "/clip.wav";
  ASSERT_GT(url.size(), 400u);
  TestWriter w(file("long.aaf"), kOptions);
  AudioRecord record(hfs.c_str(), 1, 16, 48000.0f, 4800, 25);
  uintptr_t mob = 0, import = 0;
  ASSERT_EQ(w.CreateFileMob(2, "WAVE", {25, 1}, &record.info, nullptr, &mob), 0);
  // The import mob gets the path directly, without a record. It is named after the last part of
  // the path, not after the name argument, as the single "clip.wav" name in the dump shows.
  ASSERT_EQ(w.CreateTapeMob(3, "ignored", hfs.c_str(), nullptr, &import), 0);
  EXPECT_EQ(log.count("   FileMob WAVE 'Audio File' locator:'" + url + "'"), 1);
  w.ReleaseObject(&mob);
  w.ReleaseObject(&import);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // One URL belongs to the file mob and one to the import mob, both uncut.
  EXPECT_EQ(aaftest::count(text, "URLString: \"" + url + "\""), 2) << text;
  EXPECT_EQ(aaftest::count(text, "Name: \"clip.wav\""), 1) << text;
}

TEST_F(AafFileMobs, SetMediaLocatorPointsTheFirstLocatorElsewhere) {
  TestWriter w(file("relocate.aaf"), kOptions);
  AudioRecord record("Media:old.wav", 1, 16, 48000.0f, 100, 1);
  uintptr_t mob = 0, bare = 0;
  ASSERT_EQ(w.CreateFileMob(2, "WAVE", {25, 1}, &record.info, nullptr, &mob), 0);
  EXPECT_EQ(w.SetMediaLocator(mob, "Media:new folder:new.wav"), 0);
  setSettingEditShareEnable(true);  // a file mob without a locator is left as it is
  ASSERT_EQ(w.CreateFileMob(2, "WAVE", {25, 1}, &record.info, nullptr, &bare), 0);
  EXPECT_EQ(w.SetMediaLocator(bare, "Media:new.wav"), 0);
  EXPECT_EQ(w.SetMediaLocator(0, "Media:new.wav"), int32_t(0x80000008));
  w.ReleaseObject(&mob);
  w.ReleaseObject(&bare);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "URLString: \"file:///Volumes/Media/new%20folder/new.wav\""), 1) << text;
  // The total of one shows that the old URL was replaced, not joined by a second, and that the mob
  // without a locator did not gain one although its call returned success.
  EXPECT_EQ(aaftest::count(text, "URLString:"), 1) << text;
}

// Passes one null argument at a time with the others valid, so a refusal can be traced to that
// argument. The refused calls leave the descriptor usable for the valid call that follows.
TEST_F(AafFileMobs, FileSourceMobArguments) {
  TestWriter w(file("args.aaf"), kOptions);
  uintptr_t descriptor = 0, mob = 0;
  ASSERT_EQ(w.CreateWaveDescriptor(1, 16, 48000, 10, {25, 1}, &descriptor), 0);
  IUnknown* d = FcpAafExport::fromHandle(descriptor);
  EXPECT_EQ(w.CreateFileSourceMob(nullptr, "n", "", "WAVE", {25, 1}, d, &mob), int32_t(0x801201F4));
  EXPECT_EQ(w.CreateFileSourceMob(w.aafFile(), nullptr, "", "WAVE", {25, 1}, d, &mob), int32_t(0x801201F4));
  EXPECT_EQ(w.CreateFileSourceMob(w.aafFile(), "n", nullptr, "WAVE", {25, 1}, d, &mob), int32_t(0x801201F4));
  EXPECT_EQ(w.CreateFileSourceMob(w.aafFile(), "n", "", nullptr, {25, 1}, d, &mob), int32_t(0x801201F4));
  EXPECT_EQ(w.CreateFileSourceMob(w.aafFile(), "n", "", "WAVE", {25, 1}, nullptr, &mob), int32_t(0x801201F4));
  // An empty locator text is allowed: the mob has no locator.
  ASSERT_EQ(w.CreateFileSourceMob(w.aafFile(), "n", "", "WAVE", {25, 1}, d, &mob), 0);
  w.ReleaseObject(&descriptor);
  w.ReleaseObject(&mob);
  // A WAVE descriptor the format cannot hold is refused.
  EXPECT_EQ(w.CreateWaveDescriptor(2, 24, 48000, 1e12, {25, 1}, &descriptor), int32_t(0x8012016D));
  EXPECT_EQ(descriptor, 0u);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "Locator"), 0) << text;
  // The file holds the one mob from the valid call, so the refused calls left nothing behind in
  // it.
  EXPECT_EQ(aaftest::count(text, "SourceMob"), 1) << text;
}
