/*
 * Runs the command line inside the test process, with recorders in place of the AAF and OMF
 * writers and a temporary home for its files. Each test passes arguments to run(), then checks the
 * exit status, the printed text, the output files, the stored settings and the event log. Runs
 * within one test share that home, so a later run sees the settings and log an earlier one left.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "platform/PlatformFolders.h"
#include "plugin/FcpWriterFactory.h"
#include "share/Settings.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

// The command line in this process with the recording writers, as the
// save dialog's user: its flags are clicks on the options panel.
class CliPanel : public ::testing::Test {
 protected:
  // Slot 0 takes the AAF recorder and slot 1 the OMF one; both must be in place before the first
  // run.
  void SetUp() override {
    resetSettingsToDefaults();
    home_.writePlainLogSettings();
    setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
    setExportWriter(1, RecordingExport::runner(RecordingExport::Format::Omf));
  }
  // The writers, settings, interrupt and environment belong to the process, so leftovers would
  // reach the next test. Unsetting VANTREL_RESOURCES here also covers a test that a failed ASSERT
  // ends early.
  void TearDown() override {
    setExportWriter(0, nullptr);
    setExportWriter(1, nullptr);
    clearInterrupt();
    resetSettingsToDefaults();
    unsetenv("VANTREL_RESOURCES");
  }
  CliProcessRun run(const std::vector<std::string>& args) { return runInProcess(args, home_.path()); }
  std::string plist() const { return home_.path() + "/config/vantrel.plist"; }
  std::string log() const { return TempHome::readFile(home_.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"); }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempHome home_;
};

// The order of the checks matters: both runs use the same output name and log, so what the refused
// run must not leave behind is checked before the second run creates it.
TEST_F(CliPanel, AFlagAimedAtADisabledControlRefusesTheExport) {
  std::string out = home_.file("cut.aaf");
  CliProcessRun r = run({"export", kExample, "-o", out, "-q", "--sample-rate", "44100"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, "vantrel: --sample-rate 44100 is not available: audio is linked to existing media "
                         "(--audio-media)\n"))
      << r.err;
  EXPECT_FALSE(TempHome::exists(out));
  // A refused flag must not reach the stored settings either; no settings file exists yet at this
  // point.
  EXPECT_FALSE(TempHome::exists(plist()));
  // The dialog was cancelled: nothing was retrieved or written.
  EXPECT_FALSE(has(log(), ">> retrieving XML")) << log();
  // With what enables it, the same flag is taken, and kept.
  r = run({"export", kExample, "-o", out, "-q", "--sample-rate", "44100", "--audio-media", "embed"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(TempHome::readFile(plist()), "<key>Tarnwick:Vantrel:AAF:sample rate</key>"));
  EXPECT_TRUE(has(log(), "\tEffect:Avid Compatible\n\tVIDEO:Link to existing project:'25i PAL'[2]"));
}

TEST_F(CliPanel, TheDumpXmlFlagIsTheLogosGesture) {
  CliProcessRun r = run({"export", kExample, "-o", home_.file("cut.aaf"), "-q", "--dump-xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = log();
  size_t asked = text.find(">> XML copy to the Desktop asked for\n");
  size_t dumped = text.find(">> dumping XML to '");
  ASSERT_NE(asked, std::string::npos) << text;
  EXPECT_LT(asked, dumped);
  // The copy is named after the output, not the input: cut.aaf gives cut.xml, although the example
  // is two-clips.xml.
  EXPECT_TRUE(TempHome::exists(home_.path() + "/Desktop/cut.xml"));
}

TEST_F(CliPanel, TheProposedNameKeepsASlashAsAColon) {
  std::string xml = TempHome::readFile(kExample);
  size_t at = xml.find("<name>Two Clips</name>");
  ASSERT_NE(at, std::string::npos);
  // 22 is the length of the whole element found above: 6 for the opening tag, 9 for the name and 7
  // for the closing tag.
  xml.replace(at, 22, "<name>Reel 1/Take 2</name>");
  std::string in = home_.file("slash.xml");
  TempHome::writeFile(in, xml);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Without -o the export writes its proposed name into the working directory, so both runs happen
  // inside the test home. The old directory is restored before the results are checked.
  ASSERT_EQ(chdir(home_.path().c_str()), 0);
  CliProcessRun r = run({"export", in, "-q"});
  CliProcessRun omf = run({"export", in, "-q", "--format", "omf", "--overwrite"});  // the event log is the same
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(TempHome::exists(home_.file("Reel 1:Take 2.aaf")));
  // A slash taken as a path separator would have left a folder of this name.
  EXPECT_FALSE(TempHome::exists(home_.file("Reel 1")));
  // The format choice gives the typed name the format's extension.
  EXPECT_EQ(omf.status, 0) << omf.err;
  EXPECT_TRUE(TempHome::exists(home_.file("Reel 1:Take 2.omf")));
}

TEST_F(CliPanel, WithoutTheProjectTypesThereIsNoPanelForTheFlags) {
  std::string resources = home_.file("resources");
  ASSERT_TRUE(platformMakeFolders(resources));
  for (const char* name : {"EventLog.html", "ResourceStrings.strings"}) {
    TempHome::writeFile(resources + "/" + name, TempHome::readFile(std::string(VANTREL_RESOURCE_DIR) + "/" + name));
  }
  // The path is passed with its trailing slash; the folder holds the two copied files but no
  // FCPProjectTypes.xml.
  setenv("VANTREL_RESOURCES", (resources + "/").c_str(), 1);
  const char* refused = "vantrel: the option flags need the options panel, which needs the project types file "
                        "'FCPProjectTypes.xml' in the resources\n";
  CliProcessRun r = run({"export", kExample, "-o", home_.file("a.aaf"), "-q", "--effects", "protocol"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, refused)) << r.err;
  EXPECT_FALSE(TempHome::exists(home_.file("a.aaf")));
  // The options command refuses the flag with the same message as the export.
  r = run({"options", "--effects", "protocol"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.err, refused)) << r.err;
  // The export itself goes on with the stored options, the format chosen
  // all the same.
  r = run({"export", kExample, "-o", home_.file("b.omf"), "-q", "--format", "omf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "** Tarnwick - Vantrel FCP: missing 'FCPProjectTypes.xml'\n")) << r.out;
  EXPECT_TRUE(has(log(), ">> OMF exporting...\n"));
  // Without flags the command needs no panel: it succeeds and prints the project and compression
  // as empty.
  r = run({"options"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "OMF options:\nProject: , Compression: \n")) << r.out;
}

}  // namespace
