// The movie export's presets: one for every project type and compression
// the project-types file offers, chosen by colour space and codec
// revision, their codec and picture size read and set; and every preset
// encodes, as ffprobe reads it back.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "media/ExportSettingsInfo.h"
#include "platform/media/QtAtomContainer.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtMovie.h"
#include "platform/media/QtMovieExporter.h"
#include "share/Settings.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

using mediafix::MediaFixtures;

// The size is passed along, so zero bytes inside the settings do not end the string and text after
// them can still be found.
std::string text(const Handle& h) { return std::string(reinterpret_cast<const char*>(h.bytes()), h.size()); }

// The (project type, compression) pairs the project-types file offers.
std::set<std::pair<std::string, std::string>> offeredPairs() {
  std::string xml = TempHome::readFile(std::string(VANTREL_RESOURCE_DIR) + "/FCPProjectTypes.xml");
  std::set<std::pair<std::string, std::string>> pairs;
  // Only entries with enable="1" directly after the name match. [\s\S] also matches line breaks,
  // and the lazy *? stops at the first closing tag, so that one entry does not swallow the next.
  std::regex entry("<entry name=\"([^\"]+)\" enable=\"1\">([\\s\\S]*?)</entry>");
  std::regex compression("<compression name=\"([^\"]+)\"");
  for (auto e = std::sregex_iterator(xml.begin(), xml.end(), entry); e != std::sregex_iterator(); ++e) {
    // The iterators of the inner loop point into this string, so it has to be a named copy that
    // lives as long as the loop.
    std::string body = (*e)[2];
    for (auto c = std::sregex_iterator(body.begin(), body.end(), compression); c != std::sregex_iterator(); ++c) {
      // The set keeps a pair once, even if the file names it several times.
      pairs.emplace((*e)[1], (*c)[1]);
    }
  }
  return pairs;
}

class ExportSettings : public ::testing::Test {
 protected:
  // The settings are shared by the whole process, and one test changes the codec revision, so the
  // defaults are restored on both sides of each test.
  void SetUp() override { resetSettingsToDefaults(); }
  void TearDown() override { resetSettingsToDefaults(); }
};

TEST_F(ExportSettings, EveryOfferedPairHasPresets) {
  std::set<std::pair<std::string, std::string>> pairs = offeredPairs();
  // Guards the loop below: if the file were not found or its layout changed, there would be no
  // pairs and the loop would pass without checking anything.
  ASSERT_GT(pairs.size(), 80u);
  for (const auto& p : pairs) {
    TList<ExportSettingsInfo> list;
    // RGB is asked for here, so each offered pair needs at least one preset in that colour space.
    int32_t n = collectExportSettings(p.first.c_str(), p.second.c_str(), true, &list);
    list.removeAll(0);
    EXPECT_GE(n, 1) << p.first << " / " << p.second;
  }
  // And nothing the file does not offer, but the project type it keeps
  // without offering it.
  for (int32_t i = 0; i < exportSettingsCount(); ++i) {
    const ExportSettingsInfo* info = exportSettingsAt(i);
    if (std::string(info->format) == "24p PAL") continue;
    EXPECT_EQ(pairs.count({info->format, info->resolution}), 1u) << info->format << " / " << info->resolution;
  }
}

TEST_F(ExportSettings, CollectByColourSpace) {
  // A pair can have several presets in one colour space that differ in codec revision, as 2:1 does
  // with 10500 and 10900. DV25 411 has one for RGB and none for the other space. Unknown or empty
  // names give 0 and an empty list.
  struct Case {
    const char* project;
    const char* compression;
    bool rgb;
    int32_t count;
  };
  const Case cases[] = {
      {"25i PAL", "2:1", true, 2},         {"25i PAL", "2:1", false, 2},      {"25i PAL", "DV25 411", true, 1},
      {"25i PAL", "DV25 411", false, 0},   {"1080i 50", "DNxHD 185 X", true, 1}, {"25i PAL", "DNxHD 120", true, 0},
      {"", "", true, 0},                   {"30i NTSC", "IMX 50", true, 1},
  };
  for (const Case& c : cases) {
    TList<ExportSettingsInfo> list;
    EXPECT_EQ(collectExportSettings(c.project, c.compression, c.rgb, &list), c.count)
        << c.project << " / " << c.compression << " rgb " << c.rgb;
    // The returned count and the number of entries added to the list have to agree.
    EXPECT_EQ(list.count(), c.count);
    list.removeAll(0);
  }
}

TEST_F(ExportSettings, ChooseByColourSpaceAndRevision) {
  // The choice takes the highest revision that does not exceed the setting: 10700 lies between
  // 10500 and 10900 and gives 10500. With the setting at 0 the highest is taken. If the colour
  // space has no preset, RGB is tried instead, which finds DV25 411 but nothing for DNxHD 120 in
  // 25i PAL.
  struct Case {
    const char* project;
    const char* compression;
    bool rgb;
    int revisionSetting;
    const char* chosen;  // the settings line logged; "" when none
    bool forced;         // "** no candidates; force RGB"
    const char* in;      // text the chosen settings hold
  };
  const Case cases[] = {
      {"25i PAL", "DV25 411", true, 0, "   settings '25i PAL' 'DV25 411' rev:10900", false, "dvvideo pix_fmt=yuv411p"},
      {"25i PAL", "DV25 411", false, 0, "   settings '25i PAL' 'DV25 411' rev:10900", true, "dvvideo"},
      {"25i PAL", "2:1", true, 0, "   settings '25i PAL' '2:1' rev:10900", false, "qscale=2 field_pad=8 order=tff"},
      {"25i PAL", "2:1", false, 0, "   settings '25i PAL' '2:1' rev:10900", false, "qscale=2 field_pad=8 order=tff rgb=video"},
      {"25i PAL", "2:1", true, 10700, "   settings '25i PAL' '2:1' rev:10500", false, "qscale=4"},
      {"25i PAL", "2:1", true, 10500, "   settings '25i PAL' '2:1' rev:10500", false, "qscale=4"},
      {"25i PAL", "2:1", true, 10900, "   settings '25i PAL' '2:1' rev:10900", false, "qscale=2"},
      // No revision at or below the setting: the highest.
      {"25i PAL", "2:1", true, 10300, "   settings '25i PAL' '2:1' rev:10900", false, "qscale=2"},
      {"25i PAL", "DNxHD 120", true, 0, "", false, ""},
      {"25i PAL", "DNxHD 120", false, 0, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.project) + " / " + c.compression + " rgb " + std::to_string(c.rgb) + " rev " +
                 std::to_string(c.revisionSetting));
    TestLog log;
    // The revision is a shared setting and not an argument, so each row sets its own and does not
    // inherit the one before.
    setSettingAvidCodecRevision(c.revisionSetting);
    // The codec passed is the same on each row, so different results come from the project,
    // compression, colour space and revision alone.
    Handle h = chooseExportSettings(c.project, c.compression, qtFourCC("AVdv"), c.rgb, log.file());
    // The fallback is logged only when something other than RGB was asked for. An RGB request
    // without candidates ends there, as there is nothing left to try.
    EXPECT_EQ(log.count("** no candidates; force RGB"), c.forced ? 1 : 0) << log.text();
    if (*c.chosen) {
      ASSERT_TRUE(h.valid());
      EXPECT_EQ(log.count(c.chosen), 1) << log.text();
      EXPECT_NE(text(h).find(c.in), std::string::npos) << text(h);
      // This also covers the forced row: it asked for the other colour space but was given an RGB
      // preset, which must not carry rgb=video.
      if (std::string(c.in).find("rgb=video") == std::string::npos) {
        EXPECT_EQ(text(h).find("rgb=video"), std::string::npos);
      }
    } else {
      EXPECT_FALSE(h.valid());
      EXPECT_EQ(log.count("   settings '"), 0);
    }
    // The settings handed out belong to the caller, who has to dispose of them.
    h.dispose();
  }
}

TEST_F(ExportSettings, CodecAndSizeOfTheSettings) {
  // The log is optional; null is accepted here.
  Handle h = chooseExportSettings("1080i 50", "DNxHD 120", qtFourCC("AVdn"), true, nullptr);
  ASSERT_TRUE(h.valid());
  uint32_t codec = 0;
  std::string name;
  EXPECT_EQ(getSettingsCodec(h, &codec, &name), 0);
  EXPECT_EQ(codec, qtFourCC("AVdn"));
  EXPECT_EQ(name, "Avid DNxHD Codec");

  EXPECT_EQ(setSettingsSize(&h, 1440, 1080), 0);
  QtAtomContainer c;
  ASSERT_EQ(QtAtomContainer::fromBytes(h.bytes(), h.size(), &c), 0);
  // Child indexes count from 1, and 0 stands for an atom that was not found.
  QtAtomContainer::Atom size = c.findChildByIndex(c.root(), qtFourCC("isiz"), 1);
  ASSERT_NE(size, 0);
  EXPECT_EQ(qtBe32(c.data(c.findChildByIndex(size, qtFourCC("iwdt"), 1))), 1440u);
  EXPECT_EQ(qtBe32(c.data(c.findChildByIndex(size, qtFourCC("ihgt"), 1))), 1080u);
  // Changing the size must leave the codec as it was. The name is optional and may be null.
  EXPECT_EQ(getSettingsCodec(h, &codec, nullptr), 0);
  EXPECT_EQ(codec, qtFourCC("AVdn"));

  // A size of nothing, or settings without the atoms, are refused.
  EXPECT_EQ(setSettingsSize(&h, 0, 1080), -50);
  EXPECT_EQ(setSettingsSize(&h, 1920, 0), -50);
  QtAtomContainer bare;
  QtAtomContainer::Atom video = 0;
  bare.insertChild(bare.root(), qtFourCC("vide"), 1, nullptr, 0, &video);
  // The codec's four characters are complete at offset 2, after the two bytes of depth, but the
  // atom is refused all the same because it is too short as a whole.
  uint8_t shortSpatial[6] = {0, 24, 'A', 'V', 'd', 'n'};
  bare.insertChild(video, qtFourCC("sptl"), 1, shortSpatial, sizeof shortSpatial, nullptr);
  Handle b = Handle::allocate(bare.bytes().size());
  std::memcpy(b.bytes(), bare.bytes().data(), bare.bytes().size());
  // There is a video atom here but no size atom inside it; the call refuses the settings and does
  // not add one.
  EXPECT_EQ(setSettingsSize(&b, 720, 576), -50);
  EXPECT_EQ(getSettingsCodec(b, &codec, nullptr), -50) << "a spatial atom shorter than 14 bytes";
  // A container without children still has bytes of its own, so this is a readable container
  // without a video atom and not an empty handle. The empty handle is tried separately below.
  Handle empty = Handle::allocate(QtAtomContainer().bytes().size());
  std::memcpy(empty.bytes(), QtAtomContainer().bytes().data(), empty.size());
  EXPECT_EQ(getSettingsCodec(empty, &codec, nullptr), -50);
  EXPECT_EQ(getSettingsCodec(Handle(), &codec, nullptr), -50);
  EXPECT_EQ(setSettingsSize(nullptr, 720, 576), -50);
  h.dispose();
  b.dispose();
  empty.dispose();
}

// What ffprobe finds in the movie every preset makes of one frame.
struct Made {
  std::string codec, tag, size;
  int packets = 0;
  int packetBytes = 0;
};

// Exports a single frame with each preset in turn and lets ffprobe read the file back. A preset
// that parses but cannot be encoded, or that yields another codec than its settings name, fails
// here.
TEST_F(ExportSettings, EveryPresetEncodes) {
  TempHome home;
  MediaFixtures fixtures(home.path());
  std::string source = fixtures.ffmpegVideo("source.mov", "testsrc=size=720x576:rate=25", 1, "-c:v prores_ks");
  ASSERT_FALSE(source.empty());
  std::unique_ptr<QtMovie> movie;
  ASSERT_EQ(QtMovie::open(source.c_str(), &movie), 0);
  // The index counts from 1, so this is the first video track.
  const QtTrack* track = movie->indTrackOfType(1, qtFourCC("vide"));
  ASSERT_TRUE(track);
  for (int32_t i = 0; i < exportSettingsCount(); ++i) {
    const ExportSettingsInfo* info = exportSettingsAt(i);
    std::string label = std::string(info->format) + " / " + info->resolution + " " + std::to_string(info->revision) +
                        " " + std::to_string(info->colourSpace);
    SCOPED_TRACE(label);
    QtAtomContainer settings;
    ASSERT_EQ(QtAtomContainer::fromBytes(info->settings, static_cast<size_t>(info->size), &settings), 0);
    std::unique_ptr<QtMovieExporter> exporter;
    ASSERT_EQ(QtMovieExporter::open(qtFourCC("spit"), qtFourCC("MooV"), qtFourCC("appl"), &exporter), 0);
    exporter->setSettingsFromAtomContainer(settings);
    // One frame at the project type's rate, as its sources come.
    std::string format = info->format;
    bool ntsc = format.find("NTSC") != std::string::npos;
    // A format whose name matches none of the tests below keeps 25/1, as 25i PAL does. A 24p
    // format runs at 24000/1001 if NTSC is in its name and at 24 otherwise.
    uint32_t rate[2] = {25, 1};
    if (format.find("23.976") != std::string::npos) {
      rate[0] = 24000, rate[1] = 1001;
    } else if (format.find("59.94") != std::string::npos) {
      rate[0] = 60000, rate[1] = 1001;
    } else if (format.find("29.97") != std::string::npos || format == "30i NTSC") {
      rate[0] = 30000, rate[1] = 1001;
    } else if (format.find("24p") != std::string::npos || format == "1080p 24") {
      rate[0] = ntsc ? 24000 : 24, rate[1] = ntsc ? 1001 : 1;
    } else if (format.find(" 50") != std::string::npos) {
      // Only the numerator changes, since the denominator is already 1.
      rate[0] = 50;
    }
    exporter->setFrameRate(rate[0], rate[1]);
    // The length of one frame in the movie's own time units. It is a double because it need not be
    // whole: a time scale of 600 at 24000/1001 would give 600 x 1001 / 24000 = 25.025.
    double frame = static_cast<double>(movie->timeScale()) * rate[1] / rate[0];
    std::string out = home.file("preset" + std::to_string(i) + ".mov");
    // O_EXCL refuses a file that already exists, so the result cannot come from an earlier export;
    // the preset's index makes each name unique.
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    int32_t err = exporter->exportTrackRange(*movie, track, 0, frame, fd);
    ::close(fd);
    // The descriptor is closed before this check, because a failed ASSERT leaves the test at once.
    ASSERT_EQ(err, 0) << exporter->failureText();
    std::map<std::string, std::string> p = mediafix::ffprobeFlat(
        out, "-count_packets -show_entries stream=codec_name,codec_tag_string,width,height,nb_read_packets");
    std::string text(reinterpret_cast<const char*>(info->settings), static_cast<size_t>(info->size));
    // In the settings the four letters of sptl are followed by the remaining 12 bytes of the
    // atom's header and 2 bytes of depth; then comes the codec's four-character code. The expected
    // tag is thus read from the preset itself.
    std::string tag = text.substr(text.find("sptl") + 4 + 12 + 2, 4);
    EXPECT_EQ(p["streams.stream.0.codec_tag_string"], tag);
    // One packet is one frame, so the exported range did not spill into a second one.
    EXPECT_EQ(p["streams.stream.0.nb_read_packets"], "1");
    // The expected codec follows from how the compression's name begins; rfind with position 0 can
    // match only at the start. Whatever fits none of the known names is taken as raw video.
    std::string resolution = info->resolution;
    // The Avid packed tags are raw video to ffprobe.
    const char* codec = resolution.rfind("DNxHD", 0) == 0 ? "dnxhd"
                        : resolution.rfind("DV", 0) == 0  ? "dvvideo"
                        : resolution.rfind("IMX", 0) == 0 ? "mpeg2video"
                        : resolution == "2:1"             ? "mjpeg"
                                                          : "rawvideo";
    EXPECT_EQ(p["streams.stream.0.codec_name"], codec);
    ::unlink(out.c_str());
  }
}

}  // namespace
