/*
 * Parses text in the .strings format and looks up localized texts in language folders. The parser
 * tests feed literals straight in and check the decoded values, including what survives a syntax
 * error. The lookup test writes two folders into a temporary home and steers the search through
 * environment variables, which take effect after a call to platformResetBundleStrings.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/BundleStrings.h"
#include "platform/StringsFile.h"
#include "tests/support/TempHome.h"

namespace {

TEST(StringsFile, ParsesQuotedBareEscapedAndComments) {
  StringsFile f;
  ASSERT_TRUE(f.parse(
      "/* header\n comment */\n"
      "\"noevents\" = \"No events.\";\n"
      "// line comment\n"
      "bare_key.1 = \"x\";\n"
      "\"esc\" = \"a\\\"b\\\\c\\nd\\te\";\n"
      "\"uni\"=\"\\U00e9\";\n"
      "\"utf8\" = \"\xE6\x97\xA5\";"));
  // Neither comment counts as an entry, and the last entry needs no newline after its semicolon.
  EXPECT_EQ(f.count(), 5u);
  EXPECT_EQ(*f.find("noevents"), "No events.");
  EXPECT_EQ(*f.find("bare_key.1"), "x");
  EXPECT_EQ(*f.find("esc"), "a\"b\\c\nd\te");
  // The four hex digits name a code point, which is stored as UTF-8: 00e9 becomes the two bytes C3
  // A9.
  EXPECT_EQ(*f.find("uni"), "\xC3\xA9");
  EXPECT_EQ(*f.find("utf8"), "\xE6\x97\xA5");
  EXPECT_EQ(f.find("absent"), nullptr);
}

TEST(StringsFile, MalformedKeepsEntriesBefore) {
  // In turn: no closing semicolon, no equals sign, a comment left open, a string left open. An
  // entry counts once its semicolon is read, so "a" stays and a half-read "b" does not.
  const char* bad[] = {"\"a\" = \"1\"; \"b\" = \"2\"", "\"a\" = \"1\"; \"b\" \"2\";",
                       "\"a\" = \"1\"; /* open", "\"a\" = \"1\"; \"b\" = \"unterminated;"};
  for (const char* text : bad) {
    StringsFile f;
    EXPECT_FALSE(f.parse(text)) << text;
    ASSERT_NE(f.find("a"), nullptr) << text;
    EXPECT_EQ(f.find("b"), nullptr) << text;
  }
}

TEST(BundleStrings, LanguageFolderAndFallback) {
  TempHome home;
  std::string res = home.path();
  mkdir((res + "/en.lproj").c_str(), 0755);
  mkdir((res + "/de.lproj").c_str(), 0755);
  TempHome::writeFile(res + "/en.lproj/T.strings", "\"k\" = \"english\";");
  TempHome::writeFile(res + "/de.lproj/T.strings", "\"k\" = \"deutsch\";");
  setenv("VANTREL_RESOURCES", res.c_str(), 1);
  // These two take precedence over LANG, so a value from the tester's own shell would decide the
  // language.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");

  setenv("LANG", "de_DE.UTF-8", 1);
  platformResetBundleStrings();
  ASSERT_NE(platformLocalizedString("T", "k"), nullptr);
  EXPECT_EQ(*platformLocalizedString("T", "k"), "deutsch");

  setenv("LANG", "fr_FR.UTF-8", 1);  // no French folder: English
  platformResetBundleStrings();
  EXPECT_EQ(*platformLocalizedString("T", "k"), "english");
  // A missing key and a missing table both give null, not the key itself.
  EXPECT_EQ(platformLocalizedString("T", "other"), nullptr);
  EXPECT_EQ(platformLocalizedString("Missing", "k"), nullptr);

  // The environment belongs to the whole process, so later tests would otherwise see this folder.
  unsetenv("LANG");
  unsetenv("VANTREL_RESOURCES");
  platformResetBundleStrings();
}

}  // namespace
