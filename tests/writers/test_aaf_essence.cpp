// Embedded essence of the AAF writer: the format specifiers of every video
// codec family (as handed to the library and as the descriptor the
// independent reader finds in the saved file), the frame transforms, the
// names and references the closes give, and what a refused write leaves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>

#include "tests/writers/AafEssenceTestSupport.h"
#include "writers/AafPtr.h"

namespace {

using namespace aaftest;

const uint32_t kOptions = kEmbedOptions;

// A specifier's value as text: labels as identifiers, rectangles, ratios and
// line maps as their numbers joined by commas.
std::string specifierText(IAAFEssenceFormat* format, const aafUID_t& id) {
  uint8_t buffer[32] = {};
  aafInt32 got = 0;
  if (format->GetFormatSpecifier(id, sizeof buffer, buffer, &got) != 0) return "(none)";
  if (got == 16 && id == kAAFCompression) {
    aafUID_t label;
    std::memcpy(&label, buffer, 16);
    return auidText(label);
  }
  if (got == 2) {
    int16_t v;
    std::memcpy(&v, buffer, 2);
    return std::to_string(v);
  }
  std::string text;
  for (aafInt32 at = 0; at + 4 <= got; at += 4) {
    int32_t v;
    std::memcpy(&v, buffer + at, 4);
    text += (at ? "," : "") + std::to_string(v);
  }
  return text;
}

class AafEssence : public aaftest::WriterTest {
 protected:
  // Makes the project and compression the options' current ones.
  void choose(const FcpProjectInfo& p, const FcpCompressionInfo& c) { aaftest::choose(prefs(), offering(p, c)); }
};

struct Spec {
  const aafUID_t* id;
  const char* value;  // "(none)": not handed over
};

struct FamilyCase {
  const char* name;
  const char* codec;
  FcpProjectInfo project;
  FcpCompressionInfo compression;
  Rational rate;
  int dvCompressionType;
  std::vector<Spec> specifiers;
  std::vector<std::string> descriptor;  // lines of the saved descriptor
};

// One row per family and edge case: what the open hands to the library, and
// what the descriptor of the saved file says.
TEST_F(AafEssence, EveryFamilyHandsOverItsSpecifiers) {
  const FamilyCase cases[] = {
      {"dvcprohd-720p50", "AVd1", project("720p 50", 1280, 720, 1), compression("DVCPro HD", "AVd1", 0, 8, 0, 26, 0),
       {50, 1}, 2,
       {{&kAAFCompression, "04010202-0202-0800-060e-2b3404010101"}, {&kAAFFrameLayout, "0"},
        {&kAAFStoredRect, "0,0,960,720"}, {&kAAFSampledRect, "0,0,1280,720"}, {&kAAFDisplayRect, "0,0,1280,720"},
        {&kAAFAspectRatio, "16,9"}, {&kAAFFrameSampleSize, "288000"}, {&kAAFCDCIHorizSubsampling, "1"},
        {&kAAFCDCIWhiteLevel, "255"}, {&kAAFCDCIColorRange, "255"}, {&kAAFVideoLineMap, "26,0"},
        {&kAAFResolutionID, "(none)"}},
       {"Compression: 04010202-0202-0800-060e-2b3404010101", "FrameLayout: FullFrame (0)", "StoredWidth: 960",
        "StoredHeight: 720", "FrameSampleSize: 288000", "ImageAspectRatio: 16/9", "HorizontalSubsampling: 1"}},
      {"dvcprohd-720p5994", "AVd1", project("720p 59.94", 1280, 720, 1),
       compression("DVCPro HD", "AVd1", 0, 8, 0, 26, 0), {60000, 1001}, 2,
       {{&kAAFCompression, "04010202-0202-0700-060e-2b3404010101"}, {&kAAFFrameSampleSize, "240000"},
        {&kAAFStoredRect, "0,0,960,720"}},
       {"Compression: 04010202-0202-0700-060e-2b3404010101", "FrameSampleSize: 240000"}},
      {"dnxhd-progressive", "AVdn", project("1080p 25", 1920, 1080, 1),
       compression("DNxHD 185", "AVdn", 1238, 8, 917504, 42, 0), {25, 1}, 2,
       {{&kAAFCompression, "0e040201-0204-0100-060e-2b3404010101"}, {&kAAFFrameLayout, "0"},
        {&kAAFStoredRect, "0,0,1920,1080"}, {&kAAFSampledRect, "0,0,1920,1080"},
        {&kAAFDisplayRect, "0,0,1920,1080"}, {&kAAFCDCIPadBits, "(none)"}, {&kAAFImageAlignmentFactor, "8192"},
        {&kAAFCDCIWhiteLevel, "255"}, {&kAAFCDCIColorRange, "235"}, {&kAAFResolutionID, "1238"},
        {&kAAFFrameSampleSize, "917504"}},
       {"FrameLayout: FullFrame (0)", "StoredHeight: 1080", "ResolutionID: 1238", "ImageAlignmentFactor: 8192"}},
      {"dnxhd-interlaced", "AVdn", project("1080i 50", 1920, 1080, 2),
       compression("DNxHD 185 X", "AVdn", 1241, 10, 917504, 21, 584), {25, 1}, 2,
       {{&kAAFFrameLayout, "1"}, {&kAAFStoredRect, "0,0,1920,540"}, {&kAAFSampledRect, "0,0,1920,540"},
        {&kAAFDisplayRect, "0,0,1920,540"}, {&kAAFCDCICompWidth, "10"}, {&kAAFCDCIPadBits, "4"},
        {&kAAFCDCIWhiteLevel, "1023"}, {&kAAFCDCIColorRange, "897"}, {&kAAFVideoLineMap, "21,584"}},
       {"FrameLayout: SeparateFields (1)", "StoredHeight: 540", "PaddingBits: 4", "ComponentWidth: 10",
        "VideoLineMap: [21, 584]"}},
      {"uncompressed-pal-25i-10bit", "AVup", project("25i PAL", 720, 576),
       compression("1:1 10bit", "AVup", 0, 10, 1073152, 15, 328), {25, 1}, 2,
       {{&kAAFFrameLayout, "3"}, {&kAAFCompression, "0e040301-0103-0100-060e-2b3404010101"},
        {&kAAFStoredRect, "0,0,720,592"}, {&kAAFSampledRect, "0,0,720,592"}, {&kAAFDisplayRect, "0,16,720,576"},
        {&kAAFAspectRatio, "4,3"}, {&kAAFCDCIPadBits, "4"}, {&kAAFRasterExtraValue, "7552"},
        {&kAAFCDCIWhiteLevel, "1023"}, {&kAAFCDCIColorRange, "897"}, {&kAAFFrameSampleSize, "1073152"}},
       {"FrameLayout: MixedFields (3)", "StoredHeight: 592", "DisplayYOffset: 16", "DisplayHeight: 576",
        "Compression: 0e040301-0103-0100-060e-2b3404010101", "WhiteReferenceLevel: 1023", "ColorRange: 897"}},
      {"uncompressed-1080i5994-8bit", "AV1x", project("1080i 59.94", 1920, 1080),
       compression("1:1", "AV1x", 0, 8, 4147200, 21, 584), {30000, 1001}, 2,
       {{&kAAFFrameLayout, "3"}, {&kAAFCompression, "(none)"}, {&kAAFAspectRatio, "16,9"},
        {&kAAFRasterExtraValue, "6144"}, {&kAAFStoredRect, "0,0,1920,1080"}, {&kAAFDisplayRect, "0,0,1920,1080"},
        {&kAAFCDCIPadBits, "(none)"}, {&kAAFCDCIWhiteLevel, "255"}},
       {"FrameLayout: MixedFields (3)", "ImageAspectRatio: 16/9"}},
      {"dv50-pal", "AVdv", project("25i PAL", 720, 576), compression("DV50", "AVdv", 142, 8, 288000, 23, 335),
       {25, 1}, 2,
       {{&kAAFCompression, "04010202-0202-0400-060e-2b3404010101"}, {&kAAFFrameLayout, "0"},
        {&kAAFStoredRect, "0,0,720,576"}, {&kAAFImageAlignmentFactor, "1"}, {&kAAFCDCIColorRange, "235"},
        {&kAAFResolutionID, "142"}},
       {"Compression: 04010202-0202-0400-060e-2b3404010101", "StoredHeight: 576"}},
      {"dv25-ntsc-iec", "AVdv", project("30i NTSC", 720, 480), compression("DV25 411", "AVdv", 140, 8, 120000, 23, 285),
       {30000, 1001}, 2,
       {{&kAAFCompression, "04010202-0201-0100-060e-2b3404010101"}, {&kAAFFrameLayout, "1"},
        {&kAAFStoredRect, "0,0,720,240"}, {&kAAFSampledRect, "0,0,720,240"}, {&kAAFDisplayRect, "0,0,720,240"},
        {&kAAFFrameSampleSize, "120000"}},
       {"Compression: 04010202-0201-0100-060e-2b3404010101", "FrameLayout: SeparateFields (1)",
        "StoredHeight: 240", "FrameSampleSize: 120000"}},
      {"dv25-pal-dvbased", "AVdv", project("25i PAL", 720, 576), compression("DV25 411", "AVdv", 140, 8, 144000),
       {25, 1}, 1, {{&kAAFCompression, "04010202-0202-0200-060e-2b3404010101"}, {&kAAFVideoLineMap, "0,0"}}, {}},
      {"dv25-avid", "AVdv", project("25i PAL", 720, 576), compression("DV25 411", "AVdv", 140, 8, 144000), {25, 1}, 0,
       {{&kAAFCompression, "edb35390-6d30-11d3-a036-006094eb75cb"}}, {}},
      {"imx50-ntsc", "mx5n", project("30i NTSC", 720, 486), compression("IMX 50", "AVmp", 162, 8, 208541, 7, 270),
       {30000, 1001}, 2,
       {{&kAAFCompression, "04010202-0102-0106-060e-2b3404010101"}, {&kAAFFrameLayout, "1"},
        {&kAAFStoredRect, "0,0,720,256"}, {&kAAFSampledRect, "0,0,720,256"}, {&kAAFDisplayRect, "0,13,720,243"}},
       {"StoredHeight: 256", "SampledHeight: 256", "DisplayYOffset: 13", "DisplayHeight: 243"}},
      {"imx50-pal", "mx5p", project("25i PAL", 720, 576), compression("IMX 50", "AVmp", 162, 8, 250000, 7, 320),
       {25, 1}, 2,
       {{&kAAFCompression, "04010202-0102-0105-060e-2b3404010101"}, {&kAAFStoredRect, "0,0,720,304"},
        {&kAAFSampledRect, "0,0,720,304"}, {&kAAFDisplayRect, "0,16,720,288"}},
       {"StoredHeight: 304"}},
      {"jpeg-pal", "AVDJ", project("25i PAL", 720, 576), compression("2:1", "AVDJ", 76, 8, 0), {25, 1}, 2,
       {{&kAAFPixelFormat, "1"}, {&kAAFFrameLayout, "1"}, {&kAAFStoredRect, "0,0,720,296"},
        {&kAAFSampledRect, "0,0,720,296"}, {&kAAFDisplayRect, "0,8,720,288"}, {&kAAFVideoLineMap, "16,278"},
        {&kAAFCDCIColorSiting, "4"}, {&kAAFResolutionID, "76"},
        {&kAAFCompression, "0e040201-0201-0107-060e-2b3404010101"}, {&kAAFAspectRatio, "(none)"}},
       {"StoredHeight: 296", "VerticalSubsampling: 1", "ColorSiting: Rec601 (4)",
        "CodecDefinition: -> 18634f8c-3bab-11d3-bfd6-00104bc9156d (JPEG)"}},
      {"jpeg-ntsc", "AVDJ", project("30i NTSC", 720, 486), compression("2:1", "AVDJ", 76, 8, 0, 7, 270),
       {30000, 1001}, 2, {{&kAAFStoredRect, "0,0,720,248"}, {&kAAFDisplayRect, "0,5,720,243"},
                          {&kAAFVideoLineMap, "7,270"}}, {}},
      // No specifiers, hence no compression label: the descriptor keeps the
      // library's defaults and still saves.
      {"dvcprohd-plain", "dvhp", project("1080i 50", 1920, 1080), compression("DVCPro HD", "AVd1", 0, 8, 576000),
       {25, 1}, 2, {{&kAAFCompression, "(none)"}, {&kAAFFrameLayout, "(none)"}},
       {"StoredHeight: 0", "StoredWidth: 0", "FrameLayout: FullFrame (0)", "VideoLineMap: [0, 0]",
        "ImageAspectRatio: 4/3", "CodecDefinition: -> 1b1823a2-f549-44b9-9919-4bf0c9ad4351"}},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.name);
    setSettingDvCompressionType(c.dvCompressionType);
    choose(c.project, c.compression);
    EssenceWriter w(file(std::string(c.name) + ".aaf"), kOptions);
    uintptr_t master = 0;
    ASSERT_EQ(w.CreateMasterMob(c.name, nullptr, &master, false), 0);
    FcpVideoSourceDesc video;
    video.codec = fourCC(c.codec);
    ASSERT_EQ(w.OpenVideoMedia(master, 0, 0, 1, c.rate.numerator, c.rate.denominator, &video), 0);
    ASSERT_TRUE(w.access());
    AafPtr<IAAFEssenceFormat> format;
    ASSERT_EQ(w.access()->GetFileFormat(nullptr, format.out()), 0);
    for (const Spec& s : c.specifiers) EXPECT_EQ(specifierText(format.get(), *s.id), s.value) << auidText(*s.id);
    std::vector<uint8_t> frame(1000, 0x42);
    FcpMediaBlock block{frame.data(), frame.size()};
    ASSERT_EQ(w.WriteVideoSamples(master, 1, &block), 0);
    ASSERT_EQ(w.CloseVideoMedia(), 0);
    w.ReleaseObject(&master);
    std::string text = aaftest::contentOf(w.saveAndDump());
    for (const std::string& line : c.descriptor) EXPECT_EQ(aaftest::count(text, line), 1) << line << "\n" << text;
  }
}

// The bytes a family's frames are written as: an IMX frame loses its 20-byte
// header and is filled with zero bytes past the next whole 4096 bytes; a
// short 'AVup' frame gets zero bytes before it up to the compression's frame
// size; an IMX frame shorter than its header is refused and writes nothing.
TEST_F(AafEssence, FrameTransforms) {
  struct Case {
    const char* codec;
    size_t frameSize;    // bytes handed over
    int32_t compressionFrame;
    size_t zerosBefore;  // of the bytes written
    size_t from, to;     // the part of the frame written
    size_t zerosAfter;
  };
  const Case cases[] = {
      {"mx4p", 20 + 8192, 250000, 0, 20, 20 + 8192, 4096},
      {"mx4p", 20 + 100, 250000, 0, 20, 120, 4096 - 100},
      {"AVmp", 20, 250000, 0, 20, 20, 4096},
      {"AVup", 100, 160, 60, 0, 100, 0},
      {"AVup", 200, 160, 0, 0, 200, 0},
      {"AVdv", 100, 160, 0, 0, 100, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.frameSize));
    choose(project("25i PAL", 720, 576), compression("test", c.codec, 1, 8, c.compressionFrame));
    std::string path = file("transform" + std::to_string(++n) + ".aaf");
    EssenceWriter w(path, kOptions);
    uintptr_t master = 0;
    ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
    FcpVideoSourceDesc video;
    video.codec = fourCC(c.codec);
    ASSERT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, &video), 0);
    std::vector<uint8_t> frame(c.frameSize);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(1 + i % 251);
    FcpMediaBlock block{frame.data(), frame.size()};
    ASSERT_EQ(w.WriteVideoSamples(master, 1, &block), 0);
    // The caller's frame is not changed.
    EXPECT_EQ(frame[0], 1);
    std::vector<uint8_t> expected(c.zerosBefore, 0);
    expected.insert(expected.end(), frame.begin() + long(c.from), frame.begin() + long(c.to));
    expected.insert(expected.end(), c.zerosAfter, 0);
    aafLength_t size = 0;
    ASSERT_EQ(w.data()->GetSize(&size), 0);
    EXPECT_EQ(uint64_t(size), expected.size());
    ASSERT_EQ(w.CloseVideoMedia(), 0);
    w.ReleaseObject(&master);
    w.saveAndDump();
    std::string out = file("transform" + std::to_string(n) + ".bin");
    int status = -1;
    std::string text = aaftest::run(aaftest::tool("aafdump.py") + " --skip-meta --extract 0 " + aaftest::quote(out) +
                                        " " + aaftest::quote(path) + " 2>&1",
                                    &status);
    ASSERT_EQ(status, 0) << text;
    EXPECT_EQ(readBytes(out), expected);
  }
}

// Frames the library does not take are not counted: an IMX frame shorter than
// its header is refused (0x80000003) with nothing written, and the medium's
// length counts the frames written.
TEST_F(AafEssence, ShortImxFramesAreRefused) {
  choose(project("25i PAL", 720, 576), compression("IMX 50", "AVmp", 162, 8, 250000, 7, 320));
  EssenceWriter w(file("imx.aaf"), kOptions);
  uintptr_t master = 0;
  ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
  FcpVideoSourceDesc video;
  video.codec = fourCC("mx5p");
  ASSERT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, &video), 0);
  std::vector<uint8_t> good(20 + 5000, 7), bad(19, 9);
  FcpMediaBlock goodBlock{good.data(), good.size()}, badBlock{bad.data(), bad.size()}, none{};
  ASSERT_EQ(w.WriteVideoSamples(master, 1, &goodBlock), 0);
  EXPECT_EQ(w.WriteVideoSamples(master, 1, &badBlock), int32_t(0x80000003));
  EXPECT_EQ(w.WriteVideoSamples(master, 1, &none), int32_t(0x80000003));
  EXPECT_EQ(w.WriteVideoSamples(master, 1, nullptr), int32_t(0x80000003));
  ASSERT_EQ(w.WriteVideoSamples(master, 1, &goodBlock), 0);
  EXPECT_EQ(w.written(), 2u);
  aafLength_t size = 0;
  ASSERT_EQ(w.data()->GetSize(&size), 0);
  EXPECT_EQ(size, 2 * 8192);
  EXPECT_EQ(log.count("IMX frame of 19 bytes"), 1);
  ASSERT_EQ(w.CloseVideoMedia(), 0);
  w.ReleaseObject(&master);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "Length: 2\n"), 3) << text;  // descriptor, file and master slots
}

// Closing audio names the master slot after its number and gives it the
// physical track one lower; the file mob is named "Audio File" and its slot,
// named after the track, refers to the source mob's slot of the master slot's
// number.
TEST_F(AafEssence, AudioCloseNamesTheSlotsAndReferencesTheSourceMob) {
  EssenceWriter w(file("audio.aaf"), kOptions);
  uintptr_t master = 0, tape = 0;
  ASSERT_EQ(w.CreateMasterMob("clip", nullptr, &master, false), 0);
  ASSERT_EQ(w.CreateTapeMob(2, "reel", nullptr, nullptr, &tape), 0);
  ASSERT_EQ(w.OpenAudioMedia(master, 0, tape, 3, 1, 25, 1, 48000, 1, 3), 0);
  EXPECT_EQ(log.count("   opening media 3 (1) [24]"), 1);
  std::vector<uint8_t> samples(3 * 1920, 0x21);
  FcpMediaBlock block{samples.data(), samples.size()};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(w.WriteAudioSamples(master, 1920, &block), 0);
  EXPECT_EQ(log.count("   AAF write 1920 9600"), 1);
  ASSERT_EQ(w.CloseAudioMedia(), 0);
  EXPECT_EQ(w.access(), nullptr);
  // Nothing open: writes and closes do nothing.
  EXPECT_EQ(w.WriteAudioSamples(master, 1920, &block), 0);
  EXPECT_EQ(w.CloseAudioMedia(), 0);
  EXPECT_EQ(log.count("** AAF write (no essence)"), 1);

  AafPtr<IAAFMob> tapeMob;
  ASSERT_EQ(tapeMob.query(FcpAafExport::fromHandle(tape), IID_IAAFMob), 0);
  aafMobID_t tapeId{};
  ASSERT_EQ(tapeMob->GetMobID(&tapeId), 0);
  w.ReleaseObject(&master);
  w.ReleaseObject(&tape);
  std::string text = aaftest::contentOf(w.saveAndDump());
  // The master slot.
  size_t masterAt = text.find("MasterMob");
  ASSERT_NE(masterAt, std::string::npos) << text;
  std::string masterText = text.substr(masterAt, text.find(": SourceMob", masterAt) - masterAt);
  EXPECT_EQ(aaftest::count(masterText, "SlotName: \"A3\""), 1) << masterText;
  EXPECT_EQ(aaftest::count(masterText, "PhysicalTrackNumber: 2"), 1) << masterText;
  EXPECT_EQ(aaftest::count(masterText, "Length: 5\n"), 1) << masterText;  // 9600 samples are 5 frames
  // The file mob.
  size_t fileAt = text.find("Name: \"Audio File\"");
  ASSERT_NE(fileAt, std::string::npos) << text;
  size_t fileEnd = text.find("EssenceDescription", fileAt);
  std::string fileText = text.substr(fileAt, text.find("\n", text.find("SourceMobSlotID", fileAt)) - fileAt);
  EXPECT_EQ(aaftest::count(fileText, "SlotName: \"A2\""), 1) << fileText;
  EXPECT_EQ(aaftest::count(fileText, "SourceID: " + mobIdText(tapeId)), 1) << fileText;
  EXPECT_EQ(aaftest::count(fileText, "SourceMobSlotID: 3"), 1) << fileText;
  EXPECT_NE(fileEnd, std::string::npos);
  EXPECT_EQ(aaftest::count(text, "Summary: bytes(44) 52494646"), 1) << text;
}

// Codecs that are not embedded: 'AVUI' is refused with 0x80000008 (no log
// line), any other unknown codec with -2005 and a log line; the writes and
// the close that follow find no essence and do nothing.
TEST_F(AafEssence, CodecsThatAreNotEmbeddedWriteNothing) {
  EssenceWriter w(file("none.aaf"), kOptions);
  uintptr_t master = 0;
  ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
  FcpVideoSourceDesc video;
  video.codec = fourCC("AVUI");
  EXPECT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, &video), int32_t(0x80000008));
  EXPECT_EQ(log.count("** open video"), 0);
  video.codec = fourCC("avc1");
  EXPECT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, &video), -2005);
  EXPECT_EQ(log.count("** open video 'avc1' unsupported"), 1);
  EXPECT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, nullptr), -2005);
  std::vector<uint8_t> frame(100, 1);
  FcpMediaBlock block{frame.data(), frame.size()};
  EXPECT_EQ(w.WriteVideoSamples(master, 1, &block), 0);
  EXPECT_EQ(w.WriteVideoSamples(master, 1, nullptr), 0);
  EXPECT_EQ(w.CloseVideoMedia(), 0);
  EXPECT_EQ(w.WriteAudioSamples(master, 10, &block), 0);
  EXPECT_EQ(w.CloseAudioMedia(), 0);
  EXPECT_EQ(w.WriteMediaData(master, 10, 0, nullptr), 0);
  EXPECT_EQ(w.WriteVideoMediaData(master, 10, 0, nullptr), 0);
  EXPECT_EQ(log.count("** AAF write (no essence)"), 3);
  w.ReleaseObject(&master);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "EssenceData"), 0) << text;
}

// A write the library refuses, past what a file of 512-byte sectors can hold
// or on a full disk (the file size limit stands in for one), is logged (the
// first with the setting that gives 4 KiB sectors), recorded as the export's
// unexpected error, and the medium takes no more writes (a later block would
// leave a gap). The file saves with the samples written before, at their
// true length.
TEST_F(AafEssence, ARefusedWriteIsReportedAndEndsTheMediumsWrites) {
  struct Case {
    const char* name;
    bool diskFull;
    AAFRESULT refusal;
    int settingLines;
  };
  const Case cases[] = {{"limit", false, AAFRESULT_FILE_SIZE_LIMIT, 1}, {"disk", true, AAFRESULT_STREAM_FULL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FcpExportContext::instance().record.firstOsError = 0;
    AAFTestSetEssenceLimit512(c.diskFull ? 0 : 200000);
    const int settingsBefore = log.count("\"aaf4kblocksize\"");
    EssenceWriter w(file(std::string(c.name) + ".aaf"), kOptions);
    uintptr_t master = 0;
    ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
    ASSERT_EQ(w.OpenAudioMedia(master, 0, 0, 1, 1, 25, 1, 48000, 1, 2), 0);
    std::vector<uint8_t> samples(2 * 19200, 0x31);
    FcpMediaBlock block{samples.data(), samples.size()};
    std::vector<uint8_t> few(20, 0x32);
    FcpMediaBlock small{few.data(), few.size()};
    int refused = 0;
    {
      struct sigaction ignore {}, saved {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGXFSZ, &ignore, &saved);
      rlimit before{};
      getrlimit(RLIMIT_FSIZE, &before);
      if (c.diskFull) {
        rlimit lowered = before;
        lowered.rlim_cur = 200000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
      }
      for (int i = 0; i < 8; ++i)
        if (w.WriteAudioSamples(master, 19200, &block) == c.refusal) ++refused;
      EXPECT_EQ(w.WriteAudioSamples(master, 10, &small), c.refusal);
      setrlimit(RLIMIT_FSIZE, &before);
      sigaction(SIGXFSZ, &saved, nullptr);
    }
    EXPECT_EQ(refused, 3);  // 44 + 5 x 38400 bytes fit 200000
    EXPECT_EQ(w.written(), 5u * 19200);
    char line[64];
    std::snprintf(line, sizeof line, "** AAF write refused 0x%x (slot 1)", unsigned(c.refusal));
    EXPECT_EQ(log.count(line), 1);
    EXPECT_EQ(log.count("\"aaf4kblocksize\"") - settingsBefore, c.settingLines);
    std::snprintf(line, sizeof line, "unexpected err: 0x%08x", unsigned(c.refusal));
    EXPECT_EQ(log.count(line), 1);
    EXPECT_EQ(FcpExportContext::instance().record.firstOsError, c.refusal);
    ASSERT_EQ(w.CloseAudioMedia(), 0);
    w.ReleaseObject(&master);
    std::string text = aaftest::contentOf(w.saveAndDump());
    EXPECT_EQ(aaftest::count(text, "Length: 96000\n"), 2) << text;  // descriptor and file slot
    EXPECT_EQ(aaftest::count(text, "size=192044 "), 1) << text;
  }
  FcpExportContext::instance().record.firstOsError = 0;
  AAFTestSetEssenceLimit512(0);
}

// The branches of the MXF writer, which uses these operations on a file of
// the KLV kind: its audio descriptors get the MXF container, its picture
// descriptors the MXF container and the codec without compression in place
// of the video essence codec; the file saves and reads back as MXF.
class MxfBranchWriter : public EssenceWriter {
 public:
  explicit MxfBranchWriter(const std::string& path) : EssenceWriter(path, kOptions, kAAFFileKind_AafKlvBinary) {}
  bool IsMxf() override { return true; }
  bool IsAaf() override { return false; }
  // The MXF writer's audio open: PCM essence.
  int32_t openPcm(uintptr_t master, uint32_t slot) {
    masterMob = fromHandle(master);
    masterSlotId = slot;
    channels = 1;
    editRate = {25, 1};
    sampleRate = {48000, 1};
    bytesPerSample = 2;
    return CreateAudioEssence(kAAFCodecPCM);
  }
  IAAFEssenceDescriptor* descriptorOf(uintptr_t master, uint32_t slot) {
    IAAFEssenceDescriptor* d = nullptr;
    EXPECT_EQ(GetEssenceDescriptor(fromHandle(master), slot, &d), 0);
    return d;
  }
};

TEST_F(AafEssence, MxfBranches) {
  for (bool video : {true, false}) {
    SCOPED_TRACE(video ? "video" : "audio");
    choose(project("1080i 50", 1920, 1080), compression("DNxHD 120", "AVdn", 1242, 4096, 21, 584));
    std::string path = file(video ? "video.mxf" : "audio.mxf");
    {
      MxfBranchWriter w(path);
      uintptr_t master = 0;
      ASSERT_EQ(w.CreateMasterMob("m", nullptr, &master, false), 0);
      std::vector<uint8_t> bytes(4096, 0x44);
      FcpMediaBlock block{bytes.data(), bytes.size()};
      if (video) {
        FcpVideoSourceDesc source;
        source.codec = fourCC("AVdn");
        ASSERT_EQ(w.OpenVideoMedia(master, 0, 0, 1, 25, 1, &source), 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(w.WriteVideoSamples(master, 1, &block), 0);
        ASSERT_EQ(w.CloseVideoMedia(), 0);
        // The MXF writer still holds them.
        EXPECT_TRUE(w.access());
        EXPECT_TRUE(w.data());
      } else {
        ASSERT_EQ(w.openPcm(master, 1), 0);
        ASSERT_EQ(w.WriteAudioSamples(master, 2048, &block), 0);
        ASSERT_EQ(w.CloseAudioMedia(), 0);
      }
      AafPtr<IAAFEssenceDescriptor> descriptor(w.descriptorOf(master, 1));
      AafPtr<IAAFFileDescriptor> fileDescriptor;
      ASSERT_EQ(fileDescriptor.query(descriptor.get(), IID_IAAFFileDescriptor), 0);
      AafPtr<IAAFContainerDef> container;
      ASSERT_EQ(fileDescriptor->GetContainerFormat(container.out()), 0);
      AafPtr<IAAFDefObject> containerObject;
      ASSERT_EQ(containerObject.query(container.get(), IID_IAAFDefObject), 0);
      aafUID_t id{};
      ASSERT_EQ(containerObject->GetAUID(&id), 0);
      EXPECT_EQ(auidText(id), "4b464141-000d-4d4f-060e-2b34010101ff");
      AafPtr<IAAFCodecDef> codec;
      ASSERT_EQ(fileDescriptor->GetCodecDef(codec.out()), 0);
      AafPtr<IAAFDefObject> codecObject;
      ASSERT_EQ(codecObject.query(codec.get(), IID_IAAFDefObject), 0);
      ASSERT_EQ(codecObject->GetAUID(&id), 0);
      EXPECT_EQ(auidText(id), video ? "568fb761-9458-11d2-8089-006008143e6f" : "90ac17c8-e3e2-4596-9e9e-a6dd1c70c892");
      w.ReleaseObject(&master);
      EXPECT_EQ(w.save(), 0) << AAFGetLastErrorText();
    }
    int status = -1;
    std::string text = aaftest::run(aaftest::tool("mxfcheck.py") + " " + aaftest::quote(path) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(aaftest::count(text, "essence: "), 1) << text;
  }
}

// An export that embeds more media than the process may open files: every
// medium's essence lives in the file's one spool, so 3000 short media embed
// and save under an open-file limit of 256.
TEST_F(AafEssence, ThousandsOfMediaUnderAnOpenFileLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const int kMedia = 3000;
  EssenceWriter w(file("many.aaf"), kOptions, true);
  std::vector<uint8_t> samples(2 * 480, 0x55);
  FcpMediaBlock block{samples.data(), samples.size()};
  for (int i = 0; i < kMedia; ++i) {
    uintptr_t master = 0;
    ASSERT_EQ(w.CreateMasterMob(("clip " + std::to_string(i)).c_str(), nullptr, &master, false), 0);
    ASSERT_EQ(w.OpenAudioMedia(master, 0, 0, 1, 1, 25, 1, 48000, 1, 2), 0) << i;
    ASSERT_EQ(w.WriteAudioSamples(master, 480, &block), 0) << i;
    ASSERT_EQ(w.CloseAudioMedia(), 0) << i;
    w.ReleaseObject(&master);
  }
  AAFRESULT saved_ = w.save();
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(saved_, 0) << AAFGetLastErrorText();
  int status = -1;
  std::string text = aaftest::dump(w.path(), &status);
  ASSERT_EQ(status, 0) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
  EXPECT_EQ(aaftest::count(text, "stream Data-2702 size=1004 "), kMedia);
  EXPECT_EQ(aaftest::count(text, "Name: \"Audio File\""), kMedia);
}

// A medium that is opened while another is still open: the first is let go
// with its essence at its true length.
TEST_F(AafEssence, AMediumLeftOpenKeepsWhatItHolds) {
  EssenceWriter w(file("open.aaf"), kOptions);
  uintptr_t first = 0, second = 0;
  ASSERT_EQ(w.CreateMasterMob("first", nullptr, &first, false), 0);
  ASSERT_EQ(w.CreateMasterMob("second", nullptr, &second, false), 0);
  std::vector<uint8_t> samples(2 * 960, 0x12);
  FcpMediaBlock block{samples.data(), samples.size()};
  ASSERT_EQ(w.OpenAudioMedia(first, 0, 0, 1, 1, 25, 1, 48000, 1, 2), 0);
  ASSERT_EQ(w.WriteAudioSamples(first, 960, &block), 0);
  ASSERT_EQ(w.OpenAudioMedia(second, 0, 0, 1, 1, 25, 1, 48000, 1, 2), 0);
  EXPECT_EQ(log.count("** AAF media of slot 1 was not closed"), 1);
  ASSERT_EQ(w.WriteAudioSamples(second, 960, &block), 0);
  ASSERT_EQ(w.WriteAudioSamples(second, 960, &block), 0);
  ASSERT_EQ(w.CloseAudioMedia(), 0);
  w.ReleaseObject(&first);
  w.ReleaseObject(&second);
  std::string text = aaftest::contentOf(w.saveAndDump());
  EXPECT_EQ(aaftest::count(text, "Length: 960\n"), 2) << text;   // the first: descriptor and file slot
  EXPECT_EQ(aaftest::count(text, "Length: 1920\n"), 2) << text;  // the second
  EXPECT_EQ(aaftest::count(text, "size=1964 "), 1) << text;
  EXPECT_EQ(aaftest::count(text, "size=3884 "), 1) << text;
}

}  // namespace
