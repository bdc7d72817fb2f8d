#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/VantrelCli.h"
#include "model/FcpExportContext.h"
#include "platform/PartFile.h"
#include "platform/progress/ProgressInterrupt.h"
#include "plugin/FcpWriterFactory.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Golden.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

const std::string kExample = std::string(VANTREL_FIXTURES) + "/../../examples/two-clips.xml";

struct CliRun {
  int status = -1;
  std::string out;  // what the run wrote on standard output
  std::string err;  // what the run wrote on standard error
};

// Runs the command line in this process with the recording writer for AAF
// and OMF, standard error captured.
class CliExport : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.writePlainLogSettings();  // a plain diagnostic log, which the test reads
    setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
    setExportWriter(1, RecordingExport::runner(RecordingExport::Format::Omf));
  }
  void TearDown() override {
    setExportWriter(0, nullptr);
    setExportWriter(1, nullptr);
    clearInterrupt();
  }

  CliRun run(std::vector<std::string> args) {
    CliProcessRun p = runInProcess(args, home_.path());
    return CliRun{p.status, p.out, p.err};
  }
  std::string log() const { return TempHome::readFile(home_.path() + "/state/Tarnwick/Logs/Vantrel FCP.log"); }
  // The log without the lines that hold the clock, the system or the
  // temporary folder.
  std::string stableLog() const {
    std::string out, line;
    std::string text = log();
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      line = text.substr(start, end - start);
      start = end + 1;
      bool clock = line.rfind("++ ", 0) == 0 && line.find(':') != std::string::npos && line.size() > 20 &&
                   line.find(" 20") != std::string::npos;
      bool stamp = line.rfind(">> ", 0) == 0 && line.size() > 20 && line[6] == ' ' && line[10] == ' ';
      if (clock || stamp || line.rfind(">> FCP", 0) == 0 || line.rfind("++ Starting FCP Export", 0) == 0 ||
          line.rfind(">> Tarnwick", 0) == 0) {
        continue;
      }
      for (size_t at = line.find(home_.path()); at != std::string::npos; at = line.find(home_.path())) {
        line.replace(at, home_.path().size(), "HOME");
      }
      out += line + "\n";
    }
    return out;
  }
  static bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempHome home_;
};

TEST_F(CliExport, MediaRootsFindMediaNamedByAnotherMachine) {
  // The example names /Volumes/Media/harbour.mov and quay.mov; here only the
  // harbour lies in a folder of our own.
  std::string root = home_.file("media");
  ASSERT_EQ(system(("mkdir -p '" + root + "'").c_str()), 0);
  TempHome::writeFile(root + "/harbour.mov", "x");
  CliRun r = run({"export", kExample, "-o", home_.file("roots.aaf"), "--quiet", "--media-root", root});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = log();
  EXPECT_TRUE(contains(text, "   creating '" + root + "/harbour.mov' A001 1\n")) << text;
  EXPECT_TRUE(contains(text, "   creating '/Volumes/Media/quay.mov' A002 1\n")) << "a file found nowhere keeps its path";
  CliRun bad = run({"export", kExample, "--media-root"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(contains(bad.err, "--media-root needs a folder"));
}

TEST_F(CliExport, TwoClipsRunsEveryStep) {
  std::string out = home_.file("cut.aaf");
  // The example's media, found under a media root as on a machine that
  // has it.
  ASSERT_EQ(system(("mkdir -p '" + home_.path() + "/media'").c_str()), 0);
  TempHome::writeFile(home_.path() + "/media/harbour.mov", "moov");
  TempHome::writeFile(home_.path() + "/media/quay.mov", "moov");
  CliRun r = run({"export", kExample, "-o", out, "--quiet", "--media-root", home_.path() + "/media"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no warning, no alert
  std::string text = log();
  EXPECT_TRUE(contains(text, "++ Starting FCP Export " VANTREL_VERSION " ["));
  EXPECT_TRUE(contains(text, ">> done. 0 0x00000000\n"));
  EXPECT_TRUE(matchesGolden(stableLog(), "cli/two-clips.log.txt"));
  // The writer's output is its call log; every handle went back.
  std::string written = TempHome::readFile(out);
  EXPECT_TRUE(matchesGolden(written, "cli/two-clips.recording.txt"));
  EXPECT_TRUE(contains(written, "handles: 35 made, 0 outstanding, 0 violations"));
  // The event log beside the output.
  std::string page = TempHome::readFile(home_.file("cut.html"));
  EXPECT_TRUE(contains(page, "<html")) << page.substr(0, 200);
  EXPECT_TRUE(contains(page, "Two Clips"));
}

TEST_F(CliExport, FailuresLeaveNoOutput) {
  struct Case {
    const char* name;
    std::string xml;
    int firstError;
    const char* logged;
    const char* alertKeyText;
  } cases[] = {
      {"malformed", "<xmeml version=\"5\"><sequence><name>x</name>", 123, "** XML parse failure.\n", "not well-formed"},
      {"noSequence", "<xmeml version=\"5\"><clip id=\"c\"><name>c</name></clip></xmeml>", 122,
       "** sequence tag not found; XML failed\n", "holds no sequence"},
      {"twoSequences",
       "<xmeml version=\"5\"><sequence id=\"a\"><name>A</name></sequence>"
       "<sequence id=\"b\"><name>B</name></sequence></xmeml>",
       120, "", "No sequence to export"},
  };
  for (const Case& c : cases) {
    std::string in = home_.file(std::string(c.name) + ".xml");
    TempHome::writeFile(in, c.xml);
    std::string out = home_.file(std::string(c.name) + ".aaf");
    CliRun r = run({"export", in, "-o", out, "-q", "--dump-xml"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_FALSE(TempHome::exists(out)) << c.name;
    // The Desktop copy is made of a parsed document only: a file that does
    // not parse, or a run without a selected sequence, leaves none.
    EXPECT_EQ(TempHome::exists(home_.path() + "/Desktop/" + c.name + ".xml"), c.firstError == 122) << c.name;
    EXPECT_FALSE(TempHome::exists(home_.file(std::string(c.name) + ".html"))) << c.name;
    std::string text = log();
    EXPECT_TRUE(contains(text, c.logged)) << c.name;
    EXPECT_TRUE(contains(text, ">> done. " + std::to_string(c.firstError) + " 0x00000000\n")) << c.name << text;
    EXPECT_TRUE(contains(r.err, c.alertKeyText)) << c.name << r.err;
    EXPECT_TRUE(contains(r.err, "(0:" + std::to_string(c.firstError) + ")")) << c.name << r.err;
    if (c.firstError != 120) {
      EXPECT_TRUE(contains(text, ">> parsing...\n"));
      EXPECT_TRUE(contains(text, ">> cleanup...\n"));
      EXPECT_TRUE(contains(text, "   ABORTING (ferr=" + std::to_string(c.firstError) + ")\n"));
    }
  }
}

TEST_F(CliExport, NamedSequenceOfSeveral) {
  std::string in = home_.file("two.xml");
  TempHome::writeFile(in,
                      "<xmeml version=\"5\"><sequence id=\"a\"><name>A</name></sequence>"
                      "<sequence id=\"b\"><name>B</name><duration>10</duration><rate><timebase>25</timebase></rate>"
                      "<media><video><track><clipitem id=\"c\"><name>c</name><start>0</start><end>10</end>"
                      "<in>0</in><out>10</out></clipitem></track></video></media></sequence></xmeml>");
  CliRun several = run({"export", in, "-o", home_.file("x.aaf"), "-q"});
  EXPECT_EQ(several.status, 1);
  EXPECT_TRUE(contains(several.err, "holds 2 sequences; choose one with --sequence NAME:\n  A\n  B\n")) << several.err;
  CliRun named = run({"export", in, "-o", home_.file("b.aaf"), "-q", "--sequence", "B"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(contains(log(), ">> begin export 'B'...\n"));
  CliRun missing = run({"export", in, "-o", home_.file("c.aaf"), "-q", "--sequence", "C"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "holds no sequence named 'C'; its sequences:\n  A\n  B\n")) << missing.err;
}

TEST_F(CliExport, ExistingOutputIsRefusedUnlessOverwrite) {
  std::string out = home_.file("kept.aaf");
  TempHome::writeFile(out, "precious");
  CliRun refused = run({"export", kExample, "-o", out, "-q"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "exists; add --overwrite to replace it")) << refused.err;
  EXPECT_EQ(TempHome::readFile(out), "precious");
  CliRun replaced = run({"export", kExample, "-o", out, "-q", "--overwrite"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_TRUE(contains(TempHome::readFile(out), "CreateCompositionMob name='Two Clips'"));
}

TEST_F(CliExport, ProposedNameAndFormats) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(home_.path().c_str()), 0);
  CliRun omf = run({"export", kExample, "--format", "omf", "-q"});
  CliRun xml = run({"export", kExample, "--format", "xml", "-q", "--overwrite"});  // it proposes ".xml"
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(omf.status, 0) << omf.err;
  std::string written = TempHome::readFile(home_.file("Two Clips.omf"));
  EXPECT_TRUE(contains(written, "CreateCompositionMob name='Two Clips'"));
  EXPECT_TRUE(contains(written, " made, 0 outstanding, 0 violations"));  // OMF: nothing counted
  EXPECT_EQ(xml.status, 1);
  EXPECT_TRUE(contains(xml.err, "the XML format is not implemented"));
  EXPECT_TRUE(contains(log(), ">> XML exporting...\nNOT IMPLEMENTED...\n"));
}

TEST_F(CliExport, OmfExportWritesAnOmfFile) {
  setExportWriter(1, nullptr);  // the build's own OMF writer
  std::string out = home_.file("cut.omf");
  CliRun omf = run({"export", kExample, "--format", "omf", "-q", "-o", out});
  EXPECT_EQ(omf.status, 0) << omf.err;
  int status = -1;
  std::string dump = aaftest::run(aaftest::tool("omfdump.py") + " --no-tree " + aaftest::quote(out) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << dump;
  EXPECT_TRUE(contains(dump, "format=1.0d5")) << dump;
  EXPECT_TRUE(TempHome::exists(home_.file("cut.html")));
  std::string text = log();
  EXPECT_TRUE(contains(text, ">> OMF exporting...\n")) << text;
  EXPECT_TRUE(contains(text, ">> done. 0 ")) << text;
}

TEST_F(CliExport, TheOutputsExtensionChoosesTheFormat) {
  // The stored format is the last export's; an output named ".aaf" or
  // ".omf" asks for that format all the same, and --format wins over both.
  // The log is the last export's: it names the writer that ran.
  struct Case {
    std::vector<std::string> args;
    const char* writer;
  };
  const Case cases[] = {
      {{"--format", "omf", "-o", home_.file("first.omf")}, ">> OMF exporting...\n"},
      {{"-o", home_.file("second.AAF")}, ">> AAF exporting...\n"},
      {{"-o", home_.file("third.omf")}, ">> OMF exporting...\n"},
      {{"--format", "aaf", "-o", home_.file("fourth.omf")}, ">> AAF exporting...\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"export", kExample, "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun r = run(args);
    EXPECT_EQ(r.status, 0) << c.args.back() << "\n" << r.err;
    EXPECT_TRUE(TempHome::exists(c.args.back())) << c.args.back();
    EXPECT_TRUE(contains(log(), c.writer)) << c.args.back();
  }
}

TEST_F(CliExport, HostVersionChoosesTheXmemlVersion) {
  // The host answers as version 7.0 unless told otherwise; a host of major
  // version 4 or older is asked for xmeml version 1.
  struct Case {
    std::vector<std::string> extra;
    const char* header;
    const char* retrieving;
  } cases[] = {
      {{}, ">> FCP7.0, ", ">> retrieving XML v0...\n"},
      {{"--host-version", "4.5"}, ">> FCP4.5, ", ">> retrieving XML v1...\n"},
      {{"--host-version", "6.0.2"}, ">> FCP6.0.2, ", ">> retrieving XML v0...\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"export", kExample, "-o", home_.file("v" + std::to_string(++n) + ".aaf"), "-q"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = log();
    size_t last = text.rfind("\n\n------------------------------------------\n");
    ASSERT_NE(last, std::string::npos) << text;
    std::string exportLines = text.substr(last);
    EXPECT_TRUE(contains(exportLines, c.header)) << exportLines;
    EXPECT_TRUE(contains(exportLines, c.retrieving)) << exportLines;
  }
  EXPECT_EQ(run({"export", kExample, "--host-version"}).status, 2);
}

TEST_F(CliExport, CancelDeletesTheOutput) {
  // Ctrl-C arrives as the writer starts: the walk stops at its next test.
  FcpWriterRun recording = RecordingExport::runner(RecordingExport::Format::Aaf);
  setExportWriter(0, [recording](FcpExportContext* c, DFile* o, FcpSequence* s, uint32_t opts) {
    requestInterrupt();
    recording(c, o, s, opts);
  });
  std::string out = home_.file("cancelled.aaf");
  CliRun r = run({"export", kExample, "-o", out, "-q"});
  EXPECT_EQ(r.status, 130);
  EXPECT_FALSE(TempHome::exists(out));
  std::string text = log();
  EXPECT_TRUE(contains(text, "**** user aborted.\n"));
  EXPECT_TRUE(contains(text, "** user abort; rm '"));
  EXPECT_TRUE(contains(text, ">> aborted. 0 0x00000001\n"));
  EXPECT_TRUE(contains(r.err, "The export was cancelled"));
  EXPECT_TRUE(contains(RecordingExport::lastRun(), "handles: 0 made, 0 outstanding, 0 violations"));
}

// The recording writer with one of its calls failing as a library call
// fails late in an export.
FcpWriterRun failingRecorder(const std::string& operation, int32_t code) {
  return [operation, code](FcpExportContext* ctx, DFile* output, FcpSequence* sequence, uint32_t opts) {
    RecordingExport writer(RecordingExport::Format::Aaf, ctx, sequence, opts);
    writer.failOn(operation, 1, code);
    PartFile* part = ctx->outputs.create(output->posixPath());
    writer.ExportSequence(ctx, output, sequence);
    std::fputs(writer.text().c_str(), part->stream());
    writer.FinishExport(ctx, output);
  };
}

// The files in a folder whose names hold ".part-" (none may be left).
std::vector<std::string> partFilesIn(const std::string& folder) {
  std::vector<std::string> parts;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename();
    if (name.find(".part-") != std::string::npos) parts.push_back(name);
  }
  return parts;
}

TEST_F(CliExport, OverwriteKeepsTheOldFilesUntilTheExportSucceeds) {
  FcpWriterRun recording = RecordingExport::runner(RecordingExport::Format::Aaf);
  struct Case {
    const char* name;
    FcpWriterRun writer;
    int status;
    bool replaced;
  } cases[] = {
      {"cancelled",
       [recording](FcpExportContext* c, DFile* o, FcpSequence* s, uint32_t opts) {
         requestInterrupt();
         recording(c, o, s, opts);
       },
       130, false},
      {"libraryErrorLate", failingRecorder("SetPhysicalTrackNumber", int32_t(0x8012016D)), 1, false},
      {"done", recording, 0, true},
  };
  for (const Case& c : cases) {
    std::string folder = home_.file(c.name);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string out = folder + "/cut.aaf", page = folder + "/cut.html";
    TempHome::writeFile(out, "old composition");
    TempHome::writeFile(page, "old page");
    setExportWriter(0, c.writer);
    CliRun r = run({"export", kExample, "-o", out, "-q", "--overwrite"});
    clearInterrupt();
    EXPECT_EQ(r.status, c.status) << c.name << r.err;
    if (c.replaced) {
      EXPECT_TRUE(contains(TempHome::readFile(out), "CreateCompositionMob name='Two Clips'")) << c.name;
      EXPECT_TRUE(contains(TempHome::readFile(page), "<html")) << c.name;
    } else {
      EXPECT_EQ(TempHome::readFile(out), "old composition") << c.name;
      EXPECT_EQ(TempHome::readFile(page), "old page") << c.name;
    }
    EXPECT_TRUE(partFilesIn(folder).empty()) << c.name;
  }
  // Without an older output a failed export leaves nothing at all.
  setExportWriter(0, failingRecorder("SetPhysicalTrackNumber", int32_t(0x8012016D)));
  CliRun failed = run({"export", kExample, "-o", home_.file("fresh.aaf"), "-q"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(contains(failed.err, "(0:0x016d)")) << failed.err;
  EXPECT_FALSE(TempHome::exists(home_.file("fresh.aaf")));
  EXPECT_FALSE(TempHome::exists(home_.file("fresh.html")));
  EXPECT_TRUE(contains(log(), "** unexpected err ")) << log();
}

TEST_F(CliExport, TheEventLogFollowsTheOutputsRules) {
  // A page of that name is refused as the output is, and kept.
  std::string page = home_.file("alone.html");
  TempHome::writeFile(page, "someone's page");
  CliRun refused = run({"export", kExample, "-o", home_.file("alone.aaf"), "-q"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "alone.html' exists; add --overwrite to replace it")) << refused.err;
  EXPECT_EQ(TempHome::readFile(page), "someone's page");
  EXPECT_FALSE(TempHome::exists(home_.file("alone.aaf")));
  // A page that is a link is replaced by the new page, never written
  // through.
  std::string victim = home_.file("victim.txt");
  TempHome::writeFile(victim, "precious");
  std::string linked = home_.file("linked.html");
  ASSERT_EQ(symlink(victim.c_str(), linked.c_str()), 0);
  CliRun replaced = run({"export", kExample, "-o", home_.file("linked.aaf"), "-q", "--overwrite"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(TempHome::readFile(victim), "precious");
  struct stat st;
  ASSERT_EQ(lstat(linked.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(contains(TempHome::readFile(linked), "<html"));
}

TEST_F(CliExport, CtrlCCancelsWithoutAProgressWindow) {
  home_.writeSettings("<plainlogenable>true</plainlogenable><progressbarenable>false</progressbarenable>");
  FcpWriterRun recording = RecordingExport::runner(RecordingExport::Format::Aaf);
  setExportWriter(0, [recording](FcpExportContext* c, DFile* o, FcpSequence* s, uint32_t opts) {
    EXPECT_EQ(c->progress, nullptr);
    requestInterrupt();
    recording(c, o, s, opts);
  });
  std::string out = home_.file("quiet.aaf");
  CliRun r = run({"export", kExample, "-o", out});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_FALSE(TempHome::exists(out));
  EXPECT_TRUE(contains(log(), "**** user aborted.\n")) << log();
}

TEST_F(CliExport, ACtrlCInTheFirstMomentsCancels) {
  // The handler is installed before anything else; an interrupt that came
  // before the export started ends the run as cancelled, with nothing made.
  std::string out = home_.file("early.aaf");
  requestInterrupt();
  CliRun r = run({"export", kExample, "-o", out, "-q"});
  clearInterrupt();
  EXPECT_EQ(r.status, 130);
  EXPECT_FALSE(TempHome::exists(out));
  EXPECT_FALSE(TempHome::exists(home_.file("early.html")));
  EXPECT_EXIT(
      {
        installInterruptHandler();
        raise(SIGINT);
        std::exit(vantrelMain({"export", kExample, "-o", out, "-q"}));
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_FALSE(TempHome::exists(out));
}

TEST_F(CliExport, ASecondCtrlCLeavesNoPartFile) {
  std::string folder = home_.file("stopped");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string out = folder + "/cut.aaf";
  TempHome::writeFile(out, "old composition");
  FcpWriterRun recording = RecordingExport::runner(RecordingExport::Format::Aaf);
  setExportWriter(0, [recording](FcpExportContext* c, DFile* o, FcpSequence* s, uint32_t opts) {
    // The writer is half-way through its file when both interrupts come.
    PartFile* part = c->outputs.create(std::string(o->posixPath()));
    std::fputs("half", part->stream());
    std::fflush(part->stream());
    raise(SIGINT);
    raise(SIGINT);
    recording(c, o, s, opts);
  });
  EXPECT_EXIT(
      {
        installInterruptHandler();
        run({"export", kExample, "-o", out, "-q", "--overwrite"});
        std::exit(3);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_TRUE(partFilesIn(folder).empty());
  EXPECT_EQ(TempHome::readFile(out), "old composition");
}

TEST_F(CliExport, AFailedExportTakesAwayTheMediaItWroteInAFolderThatWasThere) {
  // The example's media, and the media folder of an earlier export of it.
  std::string media = home_.file("media");
  CliProcessRun made = runProcess(home_.path(), std::string(VANTREL_FIXTURES) + "/../../examples/make-media", {media});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string out = home_.file("cut.aaf"), folder = home_.file("cut");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  TempHome::writeFile(folder + "/harbour.mov.A01.earlie.wav", "the earlier export's sound");
  TempHome::writeFile(out, "old composition");
  const std::vector<std::string> args = {"export", kExample, "-o", out, "-q", "--overwrite", "--media-root", media,
                                         "--audio-media", "create", "--audio-file", "wave"};
  // The writer has written and named its media and its composition when a
  // folder takes the event log's name: the commit fails before anything is
  // renamed, and the media of this export go with it.
  FcpWriterRun recording = RecordingExport::runner(RecordingExport::Format::Aaf);
  bool wroteMedia = false;
  setExportWriter(0, [&](FcpExportContext* c, DFile* o, FcpSequence* s, uint32_t opts) {
    recording(c, o, s, opts);
    wroteMedia = c->outputs.made() > 0;
    std::filesystem::create_directories(home_.file("cut.html/in-the-way"));
  });
  CliRun failed = run(args);
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_TRUE(wroteMedia);
  EXPECT_TRUE(contains(failed.err, "cannot write '" + home_.file("cut.html") + "': Is a directory")) << failed.err;
  EXPECT_EQ(TempHome::readFile(out), "old composition");
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"harbour.mov.A01.earlie.wav"});
  // Refused before the export when the folder is there already.
  CliRun refused = run(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "'" + home_.file("cut.html") + "' is a folder where the event log would go"))
      << refused.err;
  std::filesystem::remove_all(home_.file("cut.html"));
  // The same export succeeding keeps its media beside the earlier ones.
  setExportWriter(0, RecordingExport::runner(RecordingExport::Format::Aaf));
  CliRun done = run(args);
  EXPECT_EQ(done.status, 0) << done.err;
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_GT(files, 1u);
  EXPECT_NE(TempHome::readFile(out), "old composition");
}

TEST_F(CliExport, TheMediaFolderIsNeverTheOutput) {
  // An output without an extension: the media folder gets " Media".
  std::string out = home_.file("cut");
  CliRun plain = run({"export", kExample, "-o", out, "-q", "--format", "aaf", "--audio-media", "create"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(stat((out + " Media").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Where the folder cannot be made beside the output, it goes to the
  // Desktop, again under a name that is not the output's.
  std::string desktop = home_.path() + "/Desktop";
  ASSERT_EQ(mkdir(desktop.c_str(), 0755), 0);
  std::string blocked = home_.file("blocked");
  TempHome::writeFile(blocked, "a file where the folder would go");
  CliRun moved = run({"export", kExample, "-o", blocked + ".aaf", "-q", "--audio-media", "create"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  ASSERT_EQ(stat((desktop + "/blocked").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  std::string onDesktop = desktop + "/edge";
  CliRun same = run({"export", kExample, "-o", onDesktop, "-q", "--format", "aaf", "--audio-media", "create"});
  EXPECT_EQ(same.status, 0) << same.err;
  ASSERT_EQ(stat(onDesktop.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(TempHome::exists(onDesktop + " Media"));
  // A failed export takes away the media folder it made.
  setExportWriter(0, failingRecorder("SetPhysicalTrackNumber", int32_t(0x8012016D)));
  CliRun failed = run({"export", kExample, "-o", home_.file("failed.aaf"), "-q", "--audio-media", "create"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_FALSE(TempHome::exists(home_.file("failed")));
}

TEST_F(CliExport, WhatTheAlertDoesNotSayFollowsOnLinesOfItsOwn) {
  // Without the media and with a project type of another rate: the two
  // warnings, then the files that were not found and the rates.
  CliRun r = run({"export", kExample, "-o", home_.file("cut.aaf"), "-q", "--project", "30i NTSC"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "Some video files were not found")) << r.err;
  EXPECT_TRUE(contains(r.err,
                       "vantrel: 2 media files were not found:\n"
                       "  /Volumes/Media/harbour.mov\n"
                       "  /Volumes/Media/quay.mov\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err,
                       "vantrel: the sequence runs at 25 fps, the project type '30i NTSC' at 29.97 fps; "
                       "project types at its rate: '25i PAL', '25p PAL', "))
      << r.err;
  EXPECT_TRUE(contains(r.err, "(--project NAME)\n")) << r.err;
  // The alert's own texts stay as they are, before the added lines.
  EXPECT_LT(r.err.find("The sequence's edit rate differs from the chosen project type's.\n"),
            r.err.find("vantrel: the sequence runs at"));
  EXPECT_EQ(r.out, "vantrel: wrote '" + home_.file("cut.aaf") + "', the event log '" + home_.file("cut.html") +
                       "'; 2 warnings\n");
  // With the media found and the sequence's rate, nothing but the summary.
  std::string media = home_.file("media");
  ASSERT_EQ(mkdir(media.c_str(), 0755), 0);
  TempHome::writeFile(media + "/harbour.mov", "moov");
  TempHome::writeFile(media + "/quay.mov", "moov");
  CliRun clean = run({"export", kExample, "-o", home_.file("clean.aaf"), "-q", "--project", "25i PAL",
                      "--media-root", media, "--dump-xml"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(clean.out, "vantrel: wrote '" + home_.file("clean.aaf") + "', the event log '" + home_.file("clean.html") +
                           "', the XML copy '" + home_.path() + "/Desktop/clean.xml'; no warnings\n");
}

TEST_F(CliExport, AMissingDesktopIsSaidOnTheTerminal) {
  std::string media = home_.file("media");
  ASSERT_EQ(mkdir(media.c_str(), 0755), 0);
  TempHome::writeFile(media + "/harbour.mov", "moov");
  TempHome::writeFile(media + "/quay.mov", "moov");
  TempHome::writeFile(home_.path() + "/Desktop", "a file where the Desktop folder would be");
  CliRun r = run({"export", kExample, "-o", home_.file("cut.aaf"), "-q", "--dump-xml", "--media-root", media});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "vantrel: no copy of the XML was written on the Desktop '" + home_.path() +
                                  "/Desktop/': "))
      << r.err;
  EXPECT_TRUE(contains(r.out, "; no warnings\n")) << r.out;
}

TEST_F(CliExport, OptionsAreStoredOnlyWhenTheExportSucceeds) {
  // An OMF writer that fails: the OMF export fails.
  setExportWriter(1, [](FcpExportContext* context, DFile*, FcpSequence*, uint32_t) {
    context->record.firstError = 114;
  });
  std::string plist = home_.path() + "/config/vantrel.plist";
  CliRun omf = run({"export", kExample, "--format", "omf", "-o", home_.file("a.omf"), "-q", "--omf-mode", "daw",
                    "--audio-media", "create"});
  EXPECT_EQ(omf.status, 1);
  EXPECT_FALSE(TempHome::exists(plist));
  // The next plain export is an AAF export with the options it had.
  CliRun plain = run({"export", kExample, "-o", home_.file("b"), "-q"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(contains(TempHome::readFile(home_.file("b")), "CreateCompositionMob name='Two Clips'"));
  EXPECT_TRUE(contains(log(), ">> AAF exporting...\n"));
  // A successful export keeps its options; --defaults neither uses nor
  // changes them.
  CliRun kept = run({"export", kExample, "-o", home_.file("c.aaf"), "-q", "--effects", "protocol"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  std::string stored = TempHome::readFile(plist);
  EXPECT_TRUE(contains(stored, "<key>Tarnwick:Vantrel:AAF:effect mode</key>")) << stored;
  CliRun defaults = run({"export", kExample, "-o", home_.file("d.aaf"), "-q", "--defaults", "--audio-media", "create"});
  EXPECT_EQ(defaults.status, 0) << defaults.err;
  EXPECT_EQ(TempHome::readFile(plist), stored);
  std::string text = log();
  size_t last = text.rfind("\n\n------------------------------------------\n");
  EXPECT_TRUE(contains(text.substr(last), "\tEffect:Avid Compatible\n")) << text.substr(last);
}

TEST_F(CliExport, DesktopCopyNeverReplacesAFile) {
  std::string out = home_.file("dumped.aaf");
  CliRun first = run({"export", kExample, "-o", out, "-q", "--dump-xml"});
  CliRun second = run({"export", kExample, "-o", out, "-q", "--dump-xml", "--overwrite"});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(second.status, 0);
  std::string copy = TempHome::readFile(home_.path() + "/Desktop/dumped.xml");
  EXPECT_TRUE(contains(copy, "<name>Two Clips</name>"));
  // The copy keeps the layout the XML came with.
  EXPECT_TRUE(contains(copy, "\n\t\t<name>Two Clips</name>\n\t\t<duration>250</duration>\n")) << copy;
  EXPECT_TRUE(TempHome::exists(home_.path() + "/Desktop/dumped 1.xml"));
  // Another XML reader finds the sequence and its clip items in the copy.
  std::string names = home_.file("names.txt");
  std::string cmd = "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
                    "print(r.tag, r.get('version'), r.find('sequence/name').text, len(r.findall('.//clipitem')))\" '" +
                    home_.path() + "/Desktop/dumped 1.xml' > '" + names + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  EXPECT_EQ(TempHome::readFile(names), "xmeml 5 Two Clips 3\n");
}

TEST_F(CliExport, DesktopCopyWithEveryNameTakenIsLeftOut) {
  // With "full.xml" and "full 1.xml" ... "full 999.xml" all there, the copy
  // is left out rather than written over one of them.
  std::string desktop = home_.path() + "/Desktop";
  std::filesystem::create_directories(desktop);
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? "full.xml" : "full " + std::to_string(n) + ".xml";
    std::ofstream(desktop + "/" + name) << "keep";
  }
  CliRun r = run({"export", kExample, "-o", home_.file("full.aaf"), "-q", "--dump-xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(TempHome::exists(home_.file("full.aaf")));
  EXPECT_EQ(TempHome::readFile(desktop + "/full.xml"), "keep");
  EXPECT_EQ(TempHome::readFile(desktop + "/full 999.xml"), "keep");
  EXPECT_TRUE(contains(log(), "** no Desktop file for the XML copy")) << log();
}

TEST_F(CliExport, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"export"}, 2},
      {{"export", "a.xml", "b.xml"}, 2},
      {{"export", "a.xml", "--format", "mov"}, 2},
      {{"export", "a.xml", "--bogus"}, 2},
      {{"export", "a.xml", "-o"}, 2},
      {{"frobnicate"}, 2},
      {{"export", "/nonexistent/a.xml", "-q"}, 1},
      {{"--version"}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.args).status, c.status) << (c.args.empty() ? "" : c.args.back());
}

}  // namespace
