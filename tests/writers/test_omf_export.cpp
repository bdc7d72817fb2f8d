// The OMF writer's export run: the session's identification, the output
// written whole or not at all, and golden object trees of two real
// sequences (drop-frame timecode and transitions; 23.976 with 29.97
// sources and their pulldowns).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "model/FcpVersionInfo.h"
#include "share/DFile.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/OmfWriterTestSupport.h"

namespace {

using omftest::linesWith;

std::string sample(const char* name) { return ModelHarness::samplesFolder() + "/" + name; }

omfErr_t failingSession(const omfProductIdentification_t*, omfSessionHdl_t* session) {
  *session = nullptr;
  return OM_ERR_NOMEMORY;
}

class OmfExportRun : public aaftest::WriterTest {
 protected:
  // What an export left: its log and its error record.
  struct Run {
    std::string log;
    FcpErrorRecord record;
    size_t pendingOutputs = 0;
  };
  // Exports a sample to output.
  Run exportTo(const std::string& xml, const std::string& output, uint32_t options = ModelHarness::kOmfOptions) {
    Run r;
    ModelHarness model(xml, options);
    EXPECT_NE(model.sequence(), nullptr);
    if (!model.sequence()) return r;
    DFile out(output.c_str(), PathKindPosix);
    OmfTestSetClock(omftest::kClock);
    { FcpOmfExport writer(&FcpExportContext::instance(), &out, model.sequence(), options); }
    OmfTestSetClock(0);
    r.log = model.log();
    r.record = FcpExportContext::instance().record;
    r.pendingOutputs = FcpExportContext::instance().outputs.size();
    return r;
  }
};

}  // namespace

TEST(OmfProductVersion, ReadFromTheVersionText) {
  struct Case {
    const char* text;
    uint16_t major, minor;
  } cases[] = {
      {"Release 3.0.2", 3, 0}, {"Release 12.5", 12, 5}, {"Release", 0, 0},
      {"Release 7", 0, 0},     {"", 0, 0},              {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    omfProductVersion_t v = FcpOmfExport::ProductVersionOf(c.text);
    EXPECT_EQ(v.major, c.major) << (c.text ? c.text : "(none)");
    EXPECT_EQ(v.minor, c.minor) << (c.text ? c.text : "(none)");
    EXPECT_EQ(v.type, kVersionReleased);
  }
}

TEST_F(OmfExportRun, TheFileNamesTheProgramAndItsVersion) {
  FcpVersionInfo info;
  info.fill("3.0.2", "Linux", "6.1", "lavf59");
  FcpExportContext& ctx = FcpExportContext::instance();
  FcpVersionInfo* saved = ctx.versionInfo;
  ctx.versionInfo = &info;
  std::string path = file("ident.omf");
  std::string text;
  {
    omftest::TestWriter w(path, ModelHarness::kOmfOptions);
    text = w.closeAndDump();
  }
  ctx.versionInfo = saved;
  for (const char* line : {"OMFI:IDNT:CompanyName (omfi:String) = \"Tarnwick\"",
                           "OMFI:IDNT:ProductName (omfi:String) = \"Tarnwick - Vantrel FCP [ACM]\"",
                           "OMFI:IDNT:ProductVersion (omfi:ProductVersion) = 3.0.0 type=1",
                           "OMFI:IDNT:ProductVersionString (omfi:String) = \"Release 3.0.2\"",
                           "OMFI:IDNT:ProductID (omfi:Int32) = 501", "OMFI:IDNT:Platform (omfi:String) = \"Mac\""}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 3000);
  }
  // The program's class is declared under MDFL.
  EXPECT_NE(text.find("OMFI:CLSD:Class (omfi:ClassID) = GMFL"), std::string::npos) << text;
}

TEST_F(OmfExportRun, AnExistingFileIsReplacedWhole) {
  std::string output = file("cut.omf");
  {
    std::ofstream old(output, std::ios::binary);
    old << std::string(100000, 'x');
  }
  EXPECT_EQ(exportTo(sample("premiere-v4_disabled-clip_25.xml"), output).record.firstError, 0);
  int status = -1;
  std::string text = omftest::dump(output, &status, "--no-tree");
  EXPECT_EQ(status, 0) << text;
  std::ifstream in(output, std::ios::binary);
  char first = 0;
  in.get(first);
  EXPECT_NE(first, 'x') << "the file was not appended to";
}

// A session or a file the toolkit cannot make ends the export with error
// 114 before the walk: no walk, no end checks, no output, and a file that
// was there stays as it was.
TEST_F(OmfExportRun, AFailedSessionOrCreateWritesNothing) {
  struct Case {
    const char* name;
    bool failSession;
    std::string output;
    const char* logLine;
  } cases[] = {
      {"session", true, file("kept.omf"), "** omf session failed 170\n"},
      {"create", false, file("no such folder/cut.omf"), "** omf open failed "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool existed = c.failSession;
    if (existed) {
      std::ofstream old(c.output, std::ios::binary);
      old << "precious";
    }
    if (c.failSession) FcpOmfExport::sessionBegin = failingSession;
    Run r = exportTo(sample("premiere-v4_disabled-clip_25.xml"), c.output);
    FcpOmfExport::sessionBegin = OmfSessionBegin;
    EXPECT_EQ(r.record.firstError, 114);
    EXPECT_NE(r.log.find(c.logLine), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find(">> begin export"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("** fatal err"), std::string::npos) << r.log;
    EXPECT_EQ(r.record.warnings, 0u);
    EXPECT_EQ(r.pendingOutputs, 0u);
    if (existed) {
      EXPECT_EQ(TempHome::readFile(c.output), "precious");
    } else {
      EXPECT_FALSE(TempHome::exists(c.output));
    }
  }
}

// A file the toolkit cannot finish is an error, never a success, and leaves
// nothing that looks complete: the file from before stays.
TEST_F(OmfExportRun, AFailedCloseIsAnErrorAndKeepsTheOldFile) {
  std::string output = file("cut.omf");
  {
    std::ofstream old(output, std::ios::binary);
    old << "precious";
  }
  OmfTestFailWritesAfter(2000);
  Run r = exportTo(sample("premiere-v4_disabled-clip_25.xml"), output);
  OmfTestFailWritesAfter(-1);
  EXPECT_EQ(r.record.firstError, 114);
  EXPECT_NE(r.log.find("** omf close failed 27\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("** fatal err 114"), std::string::npos) << r.log;
  EXPECT_EQ(r.pendingOutputs, 0u);
  EXPECT_EQ(TempHome::readFile(output), "precious");
}

// Whole object trees: drop-frame timecode and transitions; 23.976 with
// 29.97 sources on a media timecode of 30 (tape tracks at 29.97, file mob
// tracks through "Video Frame Mask" pulldowns, the composition at 23.976).
TEST_F(OmfExportRun, GoldenObjectTrees) {
  struct Case {
    const char* xml;
    const char* golden;
  } cases[] = {
      {"fcp7-v4_mark-p_2997df.xml", "writers/omf-mark-p.dump.txt"},
      {"premiere-v4_generators_23976.xml", "writers/omf-generators.dump.txt"},
  };
  prefs().setMediaTcFps(prefs().getFileFormat(), 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    std::string output = file(std::string(c.xml) + ".omf");
    Run r = exportTo(sample(c.xml), output);
    EXPECT_EQ(r.record.firstError, 0);
    EXPECT_EQ(r.record.firstOsError, 0) << r.log;
    int status = -1;
    std::string text = omftest::dump(output, &status);
    EXPECT_EQ(status, 0) << text;
    EXPECT_TRUE(matchesGolden(omftest::stableDump(text), c.golden));
  }
  std::string generators = TempHome::readFile(VANTREL_FIXTURES "/writers/omf-generators.dump.txt");
  EXPECT_NE(generators.find("\"omfi:effect:VideoFrameMask\""), std::string::npos);
  EXPECT_NE(generators.find("OMFI:MSLT:EditRate (omfi:Rational) = 2997/100"), std::string::npos);
}
