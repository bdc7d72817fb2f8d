// Transitions written into AAF files and read back by the independent
// reader: a dissolve, two wipes (one with an SMPTE wipe number, one that
// falls back to a dissolve) and an audio cross fade, in every AAF effect
// mode, each a Transition between the segments it overlaps with an
// operation group whose operation and parameter definitions the dictionary
// holds.

#include <gtest/gtest.h>

#include <string>

#include "share/DFile.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

class AafTransitions : public aaftest::WriterTest {};

TEST_F(AafTransitions, ReadBackWithTheirOperationGroups) {
  const std::string fixture = std::string(VANTREL_FIXTURES) + "/xmeml/transitions.xml";
  struct Run {
    const char* what;
    uint32_t options;
    bool fourK;
  } runs[] = {
      {"no effects", OptAaf | OptVideo | OptAudio | OptAafEffects, false},
      {"host effects", ModelHarness::kAafOptions, true},
      {"Avid compatible", ModelHarness::kAvidOptions, false},
  };
  for (const Run& run : runs) {
    setSettingAaf4kBlockSize(run.fourK);
    std::string output = file(std::string("transitions-") + (run.fourK ? "4k" : "512") + "-" +
                              std::to_string(run.options) + ".aaf");
    {
      ModelHarness model(fixture, run.options);
      ASSERT_NE(model.sequence(), nullptr);
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), run.options);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << run.what;
      EXPECT_EQ(FcpExportContext::instance().record.firstOsError, 0) << run.what << "\n" << model.log();
      EXPECT_EQ(model.logCount("unexpected err"), 0) << run.what << "\n" << model.log();
      // The wipe of 30 degrees has no SMPTE wipe number: a dissolve.
      EXPECT_EQ(model.eventCount(309), 1) << run.what;
    }
    int status = -1;
    std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " transitions " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << run.what << "\n" << report;
    EXPECT_TRUE(matchesGolden(report, "writers/aaf-transitions.txt")) << run.what;
    // The tracks as long as the sequence: the transitions overlap the clips
    // beside them.
    std::string slots = aaftest::run(aaftest::tool("aafcheck.py") + " slots " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << slots;
    EXPECT_EQ(aaftest::linesWith(slots, "lengths "), std::vector<std::string>{"lengths 600 600 600"}) << slots;
    std::string dump = aaftest::dump(output, &status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_EQ(aaftest::count(dump, ": Transition\n"), 4) << run.what;
  }
}

}  // namespace
