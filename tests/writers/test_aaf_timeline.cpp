// Compositions that cover the whole edit, written into AAF files and read
// back by the independent reader: a sequence whose items reach past its
// duration, and clips of one track that overlap with no transition between
// them. Every track is as long as the edit, the layers of the picture slot
// as long as their nested scope, and every sequence as long as its
// components.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "share/DFile.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

class AafTimeline : public aaftest::WriterTest {};

TEST_F(AafTimeline, EveryTrackCoversTheEdit) {
  struct Case {
    const char* fixture;
    const char* slots;    // the slot lines: id, kind, length, source clips, tracks
    const char* lengths;  // the tracks' lengths (timecode, picture layers, sound)
  } cases[] = {
      {"past-duration",
       "slot 1 Timecode 150 clips=0 tracks=1\nslot 2 Picture 150 clips=2 tracks=2\n"
       "slot 3 Sound 150 clips=1 tracks=1\nslot 4 Sound 150 clips=1 tracks=1\n",
       "lengths 150 150 150 150 150"},
      // Video: 'A' ends where 'B' starts, 'D' where 'E' starts; audio: 'A'
      // ends where 'B' starts, 'C' lies under 'D' and is not written.
      {"overlaps",
       "slot 1 Timecode 250 clips=0 tracks=1\nslot 2 Picture 250 clips=5 tracks=1\n"
       "slot 3 Sound 250 clips=3 tracks=1\n",
       "lengths 250 250 250"},
  };
  for (const Case& c : cases) {
    for (uint32_t options : {ModelHarness::kAafOptions, ModelHarness::kAvidOptions}) {
      SCOPED_TRACE(std::string(c.fixture) + (options == ModelHarness::kAvidOptions ? ", Avid" : ", host effects"));
      std::string output = file(std::string(c.fixture) + "-" + std::to_string(options) + ".aaf");
      {
        ModelHarness model(std::string(VANTREL_FIXTURES) + "/xmeml/" + c.fixture + ".xml", options);
        ASSERT_NE(model.sequence(), nullptr);
        DFile out(output.c_str(), PathKindPosix);
        FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), options);
        EXPECT_EQ(FcpExportContext::instance().record.firstError, 0);
        EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
      }
      int status = -1;
      std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " all " + aaftest::quote(output), &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_TRUE(aaftest::linesWith(report, "error: ").empty()) << report;
      std::string slots;
      for (const std::string& line : aaftest::linesWith(report, "slot ")) slots += line + "\n";
      EXPECT_EQ(slots, c.slots) << report;
      EXPECT_EQ(aaftest::linesWith(report, "lengths "), std::vector<std::string>{c.lengths}) << report;
    }
  }
}

}  // namespace
