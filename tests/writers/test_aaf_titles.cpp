// The titles of real sequences written into AAF files and read back by the
// independent readers: in the Avid-compatible mode a Title effect with its
// three inputs whose title record (the picture Avid reads titles from)
// holds the generator's text, font, size, colour, face and justification,
// byte for byte; in the edit protocol's named form a Video Title with its
// parameters.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/TitleRecord.h"
#include "share/DFile.h"
#include "share/str/CStr.h"
#include "tests/support/ModelHarness.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace {

class AafTitles : public aaftest::WriterTest {
 protected:
  // The sample exported with the options and the effect mode; the file's
  // path, empty when the samples are not there.
  std::string exported(const std::string& sample, uint32_t options, int mode) {
    std::string folder = ModelHarness::samplesFolder();
    if (folder.empty()) return std::string();
    std::string output = file(sample + "." + std::to_string(mode) + ".aaf");
    prefs().setEffectMode(0, mode);
    ModelHarness model(folder + "/" + sample, options);
    EXPECT_NE(model.sequence(), nullptr);
    if (!model.sequence()) return std::string();
    DFile out(output.c_str(), PathKindPosix);
    FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), options);
    EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << sample;
    EXPECT_EQ(model.logCount(" unexpected err"), 0) << sample << "\n" << model.log();
    EXPECT_EQ(model.eventCount(334), 0) << "no title loses its text";
    log_ = model.log();
    FcpExportContext::instance().record.clear();
    return output;
  }

  std::string titles(const std::string& output, int* status) {
    return aaftest::run(aaftest::tool("titlerecord.py") + " --hex " + aaftest::quote(output), status);
  }

  std::string log_;
};

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string hex;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

std::string recordHex(const char* text, const char* font, int32_t size, int32_t style, int32_t alignment,
                      float red, float green, float blue) {
  CStr converted(text);
  std::vector<uint8_t> record;
  buildTitleRecord(converted, font, size, style, alignment, 1.0f, red, green, blue, &record, nullptr);
  return hexOf(record);
}

struct Title {
  const char* sample;
  const char* lines;  // the reader's lines of the record, without its hex
  std::string hex;    // empty: not compared
};

TEST_F(AafTitles, AvidCompatibleTitlesCarryTheirRecords) {
  const Title cases[] = {
      {"fcp7-v1_elsker_25.xml",
       "record 1 size=710 operation=Title (2d6c555b-b259-11d3-a064-006094eb75cb) inputs=3\n"
       "  page rect=36,0,84,648 font='Lucida Grande'\n"
       "  text bytes=7 lines=1 text='OPHELIA'\n"
       "  text rect=36,0,84,648 colour=65535,65535,65535\n"
       "  style face=0 size=36 justification=1 characters=7\n",
       recordHex("OPHELIA", "Lucida Grande", 36, 1, 2, 1.0f, 1.0f, 1.0f)},
      {"fcp7-v1_knut-34vtracks_25.xml",
       "record 1 size=802 operation=Title (2d6c555b-b259-11d3-a064-006094eb75cb) inputs=3\n"
       "  page rect=24,0,120,648 font='Lucida Grande'\n"
       "  text bytes=53 lines=3 text='fra programmet\\r\"Gulost - meir enn gouda\"\\rsendt i 1971'\n"
       "  text rect=24,0,120,648 colour=43947,1028,0\n"
       "  style face=1 size=24 justification=1 characters=53\n",
       ""},
      {"fcp7-v5_helt-program_25.xml",
       "record 1 size=2334 operation=Title (2d6c555b-b259-11d3-a064-006094eb75cb) inputs=3\n"
       "  page rect=24,0,2424,648 font='Neo Sans Pro'\n",
       ""},
  };
  for (const Title& c : cases) {
    SCOPED_TRACE(c.sample);
    std::string output = exported(c.sample, ModelHarness::kAvidOptions, 3);
    if (output.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
    int status = -1;
    std::string report = titles(output, &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find(c.lines), 0u) << report.substr(0, 4000);
    EXPECT_EQ(aaftest::count(report, "record "), 1) << report.substr(0, 4000);
    if (!c.hex.empty()) {
      EXPECT_NE(report.find("  hex " + c.hex + "\n"), std::string::npos) << report;
    }
    // The record is dumped to the diagnostic log as it is written.
    EXPECT_NE(log_.find(".XAVID....TitlePage"), std::string::npos) << log_.substr(0, 3000);
  }
}

// The credits of a program: 75 lines with letters MacRoman has at other
// places than UTF-8, the whole text in the record.
TEST_F(AafTitles, ScrollingCreditsInMacRoman) {
  std::string output = exported("fcp7-v5_helt-program_25.xml", ModelHarness::kAvidOptions, 3);
  if (output.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  int status = -1;
  std::string report = titles(output, &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("  text bytes=819 lines=75 text='Programleder:\\rCarina Olset\\r\\rKr\xC3\xA5ka:\\rMari "
                        "Bj\xC3\xB8rnsdatter Knudsen\\r"),
            std::string::npos)
      << report.substr(0, 3000);
  EXPECT_NE(report.find("Ragnhild Gi\xC3\xA6ver\\r"), std::string::npos);
  EXPECT_NE(report.find("\\rNRK Troms og Finnmark '\n"), std::string::npos) << "the closing blank is the user's";
  EXPECT_NE(report.find("  text rect=24,0,2424,648 colour=65535,38550,0\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  style face=0 size=24 justification=1 characters=819\n"), std::string::npos) << report;
}

// The edit protocol's named form (effect mode 2): a Video Title with the
// generator's settings as parameters; the text is cut to the string's 255
// bytes, at a character boundary.
TEST_F(AafTitles, NamedVideoTitles) {
  std::string output = exported("fcp7-v1_elsker_25.xml", ModelHarness::kAafOptions, 2);
  if (output.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  int status = -1;
  std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " effects " + aaftest::quote(output), &status);
  EXPECT_EQ(status, 0) << report;
  std::vector<std::string> titles = aaftest::linesWith(report, "op='Video Title'");
  ASSERT_EQ(titles.size(), 1u) << report;
  // By the names the dictionary gives their definitions (the bold switch's
  // is registered as "Title Normal Style").
  for (const char* parameter :
       {" Title Text=OPHELIA", " Title Font=Lucida Grande", " Title Size=36/1", " Title Alignment=2",
        " Title Normal Style=False", " Title Italic Style=False", " Title Color=(1/1,1/1,1/1,1/1)",
        " Position XOffset=0/1", " Position YOffset=0/1"}) {
    EXPECT_NE(titles[0].find(parameter), std::string::npos) << parameter << "\n" << report;
  }
  std::string dump = aaftest::dump(output, &status);
  EXPECT_NE(dump.find("2c50831c-572e-4042-b1dd-55ed0b7c49df"), std::string::npos);

  output = exported("fcp7-v5_helt-program_25.xml", ModelHarness::kAafOptions, 2);
  report = aaftest::run(aaftest::tool("aafcheck.py") + " effects " + aaftest::quote(output), &status);
  EXPECT_EQ(status, 0) << report;
  titles = aaftest::linesWith(report, "op='Video Title'");
  ASSERT_EQ(titles.size(), 1u) << report;
  size_t at = titles[0].find(" Title Text=");
  ASSERT_NE(at, std::string::npos) << titles[0];
  size_t end = titles[0].find(" Title ", at + 1);
  if (end == std::string::npos) end = titles[0].size();
  std::string text = titles[0].substr(at + 12, end - at - 12);
  // The 75 lines are 829 bytes: the first 255 are kept.
  EXPECT_EQ(text.size(), 255u) << text;
  EXPECT_EQ(text.find("Programleder:\rCarina Olset\r\rKr\xC3\xA5ka:"), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "\rKamilla") << text;
}

}  // namespace
