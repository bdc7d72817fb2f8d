// Every shared sample exported by the AAF writer with referenced media, read
// back completely by the independent reader, and the composition compared
// with counts taken from the XML itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "share/DFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "tests/writers/SampleCounts.h"

namespace {

using samplecounts::field;
using samplecounts::Slot;
using samplecounts::slotsOf;

class AafSamples : public aaftest::WriterTest, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(AafSamples, ExportsAndReadsBackAsTheXmlHasIt) {
  const std::string input = ModelHarness::samplesFolder() + "/" + GetParam();
  // The host-effect mode in 4 KiB sectors, the Avid-compatible mode (the
  // default) in 512-byte sectors.
  struct Run {
    uint32_t options;
    bool fourK;
  };
  for (const Run& run : {Run{ModelHarness::kAafOptions, true}, Run{ModelHarness::kAvidOptions, false}}) {
    bool fourK = run.fourK;
    setSettingAaf4kBlockSize(fourK);
    // The options' effect mode, as the export driver derives the option word
    // from it (the effects read it).
    prefs().setEffectMode(0, aaftest::effectModeOf(run.options));
    std::string output = file(GetParam() + (fourK ? ".4k.aaf" : ".512.aaf"));
    {
      ModelHarness model(input, run.options);
      ASSERT_NE(model.sequence(), nullptr);
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), run.options);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << GetParam();
      // Transitions and their effects write without a failure.
      for (const char* node : {"EFFECTCLIP", "EFFECT", "KEYFRAME", "CVAL", "VVAL"}) {
        EXPECT_EQ(model.logCount(std::string("** ") + node + " unexpected err"), 0) << GetParam() << "\n" << model.log();
      }
      // Nor does any other writer call: the mobs and slots of generated,
      // dummy and offline media included.
      EXPECT_EQ(model.logCount(" unexpected err"), 0) << GetParam() << "\n" << model.log();
      EXPECT_EQ(FcpExportContext::instance().record.firstOsError, 0) << GetParam();
    }
    // One reading of the file: sector size, slots, chains, locators.
    int status = -1;
    std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " all " + aaftest::quote(output), &status);
    EXPECT_NE(report.find(fourK ? "sector 4096\n" : "sector 512\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("error: aafdump"), std::string::npos) << GetParam() << "\n" << report;
    // Every source clip that names a mob leads to media: a master mob slot
    // showing a source mob with a descriptor, generated, dummy and offline
    // media included.
    EXPECT_EQ(status, 0) << GetParam() << "\n" << report;
    EXPECT_TRUE(aaftest::linesWith(report, "error: ").empty()) << GetParam() << "\n" << report;
    EXPECT_NE(report.find(" unresolved=0\n"), std::string::npos) << report;

    // Every locator names a file of the XML; a file mob without one shows
    // media the XML puts in no file (a generator, a file known only by its
    // name, a nested sequence replaced by dummy media).
    std::string xml = aaftest::run(aaftest::tool("xmemlcount.py") + " " + aaftest::quote(input), &status);
    ASSERT_EQ(status, 0) << xml;
    for (const std::string& l : aaftest::linesWith(report, "locator ")) {
      std::string path = l.substr(8);
      EXPECT_NE(xml.find("path " + path + "\n"), std::string::npos) << GetParam() << ": locator " << path;
    }
    for (const std::string& l : aaftest::linesWith(report, "unlocated ")) {
      EXPECT_NE(xml.find(l + "\n"), std::string::npos) << GetParam() << ": " << l << "\n" << xml;
    }

    // The composition against the XML: a timecode slot, the video tracks as
    // the layers of one picture slot, one sound slot per audio track, and
    // the source clips of each track.
    const std::string& slotsText = report;
    std::vector<Slot> slots = slotsOf(slotsText);
    samplecounts::Expected e = samplecounts::expectedOf(xml);
    int videoTracks = e.videoTracks, audioTracks = e.audioTracks;
    bool cut = e.cut;
    long extent = e.extent, layers = e.layers;
    const std::vector<long>& expected = e.lengths;
    std::vector<long> lengths;
    for (const std::string& n : field(report, "lengths")) lengths.push_back(std::stol(n));
    if (!lengths.empty() && !slots.empty() && slots.front().kind == "Timecode") lengths.erase(lengths.begin());
    EXPECT_EQ(lengths, expected) << GetParam() << "\n" << slotsText;
    int timecode = 0, picture = 0, sound = 0;
    for (const Slot& s : slots) {
      if (s.kind == "Timecode") {
        ++timecode;
        EXPECT_EQ(s.length, extent) << GetParam();
      } else if (s.kind == "Picture") {
        ++picture;
        EXPECT_EQ(s.tracks, videoTracks) << GetParam() << "\n" << slotsText;
        EXPECT_EQ(s.length, videoTracks > 1 ? (cut ? layers : extent) : expected.at(0)) << GetParam() << "\n"
                                                                                       << slotsText;
      } else if (s.kind == "Sound") {
        ++sound;
      }
    }
    // Every transition stands between two segments it overlaps, with an
    // operation group whose definitions the dictionary holds.
    EXPECT_EQ(aaftest::linesWith(report, "transition top ").size(), static_cast<size_t>(e.transitions))
        << GetParam() << "\n" << report;
    EXPECT_EQ(timecode, 1) << GetParam() << "\n" << slotsText;
    // The source clips of every track, video layers first, then the sound
    // slots (the timecode slot holds none), as the default, Avid-compatible
    // mode writes them (the host-effect mode writes text generators and
    // nested sequences in other forms).
    if (run.options == ModelHarness::kAvidOptions) {
      std::vector<std::string> written = field(report, "tracks");
      if (!written.empty() && written.front() == "0") written.erase(written.begin());
      // A title writes one more: the copy of its clip that carries its media.
      std::vector<std::string> sources = field(xml, "sources");
      std::vector<std::string> titles = field(xml, "titles");
      for (size_t t = 0; t < sources.size() && t < titles.size(); ++t) {
        sources[t] = std::to_string(std::stoi(sources[t]) + std::stoi(titles[t]));
      }
      EXPECT_EQ(written, sources) << GetParam() << "\n" << slotsText;
    }
    EXPECT_EQ(picture, videoTracks > 0 ? 1 : 0) << GetParam() << "\n" << slotsText;
    EXPECT_EQ(sound, audioTracks) << GetParam() << "\n" << slotsText;
  }
}

namespace {

// A test's name for a sample: its file name without ".xml", letters and
// digits only.
std::string sampleTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 4);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class AafSampleBounds : public aaftest::WriterTest, public ::testing::WithParamInterface<std::string> {};

}  // namespace

// Every shared sample in every AAF effect mode: each track of the
// composition is as long as the composition, every sequence as long as
// what was appended to it, every layer and input as long as its scope or
// group (a time warp's input as long as the media it plays), and every
// source clip lies inside the slot it names (a nested composition's, a
// master mob's, a file mob's), read back by the independent reader.
TEST_P(AafSampleBounds, EverySourceClipLiesInsideTheSlotItNames) {
  const std::string input = ModelHarness::samplesFolder() + "/" + GetParam();
  struct Mode {
    const char* name;
    uint32_t options;
  } modes[] = {
      {"no effects", OptAaf | OptVideo | OptAudio | OptAafEffects},
      {"edit protocol", ModelHarness::kAafOptions},
      {"Avid compatible", ModelHarness::kAvidOptions},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::string output = file(GetParam() + "." + std::to_string(mode.options) + ".aaf");
    prefs().setEffectMode(0, aaftest::effectModeOf(mode.options));
    {
      ModelHarness model(input, mode.options);
      ASSERT_NE(model.sequence(), nullptr);
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), mode.options);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << GetParam();
      EXPECT_EQ(model.logCount(" unexpected err"), 0) << GetParam() << "\n" << model.log();
      FcpExportContext::instance().record.clear();
    }
    int status = -1;
    std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + aaftest::quote(output), &status);
    EXPECT_NE(report.find("bounds clips="), std::string::npos) << report;
    EXPECT_EQ(status, 0) << GetParam() << "\n" << report;
    EXPECT_TRUE(aaftest::linesWith(report, "error: ").empty()) << GetParam() << "\n" << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AafSampleBounds, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         sampleTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AafSampleBounds);

INSTANTIATE_TEST_SUITE_P(Files, AafSamples, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         sampleTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AafSamples);
