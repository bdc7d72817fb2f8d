// Nominal and NTSC rates, bringing records to one rate, and the dump texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/FcpDumpText.h"
#include "model/FcpRateHelpers.h"
#include "share/ResourceStrings.h"

namespace {

TEST(RateHelpers, NominalToNtsc) {
  struct Case {
    int rate;
    bool ntsc;
    int expected;
    bool changed;
  } cases[] = {
      {30, true, 2997, true}, {0, true, 2997, true},   {0, false, 30, true},   {30, false, 30, false},
      {24, true, 2398, true}, {24, false, 24, false},  {60, true, 5994, true}, {25, true, 25, false},
      {50, true, 50, false},  {48, true, 4795, true},  {48, false, 48, false}, {12, true, 1199, true},
  };
  for (const Case& c : cases) {
    int rate = c.rate;
    EXPECT_EQ(nominalRateToNtsc(&rate, c.ntsc), c.changed) << c.rate << " " << c.ntsc;
    EXPECT_EQ(rate, c.expected) << c.rate << " " << c.ntsc;
  }
}

TEST(RateHelpers, NtscToNominal) {
  struct Case {
    uint16_t rate;
    uint16_t expected;
    bool changed;
  } cases[] = {
      {2398, 24, true}, {2997, 30, true}, {5994, 60, true}, {0, 30, true},   {24, 24, false},
      {25, 25, false},  {30, 30, false},  {50, 50, false},  {60, 60, false}, {2500, 25, true},
      {4795, 48, true}, {1001, 11, true}, {1000, 1000, false}, {72, 72, false}, {5000, 50, true},
  };
  for (const Case& c : cases) {
    uint16_t rate = c.rate;
    EXPECT_EQ(ntscRateToNominal(&rate), c.changed) << c.rate;
    EXPECT_EQ(rate, c.expected) << c.rate;
  }
}

TEST(RateHelpers, JamFrameRate) {
  struct Case {
    int32_t num, den;
    FcpFrameTime first, second;
    FcpFrameTime firstAfter, secondAfter;
    bool result;
  } cases[] = {
      // 29.97: both records go to 30; a first record at 2997 counts as 30 and keeps its frames.
      {30000, 1001, {100, 2997}, {100, 25}, {100, 30}, {120, 30}, true},
      // 25: the first record is scaled and rounded down, the second rounded up.
      {25, 1, {101, 30}, {101, 30}, {84, 25}, {85, 25}, true},
      // A fraction that is not an NTSC rate is rounded up.
      {2450, 100, {10, 25}, {10, 25}, {10, 25}, {10, 25}, true},
      // A second record without a rate only takes the new rate.
      {24, 1, {48, 24}, {7, 0}, {48, 24}, {7, 24}, true},
      // A first record without a rate counts as 30.
      {60, 1, {30, 0}, {30, 60}, {60, 60}, {30, 60}, true},
      // An edit rate that is no rate changes nothing.
      {30, 0, {5, 25}, {5, 25}, {5, 25}, {5, 25}, false},
      {0, 1, {5, 25}, {5, 25}, {5, 25}, {5, 25}, false},
  };
  for (const Case& c : cases) {
    FcpFrameTime first = c.first, second = c.second;
    EXPECT_EQ(jamFrameRate(c.num, c.den, &first, &second), c.result) << c.num << "/" << c.den;
    EXPECT_DOUBLE_EQ(first.frames, c.firstAfter.frames) << c.num << "/" << c.den;
    EXPECT_EQ(first.timebase, c.firstAfter.timebase) << c.num << "/" << c.den;
    EXPECT_DOUBLE_EQ(second.frames, c.secondAfter.frames) << c.num << "/" << c.den;
    EXPECT_EQ(second.timebase, c.secondAfter.timebase) << c.num << "/" << c.den;
    EXPECT_FALSE(std::isnan(first.frames) || std::isinf(first.frames));
    EXPECT_FALSE(std::isnan(second.frames) || std::isinf(second.frames));
  }
}

TEST(DumpText, Texts) {
  EXPECT_STREQ(boolText(true), "TRUE");
  EXPECT_STREQ(boolText(false), "FALSE");
  EXPECT_STREQ(sizeText(1920, 1080), "1920x1080");
  EXPECT_STREQ(ratioText(648, 720), "648/720");
  EXPECT_STREQ(frameTimeText(250.4, 25), "250 :25");
  FcpTimecode tc;
  tc.startFrame = 107892;
  tc.rate = 2997;
  tc.dropFrame = 1;
  EXPECT_STREQ(timecodeText(&tc, -1), "[2997] 01;00;00;00");
  EXPECT_STREQ(timecodeText(&tc, 1800), "[2997] 00;01;00;02");
  tc.rate = 25;
  tc.dropFrame = 0;
  EXPECT_STREQ(timecodeText(&tc, 90000), "[25] 01:00:00:00");
  EXPECT_STREQ(leafName("Vol:Clips:Take.mov"), "Take.mov");
  EXPECT_STREQ(leafName("/Volumes/Media/a.mov"), "a.mov");
  EXPECT_STREQ(leafName("plain"), "plain");
  EXPECT_STREQ(leafName("ends:"), "");
}

TEST(DumpText, StringTableMessageIsNeverAFormat) {
  // Resource string 8 is "Opening %s file...".
  EXPECT_STREQ(stringTableMessage(8, "AAF"), "Opening AAF file...");
  EXPECT_STREQ(stringTableMessage(8, "100% %d %n"), "Opening 100% %d %n file...");
  EXPECT_STREQ(stringTableMessage(8, nullptr), "Opening  file...");
  // A text without "%s" is copied as it is.
  EXPECT_STREQ(stringTableMessage(16, "x"), "TWSettings.xml");
  EXPECT_STREQ(stringTableMessage(99, "x"), "");
}

}  // namespace
