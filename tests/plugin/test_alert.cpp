#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/FcpExportAlert.h"

namespace {

using Alerts = std::vector<std::string>;

// Texts as the strings table would give them: the key in brackets, so that
// a test sees which key was chosen; one key with the media-server code.
std::string lookup(const char* key) {
  std::string k = key;
  // Holds an escaped ampersand and two number places: for error 125 the alert must read "Server &
  // 125 failed (125)".
  if (k == "ErrMediaServerFailed") return "Server &amp; %d failed (%d)";
  if (k == "FCPWarnDropMismatch") return "";  // a key the table leaves empty
  return "[" + k + "]";
}

struct AlertCase {
  const char* name;
  FcpErrorRecord record;
  Alerts alerts;
  // Composing may change the record it is given, so the mask left behind is part of the expected
  // result.
  uint32_t warningsAfter;
};

class ExportAlert : public ::testing::TestWithParam<AlertCase> {};

TEST_P(ExportAlert, Compositions) {
  // A copy, because the parameter is const and composing writes to the record.
  FcpErrorRecord record = GetParam().record;
  EXPECT_EQ(composeExportAlerts(&record, lookup, "https://support.example"), GetParam().alerts);
  EXPECT_EQ(record.warnings, GetParam().warningsAfter);
}

FcpErrorRecord rec(int32_t os, int32_t err, int32_t sub, uint32_t warn) {
  FcpErrorRecord r;
  r.firstOsError = os;
  r.firstError = err;
  r.errorSubCode = sub;
  r.warnings = warn;
  return r;
}

// The text for an error without a message of its own, with the support address already put in.
const char kUnusual[] = "[fcpUnusualError] https://support.example with this\rinformation:";

// The closing pair is sub code and error, as in (7:120), or sub code and system error, as in
// (0:-43). An AAF result shows just its low 16 bits in hex: 0x80120102 gives 0x0102. In 0x401 the
// abort bit 0x1 suppresses the other warning and the mask is cleared to 0; elsewhere the mask
// stays. Two bits sharing a key give two alerts, and of the four bits in 0x8200C000 one alone
// produces a text.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportAlert,
    ::testing::Values(
        AlertCase{"nothing", rec(0, 0, 0, 0), {}, 0},
        AlertCase{"error122", rec(0, 122, 0, 0), {"\r[FCPGetXmlFailed]\r\r\r(0:122)"}, 0},
        AlertCase{"subCode", rec(0, 120, 7, 0), {"\r[FCPSelectedSequenceNotFound]\r\r\r(7:120)"}, 0},
        AlertCase{"mediaServer", rec(0, 125, 0, 0), {"\rServer & 125 failed (125)\r\r\r(0:125)"}, 0},
        AlertCase{"inRangeUnlisted", rec(0, 107, 0, 0), {std::string("\r") + kUnusual + "\r\r\r(0:107)"}, 0},
        AlertCase{"outOfRange", rec(0, 200, 0, 0), {std::string("\r") + kUnusual + "\r\r\r(0:200)"}, 0},
        AlertCase{"errorHidesWarnings", rec(-43, 114, 0, 0x401), {"\r[FCPOmfAafExportFailed]\r\r\r(0:114)"}, 0x401},
        AlertCase{"aafResult", rec(static_cast<int32_t>(0x80120102u), 0, 0, 0),
                  {std::string("\r") + kUnusual + " (0:0x0102)"}, 0},
        AlertCase{"systemError", rec(-43, 0, 0, 0), {std::string("\r") + kUnusual + " (0:-43)"}, 0},
        AlertCase{"unexpectedHidesWarnings", rec(5, 0, 0, 0x400), {std::string("\r") + kUnusual + " (0:5)"}, 0x400},
        AlertCase{"cancelOnly", rec(0, 0, 0, 0x401), {"\r[FCPWarnOperationAborted]"}, 0},
        AlertCase{"twoWarnings", rec(0, 0, 0, 0x1400), {"\r[FCPWarnEmptySequence]", "\r[FCPWarnDroppedEffects]"}, 0x1400},
        AlertCase{"sharedKey", rec(0, 0, 0, 0x60000000), {"\r[WarnMediaServer]", "\r[WarnMediaServer]"}, 0x60000000},
        AlertCase{"bitsWithoutRowOrText", rec(0, 0, 0, 0x8200C000), {"\r[FCPWarnEditOnSubmasterNotAllowed]"},
                  0x8200C000}),
    [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

TEST(ExportAlert, MessagesAreCutAtACharacterAfterComposing) {
  auto longLookup = [](const char* key) {
    std::string k = key;
    if (k == "fcpUnusualError") return std::string(250, 'x');
    // The three bytes of the character take positions 257 to 259, counted from 0. A cut after 259
    // bytes would keep two of them, so the text must fall back to 257.
    return std::string(257, 'y') + "\xE2\x82\xAC" + "tail";  // "€" straddles byte 259
  };
  FcpErrorRecord unusual = rec(0, 300, 0, 0);
  Alerts a = composeExportAlerts(&unusual, longLookup, "https://support.example");
  ASSERT_EQ(a.size(), 1u);
  // The support line went in before the cut: the message is 259 bytes.
  EXPECT_EQ(a[0], "\r" + std::string(250, 'x') + " https://" + "\r\r\r(0:300)");
  FcpErrorRecord listed = rec(0, 121, 0, 0);
  a = composeExportAlerts(&listed, longLookup, "");
  // The leading return and the code at the end don't count towards the limit; they are added
  // around the cut text.
  EXPECT_EQ(a[0], "\r" + std::string(257, 'y') + "\r\r\r(0:121)");
}

TEST(ExportAlert, EmptyErrorTextShowsNothingButUnexpectedStillShows) {
  auto empty = [](const char*) { return std::string(); };
  FcpErrorRecord error = rec(0, 122, 0, 0);
  EXPECT_TRUE(composeExportAlerts(&error, empty, "s").empty());
  FcpErrorRecord os = rec(-43, 0, 0, 0);
  // An unexpected error still carries the support line and its number, so it is shown even when
  // the table has no text; the space before "s" is what remains of the empty message.
  EXPECT_EQ(composeExportAlerts(&os, empty, "s"), Alerts{"\r s with this\rinformation: (0:-43)"});
  FcpErrorRecord warning = rec(0, 0, 0, 0x400);
  EXPECT_TRUE(composeExportAlerts(&warning, empty, "s").empty());
  // A null record counts as nothing to report.
  EXPECT_TRUE(composeExportAlerts(nullptr, empty, "s").empty());
}

TEST(ExportAlert, TablesCoverEveryWarningBit) {
  // Every bit of the warning mask that a warning can set has a row.
  const uint32_t bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x8000, 0x10000,
                           0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000, 0x800000, 0x1000000, 0x2000000,
                           0x8000000, 0x10000000, 0x20000000, 0x40000000};
  for (uint32_t bit : bits) {
    bool found = false;
    // A plain search, so the order of the rows doesn't matter here; a bit added to the mask needs
    // a row in the table and an entry in the list above.
    for (int i = 0; i < FcpAlertWarningTableSize; ++i) found = found || FcpAlertWarningTable[i].bit == bit;
    EXPECT_TRUE(found) << std::hex << bit;
  }
  // The row with code 0 must stay last, so new errors go before it.
  EXPECT_EQ(FcpAlertErrorTable[FcpAlertErrorTableSize - 1].code, 0);
}

}  // namespace
