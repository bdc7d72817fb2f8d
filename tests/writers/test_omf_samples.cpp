// Every shared sample exported by the OMF writer with referenced media,
// read back completely by the independent reader, and the composition
// compared with counts taken from the XML itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "share/DFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/OmfWriterTestSupport.h"

namespace {

// The words after "key " on the first line that begins so.
std::vector<std::string> field(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + " ", 0) != 0) continue;
    std::istringstream words(line.substr(key.size() + 1));
    std::vector<std::string> out;
    std::string w;
    while (words >> w) out.push_back(w);
    return out;
  }
  return {};
}

struct Slot {
  std::string kind;
  long length = 0;
  int tracks = 0;
};

std::vector<Slot> slotsOf(const std::string& text) {
  std::vector<Slot> slots;
  for (const std::string& line : omftest::linesWith(text, "slot ")) {
    if (line.rfind("slot ", 0) != 0) continue;
    std::istringstream words(line);
    std::string word, id, clips, tracks;
    Slot s;
    words >> word >> id >> s.kind >> s.length >> clips >> tracks;
    s.tracks = std::stoi(tracks.substr(tracks.find('=') + 1));
    slots.push_back(s);
  }
  return slots;
}

class OmfSamples : public aaftest::WriterTest, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(OmfSamples, ExportsAndReadsBackAsTheXmlHasIt) {
  const std::string input = ModelHarness::samplesFolder() + "/" + GetParam();
  const uint32_t options = ModelHarness::kOmfOptions;
  std::string output = file(GetParam() + ".omf");
  {
    ModelHarness model(input, options);
    ASSERT_NE(model.sequence(), nullptr);
    DFile out(output.c_str(), PathKindPosix);
    FcpOmfExport writer(&FcpExportContext::instance(), &out, model.sequence(), options);
    EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << GetParam();
    // No writer call fails: the mobs and tracks of generated, dummy and
    // offline media, the transitions and the effects OMF takes included.
    EXPECT_EQ(model.logCount(" unexpected err"), 0) << GetParam() << "\n" << model.log();
    EXPECT_EQ(FcpExportContext::instance().record.firstOsError, 0) << GetParam();
  }
  // The whole file reads back, every source clip leads to a master mob and
  // from there to a file or tape mob, inside the tracks it names.
  int status = -1;
  std::string report = omftest::check("all", output, &status);
  EXPECT_EQ(status, 0) << GetParam() << "\n" << report;
  EXPECT_TRUE(omftest::linesWith(report, "error: ").empty()) << GetParam() << "\n" << report;
  EXPECT_NE(report.find(" unresolved=0\n"), std::string::npos) << report;
  EXPECT_EQ(report.find(" nested="), report.find(" nested=0")) << report;

  std::string xml = omftest::run(omftest::tool("xmemlcount.py") + " " + omftest::quote(input), &status);
  ASSERT_EQ(status, 0) << xml;
  // The composition against the XML: a timecode track, the video tracks as
  // the layers of one picture track, one sound track per audio track, each
  // as long as the edit (or, when the sequence's in and out points cut it,
  // as its items), and the source clips of every track.
  std::vector<Slot> slots = slotsOf(report);
  long duration = std::stol(field(xml, "duration").at(0));
  int videoTracks = std::stoi(field(xml, "video").at(0));
  int audioTracks = std::stoi(field(xml, "audio").at(0));
  std::vector<long> covered;
  for (const std::string& n : field(xml, "lengths")) covered.push_back(std::stol(n));
  std::vector<std::string> points = field(xml, "points");
  long in = std::stol(points.at(0)), out = std::stol(points.at(1));
  bool cut = (out < 0 ? duration : out) - (in < 0 ? 0 : in) != duration;
  long extent = cut ? duration : std::stol(field(xml, "extent").at(0));
  long layers = duration;
  for (int t = 0; t < videoTracks; ++t) layers = std::max(layers, covered[t]);
  std::vector<long> expected;
  for (size_t t = 0; t < covered.size(); ++t) {
    bool layer = static_cast<int>(t) < videoTracks && videoTracks > 1;
    expected.push_back(!cut ? extent : layer ? layers : covered[t]);
  }
  std::vector<long> lengths;
  for (const std::string& n : field(report, "lengths")) lengths.push_back(std::stol(n));
  ASSERT_FALSE(slots.empty()) << report;
  ASSERT_EQ(slots.front().kind, "Timecode") << report;
  lengths.erase(lengths.begin());
  EXPECT_EQ(lengths, expected) << GetParam() << "\n" << report;

  std::vector<std::string> written = field(report, "tracks");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), "0");
  written.erase(written.begin());
  EXPECT_EQ(written, field(xml, "sources")) << GetParam() << "\n" << report;

  int timecode = 0, picture = 0, sound = 0;
  for (const Slot& s : slots) {
    if (s.kind == "Timecode") {
      ++timecode;
      EXPECT_EQ(s.length, extent) << GetParam();
    } else if (s.kind == "Picture") {
      ++picture;
      EXPECT_EQ(s.tracks, videoTracks) << GetParam() << "\n" << report;
    } else if (s.kind == "Sound") {
      ++sound;
    }
  }
  EXPECT_EQ(timecode, 1) << report;
  EXPECT_EQ(picture, videoTracks > 0 ? 1 : 0) << report;
  EXPECT_EQ(sound, audioTracks) << report;
  // Every transition stands between two segments it overlaps.
  EXPECT_EQ(omftest::linesWith(report, "transition top ").size(),
            static_cast<size_t>(std::stoi(field(xml, "transitions").at(0)) +
                                std::stoi(field(xml, "audiotransitions").at(0))))
      << GetParam() << "\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Files, OmfSamples, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OmfSamples);
