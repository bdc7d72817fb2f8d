/*
 * Runs the command line inside the test process, against a temporary home, and checks how option
 * flags are shown, refused, stored and carried into an export. A test hands run() the words of a
 * command and judges the exit status and the captured output. Effects that outlast the command are
 * read from the home directory: the stored options through an external script, and the diagnostic
 * log as text. Choices saved by one run() are seen by the next one in the same test, so the order
 * of the commands matters. Settings and export writers are process-wide, which is why the fixture
 * resets them before and after each test.
 */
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
#include "tests/support/Golden.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

// What a test judges a command by. The status starts at -1, which differs from the 0 and 2
// expected below, so a result that was not filled in fails the check.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The command line in this process, standard output and error captured,
// with the recording writer for AAF and OMF.
class CliOptions : public ::testing::Test {
 protected:
  // The writer indexes are the numbers stored as "file format": 0 is AAF and 1 is OMF. The
  // defaults are restored first because a test run earlier in this process may have changed the
  // settings.
  void SetUp() override {
    resetSettingsToDefaults();
    home_.writePlainLogSettings();  // a plain diagnostic log, which the test reads
    setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
    setExportWriter(1, RecordingExport::runner(RecordingExport::Format::Omf));
  }
  // A null writer takes the recording one out again, and clearing the interrupt keeps one raised
  // during a run from reaching the next test.
  void TearDown() override {
    setExportWriter(0, nullptr);
    setExportWriter(1, nullptr);
    clearInterrupt();
    resetSettingsToDefaults();
  }

  // The words are given without the program's name. Passing the fixture's home each time is what
  // lets a second command find the options the first one stored.
  CliResult run(const std::vector<std::string>& args) {
    CliProcessRun p = runInProcess(args, home_.path());
    return CliResult{p.status, p.out, p.err};
  }

  // The tests also take the absence of this file as proof that a command saved nothing.
  std::string plist() const { return home_.path() + "/config/vantrel.plist"; }
  // The line that ends what "vantrel options" prints: where the options are.
  std::string storedIn() const { return "\nStored in " + plist() + " (deleting the file restores the defaults).\n"; }
  // The stored options as another program reads them.
  std::string stored() const {
    std::string out;
    // The script's error output is joined to its normal output, so when a check on the stored text
    // fails, the message printed with it shows what went wrong in the script.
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
  // A text shorter than the part compares as unequal, so short or empty output gives false and
  // does not throw.
  static bool startsWith(const std::string& text, const std::string& part) { return text.compare(0, part.size(), part) == 0; }

  TempHome home_;
};

TEST_F(CliOptions, ShowsTheDefaultsWithoutWritingAnything) {
  // The panel as it opens: each format's summary and its settings with
  // their values, enabled states and flags.
  for (const char* format : {"aaf", "omf", "xml"}) {
    CliResult r = run({"options", "--format", format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // This has to be an ASSERT: the next step subtracts the length of this line from the length of
    // the output, and the unsigned result would wrap if the output were shorter. The line is cut
    // off because it holds the temporary home's path, which a golden file cannot know.
    ASSERT_TRUE(has(r.out, storedIn())) << r.out;
    EXPECT_TRUE(matchesGolden(r.out.substr(0, r.out.size() - storedIn().size()),
                              std::string("cli/options-") + format + ".txt"));
  }
  EXPECT_EQ(run({"options"}).out, run({"options", "--format", "aaf"}).out);
  EXPECT_FALSE(TempHome::exists(plist()));
}

TEST_F(CliOptions, FlagsAreSavedAndShownAgain) {
  // Both spellings of a value are used on purpose: as the next word, and joined with an equals
  // sign as in --handle-frames=12.
  CliResult r = run({"options", "--format", "omf", "--omf-mode", "daw", "--handles", "frames", "--handle-frames=12",
               "--audio-media", "create", "--audio-file", "wave"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string summary =
      "OMF options:\n"
      "   OMF output: for DAWS\n"
      "        Audio: External WAVE\n"
      "  Sample rate: 48000Hz\n"
      "  Sample size: 16b\n"
      "      Handles: 12 frames\n"
      "\nOMF settings:\n";
  EXPECT_TRUE(startsWith(r.out, summary)) << r.out;
  for (const char* line : {"  (*) Composition with audio for DAWs           --omf-mode daw\n",
                           "  (*) Audio: external media files               --audio-media create\n",
                           "  Audio files: (*) WAVE  ( ) AIFC               --audio-file\n",
                           "  Handles: ( ) Entire clip  ( ) No handles  (*) Frames  --handles\n",
                           "    [12]                                        --handle-frames\n"}) {
    EXPECT_TRUE(has(r.out, line)) << line << r.out;
  }
  EXPECT_FALSE(has(r.out, "(disabled)")) << r.out;
  std::string s = stored();
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:omf mode\tstring:2\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:handle size\tstring:12\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:file format\tstring:0\n")) << s;  // showing OMF does not choose it
  // The same command without the setting flags must print the identical panel, which shows that
  // the values came back from storage.
  EXPECT_EQ(run({"options", "--format", "omf"}).out, r.out);

  // No --format is given, so this shows AAF, still the stored format after the OMF command above.
  // With --list the choices are printed with their numbers, and the star marks the current one,
  // here 11 for the project and 3 for the compression.
  r = run({"options", "--project", "1080i 59.94", "--compression", "DNxHD 220 X", "--effects", "protocol", "--list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "   Effect: AAF Edit Protocol\n  Project: 1080i 59.94\n")) << r.out;
  EXPECT_TRUE(has(r.out, "  Compression: DNxHD 220 X                      --compression\n")) << r.out;
  EXPECT_TRUE(has(r.out, "* 11  1080i 59.94\n")) << r.out;
  EXPECT_TRUE(has(r.out, "*  3  DNxHD 220 X\n")) << r.out;
}

TEST_F(CliOptions, TheComposingModeLeavesOneRowAndTheModeButtons) {
  // Composition is the default mode, so DAW is saved first; otherwise the second command would
  // have nothing to change.
  CliResult r = run({"options", "--format", "omf", "--omf-mode", "daw"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = run({"options", "--format", "omf", "--omf-mode", "composition"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(startsWith(r.out, "OMF options:\n  OMF output: Composition only\n\nOMF settings:\n")) << r.out;
  // Every control the mode governs is off; the mode buttons, and the
  // project and media-server choices that no mode governs, are not.
  for (const char* line : {"(*) Composition for Avid systems              --omf-mode composition\n",
                           "( ) Composition with audio for DAWs           --omf-mode daw\n",
                           "Project type: 25i PAL                         --project\n",
                           "[ ] Media on an EditShare server              --media-server\n",
                           "(*) Audio: embedded (disabled)                --audio-media embed\n",
                           "Sample rate: 48000 Hz (disabled)              --sample-rate\n",
                           "[30] (disabled)                             --handle-frames\n"}) {
    // Disabled controls still print their values, such as [30] for the handle frames.
    EXPECT_TRUE(has(r.out, line)) << line << r.out;
  }
}

TEST_F(CliOptions, FlagsAimedAtDisabledControlsAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"options", "--ama-link", "on", "--audio-media", "create"},
       "vantrel: --audio-media create is not available: the AMA link is on (--ama-link)\n"},
      // The order of the words does not matter: the link is clicked first.
      {{"options", "--audio-media", "create", "--ama-link", "on"},
       "vantrel: --audio-media create is not available: the AMA link is on (--ama-link)\n"},
      {{"options", "--sample-rate", "44100"},
       "vantrel: --sample-rate 44100 is not available: audio is linked to existing media (--audio-media)\n"},
      {{"options", "--audio-media", "embed", "--audio-file", "wave"},
       "vantrel: --audio-file wave is not available: audio is embedded (--audio-media)\n"},
      {{"options", "--media-tc-fps", "24"},
       "vantrel: --media-tc-fps 24 is not available: the project type '25i PAL' does not run at 23.976 or 24 fps "
       "(--project)\n"},
      {{"options", "--project", "23.976p NTSC", "--video-media", "create", "--media-tc-fps", "24"},
       "vantrel: --media-tc-fps 24 is not available: video media is created (--video-media)\n"},
      {{"options", "--format", "omf", "--handles", "entire"},
       "vantrel: --handles entire is not available: the OMF output is a composition only (--omf-mode)\n"},
      {{"options", "--media-server-host", "h", "--media-server-user", "u", "--media-server", "on", "--ama-link", "on"},
       "vantrel: --ama-link on is not available: the media server is on (--media-server)\n"},
      {{"export", kExample, "-o", "x.aaf", "--ama-link", "on", "--audio-media", "create"},
       "vantrel: --audio-media create is not available: the AMA link is on (--ama-link)\n"},
  };
  // All cases share one home. A refusal must leave no options file, so each case starts without
  // stored choices from the one before. The message is compared as a prefix, so more text may
  // follow it on standard error.
  for (const Case& c : cases) {
    CliResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.err.compare(0, std::string(c.message).size(), c.message), 0) << r.err;
    EXPECT_FALSE(TempHome::exists(plist())) << c.message;
  }
  // What the refused flags would have needed works in one go.
  CliResult r = run({"options", "--project", "23.976p NTSC", "--media-tc-fps", "24"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "  24fps TC: no change\n")) << r.out;
}

TEST_F(CliOptions, BadFlagsAreRefusedAndNothingIsWritten) {
  // These flags are wrong in themselves or for the chosen format, not merely disabled. The last
  // case selects DAW mode and created audio so that the audio file choice is enabled, and the
  // refusal of pcm can come from the OMF format alone.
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
      {{"export", kExample, "-o", "x.omf", "--format", "omf", "--omf-mode", "daw", "--audio-media", "create",
        "--audio-file", "pcm"},
       "vantrel: --audio-file pcm is not an option of the OMF format: PCM audio is written as MXF files, which an "
       "OMF composition cannot describe (wave or aifc)\n"},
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
  // The handle type and its 30 frames, then the sample rate and sample size, which the summary
  // below shows as 48000Hz and 16b.
  EXPECT_TRUE(has(text, "\tframes::30 48000 16\n")) << text;
  std::string s = stored();
  // Exporting as OMF stores the format as 1, whereas showing the OMF options leaves it at 0. That
  // is why the plain options command below opens on OMF.
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:file format\tstring:1\n")) << s;
  EXPECT_TRUE(has(s, "Tarnwick:Vantrel:OMF:handle type\tstring:3\n")) << s;
  // The next command sees what the export chose.
  r = run({"options"});
  EXPECT_TRUE(startsWith(r.out,
                         "OMF options:\n"
                         "   OMF output: for DAWS\n"
                         "        Audio: Embedded \n"
                         "  Sample rate: 48000Hz\n"
                         "  Sample size: 16b\n"
                         "      Handles: 30 frames\n\n"))
      << r.out;
}

TEST_F(CliOptions, HelpListsTheOptionFlags) {
  // Help is a successful command: it ends with 0 and its text goes to standard output, unlike the
  // refusals, which end with 2 and write to standard error.
  CliResult r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* f : {"vantrel options", "--effects avid|protocol", "--omf-mode composition|daw",
                        "--media-server-password-prompt", "--handle-frames N"}) {
    EXPECT_TRUE(has(r.out, f)) << f;
  }
}

}  // namespace
