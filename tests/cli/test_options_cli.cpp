#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "plugin/FcpWriterFactory.h"
#include "share/Settings.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The command line in this process, standard output and error captured,
// with the recording writer for AAF and OMF.
class CliOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    home_.writePlainLogSettings();  // a plain diagnostic log, which the test reads
    setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
    setExportWriter(1, RecordingExport::runner(RecordingExport::Format::Omf));
  }
  void TearDown() override {
    setExportWriter(0, nullptr);
    setExportWriter(1, nullptr);
    clearInterrupt();
    resetSettingsToDefaults();
  }

  CliResult run(const std::vector<std::string>& args) {
    CliProcessRun p = runInProcess(args, home_.path());
    return CliResult{p.status, p.out, p.err};
  }

  std::string plist() const { return home_.path() + "/config/vantrel.plist"; }
  // The line that ends what "vantrel options" prints: where the options are.
  std::string storedIn() const { return "\nStored in " + plist() + " (deleting the file restores the defaults).\n"; }
  // The stored options as another program reads them.
  std::string stored() const {
    std::string out;
    FILE* p = popen(("/usr/bin/python3 " VANTREL_TOOLS "/plistcheck.py '" + plist() + "' 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }
  std::string log() const { return TempHome::readFile(home_.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"); }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempHome home_;
};

TEST_F(CliOptions, ShowsTheDefaultsWithoutWritingAnything) {
  CliResult r = run({"options"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "AAF options:\n"
            "Project: 25i PAL, Compression: DV25 411\n"
            "Video: Link to existing, Audio: Link to existing\n"
            "Effect mode: Avid Compatible\n" +
                storedIn());
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(TempHome::exists(plist()));
  r = run({"options", "--format", "omf"});
  EXPECT_EQ(r.out,
            "OMF options:\n"
            "Project: 25i PAL, Compression: DV25 411\n"
            "Video: Link to existing, Audio: Embedded media\n"
            "Handles: 48000Hz, 16bits, No Handles (30)\n" +
                storedIn());
}

TEST_F(CliOptions, FlagsAreSavedAndShownAgain) {
  CliResult r = run({"options", "--format", "omf", "--omf-mode", "daw", "--handles", "frames", "--handle-frames=12",
               "--audio-media", "create", "--audio-file", "wave"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string expected =
      "OMF options:\n"
      "Project: 25i PAL, Compression: DV25 411\n"
      "Video: Link to existing, Audio: Create WAVE media\n"
      "Handles: 48000Hz, 16bits, frames: (12)\n" +
      storedIn();
  EXPECT_EQ(r.out, expected);
  std::string s = stored();
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:omf mode\tstring:2\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:handle size\tstring:12\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:file format\tstring:0\n")) << s;  // showing OMF does not choose it
  EXPECT_EQ(run({"options", "--format", "omf"}).out, expected);

  r = run({"options", "--project", "1080i 59.94", "--compression", "DNxHD 220 X", "--effects", "protocol", "--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "Project: 1080i 59.94, Compression: DNxHD 220 X\n")) << r.out;
  EXPECT_TRUE(has(r.out, "Effect mode: AAF Edit Protocol\n")) << r.out;
  EXPECT_TRUE(has(r.out, "* 11  1080i 59.94\n")) << r.out;
  EXPECT_TRUE(has(r.out, "*  3  DNxHD 220 X\n")) << r.out;
}

TEST_F(CliOptions, BadFlagsAreRefusedAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"options", "--omf-mode", "daw"}, "vantrel: --omf-mode is not an option of the AAF format\n"},
      {{"options", "--format", "omf", "--handle-frames", "ten"},
       "vantrel: --handle-frames takes a number of frames, not 'ten'\n"},
      {{"options", "--project"}, "vantrel: --project needs NAME|N\n"},
      {{"options", "--frobnicate"}, "vantrel: unknown option '--frobnicate'\n"},
      {{"export", kExample, "-o", "x.omf", "--format", "omf", "--effects", "avid"},
       "vantrel: --effects is not an option of the OMF format\n"},
  };
  for (const Case& c : cases) {
    CliResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err.compare(0, std::string(c.message).size(), c.message), 0) << r.err;
    EXPECT_FALSE(TempHome::exists(plist())) << c.message;
  }
}

TEST_F(CliOptions, ExportFlagsReachTheOptionWordAndStay) {
  std::string out = home_.file("daw.omf");
  CliResult r = run({"export", kExample, "-o", out, "--quiet", "--format", "omf", "--omf-mode", "daw", "--handles", "frames",
               "--handle-frames", "30"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = log();
  EXPECT_TRUE(has(text, "\n>> OMF embedded audio mode...\n")) << text;
  EXPECT_TRUE(has(text, "\tframes::30 48000 16\n")) << text;
  std::string s = stored();
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:file format\tstring:1\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:handle type\tstring:3\n")) << s;
  // The next command sees what the export chose.
  EXPECT_EQ(run({"options"}).out,
            "OMF options:\n"
            "Project: 25i PAL, Compression: DV25 411\n"
            "Video: Link to existing, Audio: Embedded media\n"
            "Handles: 48000Hz, 16bits, frames: (30)\n" +
                storedIn());
}

TEST_F(CliOptions, HelpListsTheOptionFlags) {
  CliResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* f : {"vantrel options", "--effects avid|protocol", "--omf-mode composition|daw",
                        "--media-server-password-prompt", "--handle-frames N"}) {
    EXPECT_TRUE(has(r.out, f)) << f;
  }
}

}  // namespace
