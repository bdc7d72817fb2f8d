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
#include "tests/writers/SampleCounts.h"

namespace {

using samplecounts::field;
using samplecounts::Slot;
using samplecounts::slotsOf;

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
  samplecounts::Expected e = samplecounts::expectedOf(xml);
  std::vector<long> lengths;
  for (const std::string& n : field(report, "lengths")) lengths.push_back(std::stol(n));
  ASSERT_FALSE(slots.empty()) << report;
  ASSERT_EQ(slots.front().kind, "Timecode") << report;
  lengths.erase(lengths.begin());
  EXPECT_EQ(lengths, e.lengths) << GetParam() << "\n" << report;

  std::vector<std::string> written = field(report, "tracks");
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), "0");
  written.erase(written.begin());
  EXPECT_EQ(written, field(xml, "sources")) << GetParam() << "\n" << report;

  int timecode = 0, picture = 0, sound = 0;
  for (const Slot& s : slots) {
    if (s.kind == "Timecode") {
      ++timecode;
      EXPECT_EQ(s.length, e.extent) << GetParam();
    } else if (s.kind == "Picture") {
      ++picture;
      EXPECT_EQ(s.tracks, e.videoTracks) << GetParam() << "\n" << report;
    } else if (s.kind == "Sound") {
      ++sound;
    }
  }
  EXPECT_EQ(timecode, 1) << report;
  EXPECT_EQ(picture, e.videoTracks > 0 ? 1 : 0) << report;
  EXPECT_EQ(sound, e.audioTracks) << report;
  // Every transition stands between two segments it overlaps.
  EXPECT_EQ(omftest::linesWith(report, "transition top ").size(), static_cast<size_t>(e.transitions))
      << GetParam() << "\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Files, OmfSamples, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OmfSamples);
