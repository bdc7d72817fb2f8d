/*
 * Checks three small decisions of the export driver: the file name it proposes, the xmeml version
 * it picks for a host, and what it returns for modes that don't export.
 */
#include <gtest/gtest.h>

#include <string>

#include "plugin/FcpExportDriver.h"

namespace {

TEST(ExportDriver, ProposedNames) {
  struct Case {
    const char* element;
    int format;
    const char* proposed;
  } cases[] = {
      {"  Cut.  ", 0, "Cut.aaf"},  // trailing blank, then the dot, then the leading blanks
      {"Final cut", 1, "Final cut.omf"},
      {"Final cut", 2, "Final cut.omf"},  // the XML format proposes ".omf" too
      {"1234567890123456789012345678901234567890", 0, "123456789012345678901234567.aaf"},
      {nullptr, 0, "sequence.aaf"},
      {"   ", 1, "sequence.omf"},
      {"...", 0, "sequence.aaf"},
      {"12345678901234567890123456\xC3\xA9", 0, "12345678901234567890123456.aaf"},  // "é" would be split
  };
  // The base name is limited to 27 bytes, 31 with the extension. With 26 digits before it, a
  // two-byte character would end at byte 28, so it is dropped whole.
  for (const Case& c : cases) {
    EXPECT_EQ(proposedOutputName(c.element, c.format), c.proposed) << (c.element ? c.element : "(null)");
  }
}

TEST(ExportDriver, XmemlVersionByHost) {
  // A host of major version 4 gets 1 whatever number is passed; the later hosts get the passed
  // number back.
  EXPECT_EQ(xmemlVersionForHost("4.5", 5), 1);
  EXPECT_EQ(xmemlVersionForHost("4x", 0), 1);
  EXPECT_EQ(xmemlVersionForHost("7.0", 0), 0);
  EXPECT_EQ(xmemlVersionForHost("7.0", 5), 5);
  EXPECT_EQ(xmemlVersionForHost("10.1", 4), 4);
}

TEST(ExportDriver, ModesOtherThanExport) {
  // 1 and 3 are accepted and do nothing that fails; 0 and 4 lie outside the known modes and give
  // 5.
  EXPECT_EQ(runFcpExport(1), 0);
  EXPECT_EQ(runFcpExport(3), 0);
  EXPECT_EQ(runFcpExport(0), 5);
  EXPECT_EQ(runFcpExport(4), 5);
}

}  // namespace
