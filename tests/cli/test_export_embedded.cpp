// A real sequence exported with its sound embedded in the AAF file
// (`--audio-media embed`), the test job feeder handing each job a sine of
// its length: the file reads back whole, and every master slot the
// composition uses leads to a file mob whose embedded WAVE essence is as
// long as its job.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "sdk/aaf/AAFTestHooks.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

using aaftest::quote;

std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

TEST(ExportEmbedded, EveryUsedMasterSlotHoldsItsJobsSound) {
  for (bool fourK : {true, false}) {
    SCOPED_TRACE(fourK ? "4 KiB sectors" : "512-byte sectors");
    TempHome home;
    home.writeSettings(std::string("<plainlogenable>true</plainlogenable><aaf4kblocksize>") +
                       (fourK ? "true" : "false") + "</aaf4kblocksize>");
    std::string output = home.file("embedded.aaf");
    std::vector<MediaJobFeeder::Job> jobs;
    int status = -1;
    {
      MediaJobFeeder feeder;
      VantrelCliOptions options;
      options.installSignalHandler = false;
      status = vantrelMain({"export", sample("fcp7-v5_bare-musikk_25.xml"), "-o", output, "--quiet",
                            "--audio-media", "embed"},
                           options);
      clearInterrupt();
      resetSettingsToDefaults();
      jobs = feeder.jobs;
    }
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(jobs.empty());

    int read = -1;
    std::string dumped = aaftest::dump(output, &read);
    ASSERT_EQ(read, 0) << dumped.substr(0, 4000);

    // The file has the sectors the setting asks for.
    std::string all = aaftest::run(aaftest::tool("aafcheck.py") + " all " + quote(output) + " 2>&1");
    EXPECT_NE(all.find(fourK ? "sector 4096\n" : "sector 512\n"), std::string::npos) << all.substr(0, 200);

    int checked = -1;
    std::string text = aaftest::run(aaftest::tool("aafcheck.py") + " essence " + quote(output) + " 2>&1", &checked);
    ASSERT_EQ(checked, 0) << text;
    // Every job wrote one medium: its length is the job's samples, written
    // in 16 bits after the 44-byte WAVE header.
    std::vector<int64_t> lengths, wanted;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      long long length = -1, bytes = -1;
      size_t at = line.find(" kind=");
      ASSERT_NE(at, std::string::npos) << line;
      ASSERT_EQ(std::sscanf(line.c_str() + at, " kind=WAVEDescriptor length=%lld bytes=%lld", &length, &bytes), 2)
          << line;
      EXPECT_EQ(bytes, 44 + 2 * length) << line;
      lengths.push_back(length);
    }
    for (const MediaJobFeeder::Job& job : jobs) {
      EXPECT_FALSE(job.video);
      EXPECT_EQ(job.writer, "AAF");
      EXPECT_EQ(job.openResult, 0);
      EXPECT_EQ(job.writeResult, 0);
      EXPECT_EQ(job.closeResult, 0);
      wanted.push_back(job.written);
    }
    std::sort(lengths.begin(), lengths.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(lengths, wanted) << text;
    // The 34 clips on two tracks use 30 master slots, each once here.
    EXPECT_EQ(lengths.size(), 30u) << text;
  }
}

// Sound past what a file of 512-byte sectors can hold (here a limit of 4 MB
// stands in for its 2 GiB) is refused as it is written, with the setting that
// gives 4 KiB sectors in the log: the export ends in an error and, as every
// failed export, leaves no file that lacks what failed.
TEST(ExportEmbedded, SoundTheFileCannotHoldEndsTheExportInAnError) {
  TempHome home;
  home.writeSettings("<plainlogenable>true</plainlogenable><aaf4kblocksize>false</aaf4kblocksize>");
  std::string output = home.file("full.aaf");
  std::vector<MediaJobFeeder::Job> jobs;
  int status = -1;
  AAFTestSetEssenceLimit512(4000000);
  {
    MediaJobFeeder feeder;
    VantrelCliOptions options;
    options.installSignalHandler = false;
    status = vantrelMain(
        {"export", sample("fcp7-v5_bare-musikk_25.xml"), "-o", output, "--quiet", "--audio-media", "embed"}, options);
    clearInterrupt();
    resetSettingsToDefaults();
    jobs = feeder.jobs;
  }
  AAFTestSetEssenceLimit512(0);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(TempHome::exists(output));
  int refused = 0;
  for (const MediaJobFeeder::Job& job : jobs) refused += job.writeResult == int32_t(0x8012008a);
  EXPECT_GT(refused, 0);
  std::string log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
  EXPECT_NE(log.find("** AAF write refused 0x8012008a"), std::string::npos);
  EXPECT_NE(log.find("turn the setting \"aaf4kblocksize\" on"), std::string::npos);
}

}  // namespace
