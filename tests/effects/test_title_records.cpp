// Title records: the template, the size table, the fields patched by the
// text's length, size, lines, colour, face and justification, texts that
// would overflow the record's 16-bit fields, and the character set the
// advanced settings name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/TitleRecord.h"
#include "share/Settings.h"
#include "share/str/CStr.h"
#include "tests/support/TestLog.h"

namespace {

uint32_t word(const std::vector<uint8_t>& r, size_t at) { return (uint32_t(r.at(at)) << 8) | r.at(at + 1); }

int16_t signedWord(const std::vector<uint8_t>& r, size_t at) { return static_cast<int16_t>(word(r, at)); }

struct Built {
  std::vector<uint8_t> record;
  std::string text;  // the text as converted
};

Built build(const std::string& text, const char* font, int32_t size, int32_t style, int32_t alignment,
            float red = 1.0f, float green = 1.0f, float blue = 1.0f) {
  Built b;
  CStr converted(text.c_str());
  EXPECT_TRUE(buildTitleRecord(converted, font, size, style, alignment, 1.0f, red, green, blue, &b.record,
                               FcpExportContext::instance().log));
  b.text.assign(converted.getString(), static_cast<size_t>(converted.getLength()));
  return b;
}

// The fields that follow the text, by their offset within the 48 bytes.
size_t runs(size_t textBytes) { return 642 + textBytes + (textBytes & 1); }

class TitleRecords : public ::testing::Test {
 protected:
  void SetUp() override { resetSettingsToDefaults(); }
  void TearDown() override { resetSettingsToDefaults(); }
  TestLog log;
};

// The record of a one-letter text is the template outside the fields the
// text, font, size, colour and style patch.
TEST_F(TitleRecords, OneLetterIsTheTemplate) {
  Built b = build("A", "Geneva", 48, 1, 2);
  ASSERT_EQ(b.record.size(), 698u);
  struct Range {
    size_t from, to;
  } patched[] = {{0, 1},     {104, 111}, {150, 405}, {414, 415}, {454, 461}, {480, 485},
                 {638, 643}, {658, 658}, {660, 661}, {672, 673}, {688, 697}};
  for (size_t i = 0; i < static_cast<size_t>(kTitleRecordTemplateSize); ++i) {
    bool isPatched = false;
    for (const Range& r : patched) isPatched = isPatched || (i >= r.from && i <= r.to);
    if (!isPatched) {
      EXPECT_EQ(b.record[i], TitleRecordTemplate[i]) << "offset " << i;
    }
  }
  // Where the template is a record of its own: its length, the text's
  // lengths, the text with its pad byte, the font, the character item.
  EXPECT_EQ(word(b.record, 0), 698u);
  EXPECT_EQ(word(b.record, 414), 280u);
  EXPECT_EQ(word(b.record, 638), 28u);
  EXPECT_EQ(word(b.record, 640), 1u);
  EXPECT_EQ(b.record[642], 'A');
  EXPECT_EQ(b.record[643], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.record[150]), 7), "\x06Geneva");
  for (size_t i = 157; i < 406; ++i) EXPECT_EQ(b.record[i], 0) << "font name room " << i;
  EXPECT_EQ(word(b.record, 688), 6u);
  EXPECT_EQ(word(b.record, 690), 1u);
  EXPECT_EQ(std::vector<uint8_t>(b.record.begin() + 692, b.record.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0xff}));
}

TEST_F(TitleRecords, SizeTable) {
  struct Case {
    int32_t asked, used;
  } cases[] = {{10, 24}, {24, 24}, {36, 36}, {50, 48}, {71, 48}, {72, 72}, {127, 96},
               {150, 150}, {199, 150}, {200, 200}, {300, 200}, {-5, 24}, {0, 24}};
  for (const Case& c : cases) EXPECT_EQ(titleSizeFor(c.asked), c.used) << c.asked;
}

// The fields each setting patches.
TEST_F(TitleRecords, Fields) {
  struct Case {
    const char* what;
    std::string text;
    int32_t size, style, alignment;
    float red, green, blue;
    size_t length;
    int32_t top, bottom;
    uint8_t face;
    int16_t justification;
    uint32_t colour[3];
  } cases[] = {
      {"two letters at 50", "AB", 50, 1, 2, 1, 1, 1, 698, 48, 112, 0, 1, {65535, 65535, 65535}},
      {"five letters", "Hello", 48, 1, 2, 1, 1, 1, 706, 48, 112, 0, 1, {65535, 65535, 65535}},
      {"two lines at 72", "one\rtwo", 72, 1, 2, 1, 1, 1, 710, 72, 264, 0, 1, {65535, 65535, 65535}},
      {"size 10", "AB", 10, 1, 2, 1, 1, 1, 698, 24, 56, 0, 1, {65535, 65535, 65535}},
      {"size 300", "AB", 300, 1, 2, 1, 1, 1, 698, 200, 466, 0, 1, {65535, 65535, 65535}},
      {"orange", "AB", 48, 1, 2, 1.0f, 0.5f, 0.0f, 698, 48, 112, 0, 1, {65535, 32767, 0}},
      {"bold, left", "AB", 48, 2, 1, 1, 1, 1, 698, 48, 112, 1, -2, {65535, 65535, 65535}},
      {"italic, right", "AB", 48, 3, 3, 1, 1, 1, 698, 48, 112, 2, -1, {65535, 65535, 65535}},
      {"bold italic", "AB", 48, 4, 2, 1, 1, 1, 698, 48, 112, 3, 1, {65535, 65535, 65535}},
      {"empty text", "", 48, 1, 2, 1, 1, 1, 694, 48, 48, 0, 1, {65535, 65535, 65535}},
      {"colour out of range", "AB", 48, 1, 2, 2.0f, -1.0f, 0.25f, 698, 48, 112, 0, 1, {65535, 0, 16383}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Built b = build(c.text, "Lucida Grande", c.size, c.style, c.alignment, c.red, c.green, c.blue);
    const std::vector<uint8_t>& r = b.record;
    ASSERT_EQ(r.size(), c.length);
    size_t L = c.text.size();
    EXPECT_EQ(word(r, 0), c.length);
    for (size_t at : {size_t(104), size_t(454)}) {
      EXPECT_EQ(signedWord(r, at), c.top);
      EXPECT_EQ(signedWord(r, at + 2), 0);
      EXPECT_EQ(signedWord(r, at + 4), c.bottom);
      EXPECT_EQ(signedWord(r, at + 6), 648);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[150]), 14), "\x0dLucida Grande");
    EXPECT_EQ(word(r, 414), 280 + 2 * (L + (L & 1)) - 4);
    EXPECT_EQ(word(r, 480), c.colour[0]);
    EXPECT_EQ(word(r, 482), c.colour[1]);
    EXPECT_EQ(word(r, 484), c.colour[2]);
    EXPECT_EQ(word(r, 638), L + (L & 1) + 26);
    EXPECT_EQ(word(r, 640), L);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[642]), L), c.text);
    size_t at = runs(L);
    EXPECT_EQ(r[at + 14], c.face);
    EXPECT_EQ(static_cast<int32_t>(word(r, at + 16)), titleSizeFor(c.size));
    EXPECT_EQ(signedWord(r, at + 28), c.justification);
    EXPECT_EQ(word(r, at + 44), L + (L & 1) + 4);
    EXPECT_EQ(word(r, at + 46), L);
    // L + p + 2 zero bytes, then the end of the picture.
    for (size_t i = at + 48; i < r.size() - 2; ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(word(r, r.size() - 2), 0x00ffu);
  }
}

// The text goes into the record in MacRoman; the record is dumped to the
// log, one row of 32 bytes a line.
TEST_F(TitleRecords, MacRomanTextAndTheDump) {
  Built b = build("Kr\xC3\xA5ka \xC3\xB8l", "Geneva", 48, 1, 2);
  EXPECT_EQ(b.text, "Kr\x8C" "ka \xBFl");
  EXPECT_EQ(word(b.record, 640), 8u);
  EXPECT_EQ(b.record.size(), 710u);
  EXPECT_EQ(log.count("\t0x02,0xc6,0x00,0x00, "), 1) << log.text();
  EXPECT_EQ(log.count("  /* "), (710 + 31) / 32);
  EXPECT_EQ(log.count("title text coding"), 0);
}

// Texts whose lengths or rectangle would not fit the record's 16-bit
// fields are cut, at a character boundary, and logged.
TEST_F(TitleRecords, OverflowingTextsAreCut) {
  {
    SCOPED_TRACE("too many bytes");
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "\xC3\xA5";  // two bytes in UTF-8, one in MacRoman
    Built b = build(text, "Geneva", 48, 1, 2);
    EXPECT_EQ(b.text.size(), kTitleTextMaxBytes);
    EXPECT_EQ(b.record.size(), titleRecordSize(kTitleTextMaxBytes));
    EXPECT_LE(b.record.size(), 65535u);
    EXPECT_EQ(word(b.record, 0), b.record.size());
    EXPECT_EQ(word(b.record, 640), kTitleTextMaxBytes);
    EXPECT_EQ(b.text.find_first_not_of('\x8C'), std::string::npos);
    EXPECT_EQ(log.count("** title text of 40000 bytes cut to 32420\n"), 1) << "counted in converted bytes";
  }
  {
    SCOPED_TRACE("too many lines");
    std::string text = "line";
    for (int i = 1; i < 200; ++i) text += "\rline";
    Built b = build(text, "Geneva", 200, 1, 2);
    int32_t bottom = signedWord(b.record, 108);
    EXPECT_GT(bottom, 0);
    EXPECT_LE(bottom, kTitleCoordinateMax);
    EXPECT_EQ(bottom, 200 + 4 * 200 * 122 / 3);
    EXPECT_EQ(std::count(b.text.begin(), b.text.end(), '\r'), 121);
    EXPECT_EQ(b.text.substr(b.text.size() - 5), "\rline");
    EXPECT_EQ(log.count("** title text of 200 lines cut to 122 at size 200\n"), 1) << log.text();
  }
  {
    SCOPED_TRACE("a long text that fits");
    std::string text(30000, 'a');
    Built b = build(text, "Geneva", 48, 1, 2);
    EXPECT_EQ(b.text.size(), 30000u);
    EXPECT_EQ(log.count("cut to"), 2);
  }
}

// The advanced setting names the text's character set: a multi-byte one
// puts NUL bytes in the text, which the lengths count; a name the
// converter does not know falls back to MacRoman, logged.
TEST_F(TitleRecords, CharacterSetOfTheSettings) {
  setSettingAvidTitleTextEncoding("UTF-16BE");
  Built wide = build("A\xC3\xA5", "Geneva", 48, 1, 2);
  EXPECT_EQ(wide.text, std::string("\0A\0\xE5", 4));
  EXPECT_EQ(word(wide.record, 640), 4u);
  EXPECT_EQ(wide.record.size(), 702u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&wide.record[642]), 4), std::string("\0A\0\xE5", 4));
  EXPECT_EQ(log.count("++ title text coding 'UTF-16BE'\n"), 1);

  setSettingAvidTitleTextEncoding("NO-SUCH-CHARSET");
  Built fallback = build("A\xC3\xA5", "Geneva", 48, 1, 2);
  EXPECT_EQ(fallback.text, "A\x8C");
  EXPECT_EQ(log.count("++ title text coding 'NO-SUCH-CHARSET'\n"), 1);
  EXPECT_EQ(log.count("** title text coding 'NO-SUCH-CHARSET' unknown: MacRoman used\n"), 1) << log.text();

  setSettingAvidTitleTextEncoding("CP1252");
  Built windows = build("\xE2\x82\xAC", "Geneva", 48, 1, 2);
  EXPECT_EQ(windows.text, "\x80");
}

// A font name past 255 bytes keeps its first 255 (whole characters).
TEST_F(TitleRecords, LongFontName) {
  std::string font(254, 'f');
  font += "\xC3\xA5";
  Built b = build("A", font.c_str(), 48, 1, 2);
  EXPECT_EQ(b.record[150], 254);
  EXPECT_EQ(b.record[150 + 255], 0);
}

}  // namespace
