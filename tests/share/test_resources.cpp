/*
 * Checks where resource strings come from: built-in defaults, a strings file in the folder named
 * by VANTREL_RESOURCES, or the project's own resources when that variable is unset. The loaded
 * table and the environment are shared by the whole process, so the tests set or clear the
 * variable before loading, and those that load texts destroy them afterwards. The last test checks
 * that the texts named by the event code table can be found.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/BundleStrings.h"
#include "platform/PlatformFolders.h"
#include "share/FcpxEventLog.h"
#include "share/ResourceStrings.h"
#include "tests/support/TempHome.h"

namespace {

// An id without a text, or outside the table, gives an empty string and not null, so callers can
// use the result directly.
TEST(ResourceStrings, BuiltInDefaultsWithoutTheResources) {
  TempHome home;
  setenv("VANTREL_RESOURCES", home.path().c_str(), 1);  // an empty folder
  EXPECT_FALSE(loadResourceStrings());
  EXPECT_STREQ(getResourceString(16), "TWSettings.xml");
  EXPECT_STREQ(getResourceString(15), "");  // so no main log is opened
  EXPECT_STREQ(getResourceString(17), "");
  EXPECT_STREQ(getResourceString(0), "offline_slide.jpg");
  EXPECT_STREQ(getResourceString(39), "Closing %s file...");
  EXPECT_STREQ(getResourceString(21), "");  // no row
  EXPECT_STREQ(getResourceString(99), "");
  EXPECT_STREQ(getResourceString(-1), "");
  unsetenv("VANTREL_RESOURCES");
}

TEST(ResourceStrings, LoadedTextsAndEmptyOnesKeepTheDefault) {
  TempHome home;
  TempHome::writeFile(home.file("ResourceStrings.strings"),
                      "\"8001.9\" = \"\";\n"             // empty: id 0 keeps its default
                      "\"8001.20\" = \"Other.xml\";\n"   // id 16
                      "\"8003.1\" = \"Parse %s\";\n"     // id 27
                      "\"8001.8\" = \"main.out\";\n");   // id 15
  setenv("VANTREL_RESOURCES", home.path().c_str(), 1);
  EXPECT_FALSE(loadResourceStrings());  // the first row got no text
  EXPECT_STREQ(getResourceString(0), "offline_slide.jpg");
  EXPECT_STREQ(getResourceString(16), "Other.xml");
  EXPECT_STREQ(getResourceString(27), "Parse %s");
  EXPECT_STREQ(getResourceString(15), "main.out");
  // Drops the loaded texts, after which the lookups fall back to the defaults: id 16 returns to
  // its built-in name and id 27, which has none, becomes empty.
  destroyResourceStrings();
  EXPECT_STREQ(getResourceString(16), "TWSettings.xml");
  EXPECT_STREQ(getResourceString(27), "");
  unsetenv("VANTREL_RESOURCES");
}

TEST(ResourceStrings, TheProjectsResources) {
  unsetenv("VANTREL_RESOURCES");
  ASSERT_TRUE(loadResourceStrings());
  EXPECT_STREQ(getResourceString(15), "Vantrel FCP.log");
  EXPECT_STREQ(getResourceString(16), "TWSettings.xml");
  EXPECT_STREQ(getResourceString(17), "EventLog.html");
  // Folder and name are joined without a separator, so the folder must end in one.
  EXPECT_TRUE(TempHome::exists(platformResourceFolder() + getResourceString(17)));
  for (int id : {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38}) {
    EXPECT_STRNE(getResourceString(id), "") << id;
  }
  // These texts serve as formats with a string argument; a translation that loses the %s would
  // lose that argument.
  for (int id : {27, 28, 30, 35}) {
    EXPECT_NE(std::string(getResourceString(id)).find("%s"), std::string::npos) << id;
  }
  destroyResourceStrings();
}

TEST(ResourceStrings, EveryEventCodeHasItsTexts) {
  unsetenv("VANTREL_RESOURCES");
  unsetenv("LANG");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  // Comes after the locale variables are cleared, so that the lookups below do not depend on the
  // language of the machine.
  platformResetBundleStrings();
  for (int i = 0; i < eventCodeCount(); ++i) {
    const EventCodeRow& row = kEventCodeTable[i];
    EXPECT_NE(platformLocalizedString("InfoPlist", row.messageKey), nullptr) << row.messageKey;
    // A row may have no category, and then its key is null.
    if (row.categoryKey) {
      EXPECT_NE(platformLocalizedString("InfoPlist", row.categoryKey), nullptr) << row.categoryKey;
    }
  }
  // The count includes a final row with code 0.
  EXPECT_EQ(kEventCodeTable[eventCodeCount() - 1].code, 0);
}

}  // namespace
