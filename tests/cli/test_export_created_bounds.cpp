// Every shared sample exported as a user's export writes it with new media
// (`--video-media create --audio-media create`): whole clips, without
// handles and with handles, in both effect modes of AAF, the test job
// feeder giving every job media of its own length. Every source clip names
// a mob and slot of the file and lies inside it (a master mob's slot is as
// long as the media made for it: a freeze frame's one frame, a speed
// change's frames at its speed), and every composition's parts add up,
// read back by the independent reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

using aaftest::quote;

struct Mode {
  const char* name;
  std::vector<std::string> flags;
};

class CreatedMediaBounds : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(CreatedMediaBounds, EverySourceClipLiesInsideTheMediaMadeForIt) {
  const std::string input = ModelHarness::samplesFolder() + "/" + GetParam();
  const Mode modes[] = {
      {"protocol, whole clips", {"--effects", "protocol", "--handles", "entire"}},
      {"avid, no handles", {"--effects", "avid", "--handles", "none"}},
      {"protocol, handles of 12 frames", {"--effects", "protocol", "--handles", "frames", "--handle-frames", "12"}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    TempHome home;
    home.writePlainLogSettings();
    std::string output = home.file("out.aaf");
    int status = -1;
    {
      MediaJobFeeder feeder;
      // One small frame for every picture job: the files' lengths are what
      // is checked, not their pictures.
      feeder.frames = {std::vector<uint8_t>(64, 0x10)};
      VantrelCliOptions options;
      options.installSignalHandler = false;
      std::vector<std::string> args = {"export", input, "-o", output, "--quiet", "--defaults", "--video-media",
                                       "create", "--audio-media", "create", "--audio-file", "wave"};
      args.insert(args.end(), mode.flags.begin(), mode.flags.end());
      status = vantrelMain(args, options);
      clearInterrupt();
      resetSettingsToDefaults();
    }
    EXPECT_EQ(status, 0) << GetParam();
    std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " bounds " + quote(output), &status);
    EXPECT_NE(report.find("bounds clips="), std::string::npos) << report;
    EXPECT_EQ(status, 0) << GetParam() << "\n" << report;
    EXPECT_TRUE(aaftest::linesWith(report, "error: ").empty()) << GetParam() << "\n" << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CreatedMediaBounds, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CreatedMediaBounds);
