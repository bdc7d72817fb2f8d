// The command line with the build's own AAF writer: `vantrel export FILE.xml
// -o OUT.aaf` writes an AAF file that the independent reader reads whole.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "sdk/aaf/AAFTestHooks.h"
#include "share/Settings.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace

TEST(CliExportAaf, WritesAnAafFileTheReaderReadsWhole) {
  TempHome home;
  // Reproducible mob ids and timestamps, so that the whole composition can
  // be compared.
  const aafTimeStamp_t clock = {{2024, 5, 17}, {12, 30, 0, 0}};
  AAFTestSetClock(&clock);
  AAFTestSetIdSeed(0x5eed);
  std::string output = home.file("two-clips.aaf");
  VantrelCliOptions options;
  options.installSignalHandler = false;
  fflush(stderr);
  int status = vantrelMain({"export", kExample, "-o", output, "--quiet"}, options);
  clearInterrupt();
  AAFTestSetClock(nullptr);
  AAFTestSetIdSeed(0);
  resetSettingsToDefaults();
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(TempHome::exists(output));
  int read = -1;
  std::string text = run("/usr/bin/python3 '" + std::string(VANTREL_TOOLS) + "/aafdump.py' --skip-meta '" + output + "'",
                         &read);
  EXPECT_EQ(read, 0) << text;
  size_t from = text.find("    Content: ContentStorage");
  size_t to = text.find("    Dictionary: Dictionary");
  ASSERT_NE(from, std::string::npos) << text;
  EXPECT_TRUE(matchesGolden(text.substr(from, to - from), "cli/two-clips.aaf.txt"));
}

// A sequence with a dissolve, two wipes and an audio cross fade exports
// without a failure; the diagnostic log (scrambled, as users send it) shows
// each transition written with its effect.
TEST(CliExportAaf, TransitionsExportWithTheirEffects) {
  TempHome home;
  std::string output = home.file("transitions.aaf");
  VantrelCliOptions options;
  options.installSignalHandler = false;
  fflush(stderr);
  int status = vantrelMain({"export", std::string(VANTREL_FIXTURES) + "/xmeml/transitions.xml", "-o", output,
                            "--quiet"},
                           options);
  clearInterrupt();
  resetSettingsToDefaults();
  EXPECT_EQ(status, 0) << "the wipe that becomes a dissolve is a warning";
  ASSERT_TRUE(TempHome::exists(output));
  int read = -1;
  std::string log = run("/usr/bin/python3 '" + std::string(VANTREL_TOOLS) + "/plog_read.py' '" +
                            home.file("state/Tarnwick/Logs/Vantrel FCP.log") + "'",
                        &read);
  EXPECT_EQ(read, 0) << log;
  auto count = [&](const std::string& needle) {
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("   exporting TRAN clip '"), 4) << log;
  EXPECT_EQ(count("   exporting transition effect '"), 4) << log;
  EXPECT_EQ(count("unexpected err"), 0) << log;
  EXPECT_EQ(count("   smpte 2 (0, 30, -9999) to dissolve [380]\n"), 1) << log;
}

// A nested sequence used many times, with a nest inside a nest, in the
// default (Avid-compatible) mode and in the edit protocol: the export ends
// with status 0, no writer call fails, and the file reads back with every
// source clip inside the slot it names.
TEST(CliExportAaf, ARepeatedNestExportsWithoutAnError) {
  for (const char* effects : {"avid", "protocol"}) {
    SCOPED_TRACE(effects);
    TempHome home;
    std::string output = home.file("multicam.aaf");
    VantrelCliOptions options;
    options.installSignalHandler = false;
    fflush(stderr);
    int status = vantrelMain({"export", std::string(VANTREL_FIXTURES) + "/xmeml/multicam-repeat.xml", "-o", output,
                              "--effects", effects, "--quiet"},
                             options);
    clearInterrupt();
    resetSettingsToDefaults();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(TempHome::exists(output));
    int read = -1;
    std::string log = run("/usr/bin/python3 '" + std::string(VANTREL_TOOLS) + "/plog_read.py' '" +
                              home.file("state/Tarnwick/Logs/Vantrel FCP.log") + "'",
                          &read);
    EXPECT_EQ(log.find("unexpected err"), std::string::npos) << log;
    std::string bounds = run("/usr/bin/python3 '" + std::string(VANTREL_TOOLS) + "/aafcheck.py' bounds '" + output + "'",
                             &read);
    EXPECT_EQ(read, 0) << bounds;
  }
}

// Numbers that no use can hold (each once made a wrapped value somewhere
// between the model and the AAF library): the export reads them as the
// limit, names the element on the terminal and in the diagnostic log, and
// writes no value computed from a wrapped one.
TEST(CliExportAaf, NumbersOutOfRangeAreReadAsTheLimit) {
  const std::string example = TempHome::readFile(kExample);
  auto replaced = [&](const std::string& from, const std::string& to, int nth = 1) {
    std::string x = example;
    size_t at = 0;
    for (int i = 0; i < nth; ++i) at = x.find(from, i == 0 ? 0 : at + 1);
    if (at != std::string::npos) x.replace(at, from.size(), to);
    return x;
  };
  struct Case {
    const char* name;
    std::string xml;
    const char* element;
    std::vector<std::string> flags;
  } cases[] = {
      {"trackIndex", replaced("<trackindex>1</trackindex>", "<trackindex>18446744073709551616</trackindex>"),
       "clipitem/sourcetrack/trackindex (in 'harbour-a1')", {}},
      {"clipStart", replaced("<start>0</start>", "<start>18446744073709551616</start>", 2), "clipitem/start (in 'harbour-a1')",
       {"--audio-media", "create"}},
      {"sequenceDuration", replaced("<duration>250</duration>", "<duration>9223372036854775808</duration>"),
       "sequence/duration (in 'two-clips')", {}},
      {"timebase", replaced("<timebase>25</timebase>", "<timebase>4294967296</timebase>"),
       "sequence/rate/timebase (in 'two-clips')", {}},
      {"channelCount", replaced("<channelcount>1</channelcount>", "<channelcount>2147483647</channelcount>"),
       "audio/channelcount (in 'harbour')", {"--audio-media", "create"}},
  };
  for (const Case& c : cases) {
    TempHome home;
    home.writePlainLogSettings();
    std::string in = home.file("in.xml");
    TempHome::writeFile(in, c.xml);
    std::vector<std::string> args = {"export", in, "-o", home.file("out.aaf"), "-q"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    std::string errPath = home.file("stderr.txt");
    fflush(stderr);
    int saved = dup(2);
    FILE* err = std::fopen(errPath.c_str(), "w");
    dup2(fileno(err), 2);
    VantrelCliOptions options;
    options.installSignalHandler = false;
    int status = vantrelMain(args, options);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(err);
    clearInterrupt();
    resetSettingsToDefaults();
    std::string text = TempHome::readFile(errPath);
    EXPECT_TRUE(status == 0 || status == 1) << c.name << " " << status;
    EXPECT_NE(text.find(c.element), std::string::npos) << c.name << "\n" << text;
    std::string log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
    EXPECT_NE(log.find(std::string(c.element) + " '"), std::string::npos) << c.name;
    EXPECT_NE(log.find("' out of range; read as "), std::string::npos) << c.name;
  }
}
