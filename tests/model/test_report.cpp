/*
 * Checks how a node reports problems into the shared export record and the log. A table feeds
 * lists of codes to one node and compares the return values, the record and the whole log text;
 * separate tests cover a null text and unexpected errors, whose wording depends on the writer the
 * node was last handed. The record belongs to a singleton, so each test clears it before its first
 * report and again at its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FcpExportContext.h"
#include "model/FcpPlugin.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TestLog.h"

namespace {

struct ReportCase {
  const char* name;
  std::vector<int> codes;    // reported in this order
  // Holds the first code handled as an error: 112, 124, 4 leaves 112, although all three are
  // logged. Warnings and undefined warning codes leave it at 0.
  int32_t firstError;        // the record afterwards
  // A bit mask in which codes may share a bit: 301 sets 0x400, while 329, 330 and 331 all map to
  // 0x40000000. A warning whose bit is already set is not logged again, so 330, 329, 331 gives
  // only the line for 330.
  uint32_t warnings;
  std::vector<std::string> logged;  // lines expected in the log, in order
};

class ReportWarning : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportWarning, RecordsAndLogs) {
  const ReportCase& c = GetParam();
  FcpExportContext& ctx = FcpExportContext::instance();
  ctx.record.clear();
  TestLog log;
  FcpPlugin node("clip", nullptr, "FILECLIP");
  for (int code : c.codes) EXPECT_EQ(node.reportWarning(code, "t"), code);
  EXPECT_EQ(ctx.record.firstError, c.firstError);
  EXPECT_EQ(ctx.record.warnings, c.warnings);
  std::string expected;
  for (const std::string& line : c.logged) expected += line;
  EXPECT_EQ(log.text(), expected);
  ctx.record.clear();
}

// The rows for 300 and 369 pin the edges of the warning range: both are handled as errors, while
// 301 is a warning and 368 an undefined one, logged without a bit.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportWarning,
    ::testing::Values(
        ReportCase{"zero", {0}, 0, 0, {}},
        ReportCase{"warning", {301}, 0, 0x400, {"++ warn: 301\n"}},
        ReportCase{"repeated", {312, 312, 312}, 0, 0x2000, {"++ warn: 312\n"}},
        ReportCase{"sharedBit", {330, 329, 331}, 0, 0x40000000, {"++ warn: 330\n"}},
        ReportCase{"undefined", {310, 323, 325, 332, 350, 368}, 0, 0,
                   {"** undefined fcp warning: 310\n", "** undefined fcp warning: 323\n",
                    "** undefined fcp warning: 325\n", "** undefined fcp warning: 332\n",
                    "** undefined fcp warning: 350\n", "** undefined fcp warning: 368\n"}},
        ReportCase{"unknownErrors", {300, 369}, 300, 0,
                   {"** FILECLIP: '<unknown>' 300 t\n", "** FILECLIP: '<unknown>' 369 t\n"}},
        ReportCase{"firstErrorKept", {112, 124, 4}, 112, 0,
                   {"** FILECLIP: 'FCP_EXPORT: nested sequence cannot have speed effect (ACM)' 112 t\n",
                    "** FILECLIP: 'FCP_EXPORT: ES server unavailable' 124 t\n",
                    "** FILECLIP: 'FCP_ERR: bad arguments' 4 t\n"}},
        ReportCase{"mixed", {302, 114, 302, 327}, 114, 0x10000001,
                   {"++ warn: 302\n", "** FILECLIP: '<unknown>' 114 t\n", "++ warn: 327\n"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(ReportWarning, NullTextLogsEmpty) {
  FcpExportContext& ctx = FcpExportContext::instance();
  ctx.record.clear();
  TestLog log;
  FcpPlugin node("seq", nullptr, "SEQUENCE");
  node.reportWarning(5, nullptr);
  EXPECT_EQ(log.text(), "** SEQUENCE: 'FCP_ERR: unknown' 5 \n");
  ctx.record.clear();
}

TEST(ReportUnexpectedError, FormsByWriter) {
  FcpExportContext& ctx = FcpExportContext::instance();
  ctx.record.clear();
  TestLog log;
  FcpPlugin node("clip", nullptr, "FILECLIP");
  // Zero is passed back without a log line, so the expected text starts with -43.
  EXPECT_EQ(node.reportUnexpectedError(0, "x"), 0);
  EXPECT_EQ(node.reportUnexpectedError(-43, nullptr), -43);  // no writer yet: the short form
  RecordingExport aaf(RecordingExport::Format::Aaf);
  node.exportPhase(&aaf, 0, nullptr, 0.0);
  // With an AAF writer the code is printed in hexadecimal, followed by the writer's text for it;
  // as a signed 32-bit number 0x80120102 is -2146303742. The OMF form further down keeps 51 in
  // decimal.
  node.reportUnexpectedError(static_cast<int32_t>(0x80120102u), "open");
  RecordingExport omf(RecordingExport::Format::Omf);
  node.exportPhase(&omf, 0, nullptr, 0.0);
  node.reportUnexpectedError(51, "toolkit");
  EXPECT_EQ(log.text(),
            "** FILECLIP unexpected err: -43\n"
            "** FILECLIP unexpected err: 0x80120102 'recorded error -2146303742' open\n"
            "** FILECLIP unexpected err: 51 'recorded error 51' toolkit\n");
  EXPECT_EQ(ctx.record.firstOsError, -43);  // the first is kept
  EXPECT_EQ(ctx.record.firstError, 0);      // and it is no error code
  ctx.record.clear();
}

}  // namespace
