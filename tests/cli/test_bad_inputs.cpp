// The command line as a new user meets it: bad inputs and bad arguments end
// with one clear line that names the path and the cause, the exit status
// says what kind of failure it was, nothing is written and the stored
// options stay as they were.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::recursive_directory_iterator(folder)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CliBadInput, OneLineNamesThePathAndNothingIsWritten) {
  TempHome home;
  const std::string dir = home.file("work");
  std::filesystem::create_directories(dir + "/media-folder");
  std::filesystem::create_directories(dir + "/out-folder");
  TempHome::writeFile(dir + "/empty.xml", "");
  TempHome::writeFile(dir + "/binary.xml", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00", 10));
  TempHome::writeFile(dir + "/not-xmeml.xml", "<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n");
  TempHome::writeFile(dir + "/locked.xml", "<xmeml version=\"5\"/>");
  chmod((dir + "/locked.xml").c_str(), 0);
  // Options that the user stored before: none of the failed runs changes them.
  CliProcessRun stored = runVantrel(dir, {"options", "--effects", "protocol"});
  ASSERT_EQ(stored.status, 0) << stored.err;
  const std::string plist = home.path() + "/config/vantrel.plist";
  const std::string before = TempHome::readFile(plist);
  ASSERT_FALSE(before.empty());

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* named;  // what the line names
    const char* cause;
  } cases[] = {
      {"folder", {"export", "media-folder"}, 1, "'media-folder'", "is a folder"},
      {"missing", {"export", "missing.xml"}, 1, "'missing.xml'", "No such file or directory"},
      {"unreadable", {"export", "locked.xml"}, 1, "'locked.xml'", "Permission denied"},
      {"empty", {"export", "empty.xml"}, 1, "'empty.xml'", "is not well-formed XML: line 1, column 1: the file is empty"},
      {"binary", {"export", "binary.xml"}, 1, "'binary.xml'", "the file holds binary data, not text"},
      {"passwd", {"export", "/etc/passwd"}, 1, "'/etc/passwd'", "is not well-formed XML: line 1, column 1: "},
      {"notXmeml", {"export", "not-xmeml.xml"}, 1, "'not-xmeml.xml'", "its root element is <plist>, not <xmeml>"},
      {"unknownFlag", {"export", kExample, "--bogus"}, 2, "'--bogus'", "unknown option"},
      {"outputFolder", {"export", kExample, "-o", "out-folder"}, 1, "'out-folder'", "is a folder"},
      {"outputFolderOverwrite", {"export", kExample, "-o", "out-folder", "--overwrite"}, 1, "'out-folder'", "is a folder"},
      {"outputInMissingFolder", {"export", kExample, "-o", "no/such/cut.aaf"}, 1, "'no/such/cut.aaf'",
       "No such file or directory"},
      {"unknownSequence", {"export", kExample, "--sequence", "Nope"}, 1, "'Nope'", "holds no sequence named"},
  };
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    if (root && std::string(c.name) == "unreadable") continue;  // root reads every file
    std::vector<std::string> args = c.args;
    // An option given with the failed export: it must not be stored.
    args.insert(args.end(), {"--effects", "avid", "-q"});
    std::vector<std::string> filesBefore = namesIn(dir);
    CliProcessRun r = runVantrel(dir, args);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
    EXPECT_EQ(linesHolding(r.err, c.named), 1) << c.name << "\n" << r.err;
    EXPECT_EQ(linesHolding(r.err, c.cause), 1) << c.name << "\n" << r.err;
    EXPECT_EQ(r.err.find("parser error"), std::string::npos) << c.name << "\n" << r.err;  // no raw parser lines
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(namesIn(dir), filesBefore) << c.name;  // no output, no event log, no part file
    EXPECT_EQ(TempHome::readFile(plist), before) << c.name;
  }
  chmod((dir + "/locked.xml").c_str(), 0644);
}

TEST(CliBadInput, TheParsersOwnLinesOnlyWhenAsked) {
  TempHome home;
  TempHome::writeFile(home.file("cut.xml"), "<xmeml version=\"5\">\n  <sequence><name>x</name>\n");
  CliProcessRun plain = runVantrel(home.path(), {"export", "cut.xml", "-q"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(linesHolding(plain.err, "'cut.xml' is not well-formed XML: line 3, column 1: "), 1) << plain.err;
  EXPECT_EQ(linesHolding(plain.err, "cut.xml:"), 0) << plain.err;
  CliProcessRun verbose = runVantrel(home.path(), {"export", "cut.xml", "-q", "-v"});
  EXPECT_EQ(verbose.status, 1);
  EXPECT_GE(linesHolding(verbose.err, "vantrel: cut.xml:3:1: "), 1) << verbose.err;
}

TEST(CliBadInput, HelpOfEachCommand) {
  TempHome home;
  struct Case {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"export", "--help"}, "usage: vantrel export INPUT.xml"},
      {{"export", "cut.xml", "-h"}, "usage: vantrel export INPUT.xml"},
      {{"options", "--help"}, "usage: vantrel options"},
  };
  for (const Case& c : cases) {
    CliProcessRun r = runVantrel(home.path(), c.args);
    EXPECT_EQ(r.status, 0) << c.args[1];
    EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--audio-media"), std::string::npos) << "the option flags are listed";
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(TempHome::exists(home.path() + "/config/vantrel.plist"));
}

}  // namespace

namespace {

// A full disk, as a file-size limit: the write that passes it fails, the
// export fails with it, and the older output and event log stay whole.
TEST(CliBadInput, AFullDiskKeepsTheOldOutput) {
  TempHome home;
  const std::string dir = home.file("work");
  std::filesystem::create_directories(dir);
  TempHome::writeFile(dir + "/cut.aaf", "old composition");
  TempHome::writeFile(dir + "/cut.html", "old page");
  // 64 blocks of 512 bytes: less than any AAF file.
  CliProcessRun r = runProcess(dir, "bash",
                               {"-c", "ulimit -f 64 && exec \"$0\" \"$@\"", VANTREL_CLI, "export", kExample, "-o", "cut.aaf",
                                "--overwrite", "-q"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(linesHolding(r.err, "cannot write 'cut.aaf': "), 1) << r.err;
  EXPECT_EQ(TempHome::readFile(dir + "/cut.aaf"), "old composition");
  EXPECT_EQ(TempHome::readFile(dir + "/cut.html"), "old page");
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cut.aaf", "cut.html"}));
}

}  // namespace
