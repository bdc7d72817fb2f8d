/*
 * Checks reading and writing of the 32-byte Finder info kept in an extended attribute of a file.
 * One test compares the raw bytes with the expected layout, one changes labels over existing
 * flags, and one covers absent files and absent info. The first two write before they check
 * anything else, so that they can skip on a file system without extended attributes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

#include "platform/FinderInfo.h"
#include "tests/support/TempHome.h"

namespace {

// Packs four characters with the first in the top byte, so "TEXT" gives 0x54455854. The uint8_t
// casts stop characters above 0x7F from sign-extending into the other bytes. The string must hold
// at least four characters.
uint32_t fourCC(const char* s) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint8_t(s[3]);
}

// Reads the attribute with the system call itself, as another program
// (a Mac file server, a copy tool) would see it.
std::string rawAttribute(const std::string& path) {
  // Larger than the 32 bytes expected, so a somewhat longer attribute shows up as a wrong size.
  // One over 64 bytes makes the call fail and yields an empty string.
  char buf[64];
  ssize_t n = getxattr(path.c_str(), kFinderInfoAttribute, buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, n);
}

TEST(FinderInfo, TypeCreatorAndLabelInTheMacLayout) {
  TempHome home;
  std::string f = home.file("a.log");
  TempHome::writeFile(f, "x");
  FinderInfoResult r = platformSetFinderTypeCreator(f, fourCC("TEXT"), fourCC("RimQ"));
  if (r == FinderInfoUnsupported) GTEST_SKIP() << "no extended attributes here";
  ASSERT_EQ(r, FinderInfoDone);
  // The label is set after type and creator, so the checks below also prove that setting it keeps
  // the first eight bytes.
  ASSERT_EQ(platformSetFinderLabel(f, 2), FinderInfoDone);

  std::string raw = rawAttribute(f);
  ASSERT_EQ(raw.size(), 32u);
  EXPECT_EQ(raw.substr(0, 8), "TEXTRimQ");
  EXPECT_EQ(uint8_t(raw[8]), 0);
  EXPECT_EQ(uint8_t(raw[9]), 0x04);  // label 2 in bits 0x0E
  for (int i = 10; i < 32; ++i) EXPECT_EQ(raw[i], 0) << i;

  uint32_t type = 0, creator = 0;
  EXPECT_EQ(platformGetFinderTypeCreator(f, type, creator), FinderInfoDone);
  EXPECT_EQ(type, fourCC("TEXT"));
  EXPECT_EQ(creator, fourCC("RimQ"));
  EXPECT_EQ(platformGetFinderLabel(f), 2);
}

TEST(FinderInfo, LabelReplacesTheOldOneAndKeepsOtherFlags) {
  TempHome home;
  std::string f = home.file("b.wav");
  TempHome::writeFile(f, "x");
  uint8_t info[32] = {0};
  info[8] = 0x40;  // an unrelated Finder flag (custom icon)
  // Gives 0x0B: label 5 shifted to 0x0A, plus the lowest bit, which isn't part of the label.
  // Setting label 2 must turn this into 0x05.
  info[9] = 0x01 | (5 << 1);
  FinderInfoResult r = platformWriteFinderInfo(f, info);
  if (r == FinderInfoUnsupported) GTEST_SKIP() << "no extended attributes here";
  ASSERT_EQ(r, FinderInfoDone);
  struct Case {
    int colour;
    int expected;
  } cases[] = {{2, 2}, {7, 7}, {0, 0}, {9, 1}};  // colours beyond 7 are masked
  // The cases run in order on the same file, so each starts from the label before it; going from 7
  // to 0 shows that old bits are cleared.
  for (const Case& c : cases) {
    ASSERT_EQ(platformSetFinderLabel(f, c.colour), FinderInfoDone);
    EXPECT_EQ(platformGetFinderLabel(f), c.expected) << c.colour;
    uint8_t back[32];
    ASSERT_EQ(platformReadFinderInfo(f, back), FinderInfoDone);
    EXPECT_EQ(back[8], 0x40);
    EXPECT_EQ(back[9] & 0x01, 0x01);
  }
}

TEST(FinderInfo, MissingFileAndMissingInfo) {
  TempHome home;
  uint8_t info[32];
  EXPECT_EQ(platformReadFinderInfo(home.file("none"), info), FinderInfoFailed);
  EXPECT_EQ(platformSetFinderLabel(home.file("none"), 3), FinderInfoFailed);
  std::string f = home.file("plain");
  TempHome::writeFile(f, "x");
  FinderInfoResult r = platformReadFinderInfo(f, info);
  // A file that exists but has no info is told apart from a file that isn't there, which gives
  // FinderInfoFailed.
  EXPECT_TRUE(r == FinderInfoMissing || r == FinderInfoUnsupported);
  // Having no info reads as label 0, the same as an explicit label 0.
  EXPECT_EQ(platformGetFinderLabel(f), 0);
}

}  // namespace
