/*
 * Drives the settings loader through real files in a temporary home and reads the results back
 * through the getters. The settings are global, so the fixture resets them before and after each
 * test. Loading and reloading are told apart by the return value of reloadSettingsIfChanged, which
 * depends on the file's modification time; tests that rewrite the file shift that time to make the
 * change visible. The last test needs no file and pins the order of the key table.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "share/Plog.h"
#include "share/Settings.h"
#include "share/TarnXmlScope.h"
#include "tests/support/TempHome.h"

namespace {

// A temporary home with the supporting-files folder, a plain log to read
// the loader's lines from, and the settings back at their defaults.
class SettingsTest : public ::testing::Test {
 protected:
  // The reset comes first because another test in the process may have left values behind. The
  // folders must exist before a test writes its settings file.
  void SetUp() override {
    resetSettingsToDefaults();
    folder_ = home_.path() + "/data/Tarnwick/Supporting Files";
    platformMakeFolders();
    logPath_ = home_.file("settings.log");
    log_ = openPlogStream(logPath_.c_str(), "w", false);
    ASSERT_NE(log_, nullptr);
  }
  void TearDown() override {
    // The log lies inside the temporary home, so it is closed here, before the members and with
    // them home_ are destroyed.
    closePlog(log_);
    resetSettingsToDefaults();
  }
  void platformMakeFolders() {
    std::string p;
    // mkdir creates one level at a time, so the parents come first.
    for (const char* part : {"/data", "/data/Tarnwick", "/data/Tarnwick/Supporting Files"}) {
      p = home_.path() + part;
      mkdir(p.c_str(), 0755);
    }
  }
  std::string settingsPath() const { return folder_ + "/TWSettings.xml"; }
  void writeSettings(const std::string& body, const char* section = "finalcutvantrel") {
    std::string xml = "<?xml version=\"1.0\"?>\n<settings>";
    // Without a section name the body sits directly below the root element, the case that
    // SectionMissingReadsTheRoot needs.
    if (section) xml += std::string("<") + section + ">" + body + "</" + section + ">";
    else xml += body;
    xml += "</settings>\n";
    TempHome::writeFile(settingsPath(), xml);
  }
  // Moves the file's modification time, so that a change is seen whatever
  // the clock's resolution.
  void age(int seconds) {
    struct stat st;
    ASSERT_EQ(stat(settingsPath().c_str(), &st), 0);
    // A positive count makes the file older, a negative one newer. The shift is relative to the
    // file's present time, and utime works in whole seconds.
    struct utimbuf t{st.st_atime - seconds, st.st_mtime - seconds};
    ASSERT_EQ(utime(settingsPath().c_str(), &t), 0);
  }
  std::string logText() { return TempHome::readLog(logPath_); }

  // Declared first and so destroyed last: the other members hold paths and an open file inside it.
  TempHome home_;
  TarnXmlScope scope_;
  std::string folder_;
  std::string logPath_;
  FILE* log_ = nullptr;
};

TEST_F(SettingsTest, DefaultsAndTheLogLineWithoutAFile) {
  EXPECT_EQ(loadSettings("finalcutvantrel", log_), 0);
  // The log names the file in the colon form, with the volume name in front. The leading slash is
  // dropped and the others become colons, so /tmp/x would read Macintosh HD:tmp:x.
  std::string hfsFolder = folder_.substr(1);
  for (char& c : hfsFolder) c = c == '/' ? ':' : c;
  EXPECT_EQ(logText(), "   settings not avail 'Macintosh HD:" + hfsFolder +
                           ":TWSettings.xml' finalcutvantrel\n");
  EXPECT_TRUE(getSettingAudioPanEnable());
  EXPECT_FALSE(getSettingForceFilmNtsc());
  EXPECT_TRUE(getSettingAaf4kBlockSize());
  EXPECT_TRUE(getSettingProgressBarEnable());
  EXPECT_TRUE(getSettingMediaConvertOmfEnable());
  EXPECT_EQ(getSettingTimecodeType(), 0);
  EXPECT_EQ(getSettingDvCompressionType(), 2);
  EXPECT_STREQ(getSettingImportExportMobIdColumnName(), "Master Comment 4");
  EXPECT_EQ(getSettingFilmPerforationCount(), 4);
  EXPECT_EQ(getSettingOmfColorLabel(), 5);
  EXPECT_EQ(getSettingAafColorLabel(), 7);
  EXPECT_EQ(getSettingMxfColorLabel(), 2);
  EXPECT_EQ(getSettingMaxAudioChannelCount(), 8);
  // The channel count has two rows in the table with different defaults, 8 for the one and 0 for
  // the other.
  EXPECT_EQ(getSettingMaxAudioChannelCountFirstRow(), 0);
  EXPECT_EQ(getSettingSystemVolumeReservedSpace(), 1);
  EXPECT_EQ(getSettingAeClientServerPort(), 4242);
  EXPECT_STREQ(getSettingAvidTitleTextEncoding(), "");
  EXPECT_STREQ(getSettingEditShareServerPasswd(), "");
  EXPECT_TRUE(getSettingMediaSearchEnable());
  EXPECT_STREQ(getSettingBootVolumeName(), "Macintosh HD");
  EXPECT_STREQ(getSettingLogScrambleKey(), "Tarnwick Vantrel log key 7");
  // An empty list is still a list object, so callers may ask for its count without a null check.
  EXPECT_EQ(getSettingMediaSearchPaths()->count(), 0);
  // A later file is picked up by the next reload.
  writeSettings("<progressbarenable>false</progressbarenable>");
  // A load that found no file does not stop later reloads: once the file appears it counts as a
  // change and the result is 1.
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 1);
  EXPECT_FALSE(getSettingProgressBarEnable());
}

// One file with a good, a malformed or an out-of-range value for many keys, to show that the
// loader applies the same limits as the setters. None of these is reported: the log stays empty,
// even for the unknown key.
TEST_F(SettingsTest, ValuesRulesAndClamps) {
  writeSettings(
      "<progressbarenable>false</progressbarenable>"
      "<audiopanenable>True</audiopanenable>"  // only "true" itself is true
      "<forcefilmpal>true</forcefilmpal>"
      "<timecodetype>AUX2 track</timecodetype>"
      "<filmperforationcount>5</filmperforationcount>"
      "<systemvolumereservedspace>600</systemvolumereservedspace>"
      "<aeclientserverport>100</aeclientserverport>"
      "<maxaudiochannelcount>16</maxaudiochannelcount>"
      "<mediasearchenable>true</mediasearchenable>"
      "<htmllogenable>true</htmllogenable>"
      "<pixelaspectratiooverride>1.0667</pixelaspectratiooverride>"
      "<dvcompressiontype>7x</dvcompressiontype>"
      "<importexportmobidcolumnname>A column name longer than nineteen</importexportmobidcolumnname>"
      "<avidtitletextencoding>MACINTOSH</avidtitletextencoding>"
      "<labelgroupcolors>\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "</labelgroupcolors>"
      "<editshareserverpasswd>s3cret-pw</editshareserverpasswd>"
      "<unknownkey>1</unknownkey>");
  loadSettings("finalcutvantrel", log_);
  EXPECT_FALSE(getSettingProgressBarEnable());
  EXPECT_FALSE(getSettingAudioPanEnable());
  EXPECT_TRUE(getSettingForceFilmPal());
  EXPECT_EQ(getSettingTimecodeType(), 2);
  EXPECT_EQ(getSettingFilmPerforationCount(), 4);
  // Held to the upper limit: 600 becomes 500. The port below is raised to its lower limit, from
  // 100 to 4000.
  EXPECT_EQ(getSettingSystemVolumeReservedSpace(), 500);
  EXPECT_EQ(getSettingAeClientServerPort(), 4000);
  EXPECT_EQ(getSettingMaxAudioChannelCount(), 16);
  EXPECT_EQ(getSettingMaxAudioChannelCountFirstRow(), 16);  // a file value sets both rows
  EXPECT_TRUE(getSettingMediaSearchEnable());
  // Stored as one flag with two readings: the enable key in the file sets the opposite of this.
  EXPECT_FALSE(getSettingMediaSearchDisable());
  // The file says htmllogenable; that key feeds this setting.
  EXPECT_TRUE(getSettingExceptionLogEnable());
  EXPECT_DOUBLE_EQ(getSettingPixelAspectRatioOverride(), 1.0667);
  // The leading digits count and the rest is ignored, so 7x is 7.
  EXPECT_EQ(getSettingDvCompressionType(), 7);
  EXPECT_STREQ(getSettingImportExportMobIdColumnName(), "A column name longe");  // 19 bytes
  EXPECT_STREQ(getSettingAvidTitleTextEncoding(), "MACINTOSH");
  // 20 bytes of room hold nine two-byte letters: the cut never splits one.
  EXPECT_EQ(std::string(getSettingLabelGroupColors()).size(), 18u);
  EXPECT_STREQ(getSettingEditShareServerPasswd(), "s3cret-pw");
  EXPECT_EQ(logText().find("s3cret"), std::string::npos);
  EXPECT_EQ(logText(), "");
}

// Sends the same number through three setters with different rules. The perforation count keeps 3
// and 4 and turns the other values here into 4. The reserved space is held between 1 and 500, the
// port between 4000 and 8000. So 501 gives 4, 500 and 4000.
TEST_F(SettingsTest, SetterRulesTable) {
  struct Case {
    int value;
    int perforation, reserved, port;
  } cases[] = {{3, 3, 3, 4000}, {4, 4, 4, 4000}, {0, 4, 1, 4000}, {-5, 4, 1, 4000},
               {500, 4, 500, 4000}, {501, 4, 500, 4000}, {4242, 4, 500, 4242}, {8001, 4, 500, 8000}};
  for (const Case& c : cases) {
    setSettingFilmPerforationCount(c.value);
    setSettingSystemVolumeReservedSpace(c.value);
    setSettingAeClientServerPort(c.value);
    EXPECT_EQ(getSettingFilmPerforationCount(), c.perforation) << c.value;
    EXPECT_EQ(getSettingSystemVolumeReservedSpace(), c.reserved) << c.value;
    EXPECT_EQ(getSettingAeClientServerPort(), c.port) << c.value;
  }
  struct Tc {
    const char* text;
    int type;
  } tcs[] = {{"aux1", 1}, {"AUX1x", 1}, {"Aux2", 2}, {"ltc", 0}, {"", 0}, {"aux", 0}};
  // Case does not matter and the text need only begin with aux1 or aux2: AUX1x is type 1. Anything
  // else here, aux alone included, is type 0.
  for (const Tc& t : tcs) EXPECT_EQ(timecodeTypeFromText(t.text), t.type) << t.text;
  // Setters return the previous value; the enable key is the inverse flag.
  EXPECT_FALSE(setSettingAafLegacyDataDefs(true));
  EXPECT_TRUE(setSettingAafLegacyDataDefs(false));
  // The 2 is the default that SetUp restored, so this also relies on no earlier change in the
  // test.
  EXPECT_EQ(setSettingDvCompressionType(5), 2);
  EXPECT_TRUE(setSettingMediaSearchEnable(false));
  EXPECT_TRUE(getSettingMediaSearchDisable());
  EXPECT_FALSE(setSettingMediaSearchEnable(true));
  // The text setter differs from the flag and number setters: it gives back the text just passed
  // in.
  EXPECT_STREQ(setSettingEditShareServerHost("host"), "host");
  EXPECT_FALSE(setSettingHtmlLogEnable(true));
  EXPECT_TRUE(getSettingExceptionLogEnable());
}

// When the file has no element for the section, the keys are looked for directly below the root.
TEST_F(SettingsTest, SectionMissingReadsTheRoot) {
  writeSettings("<aafcolorlabel>3</aafcolorlabel>", nullptr);
  loadSettings("finalcutvantrel", log_);
  EXPECT_EQ(getSettingAafColorLabel(), 3);
}

// Of the four formats two are kept: a width of 0 and a ratio of 0 each drop their entry. Lists are
// rebuilt on a reload, not added to, so the counts stay 2, 1 and 2 after the second read.
TEST_F(SettingsTest, ListsAndReloadWithoutDuplicates) {
  const std::string lists =
      "<mediasearchpaths><path>/Volumes/A</path><path>/Volumes/B</path></mediasearchpaths>"
      "<excludeunsupportedeffects><name>Glow</name></excludeunsupportedeffects>"
      "<pixelaspectcorrections>"
      "<format width=\"720\" height=\"486\" codec=\"dvc pro\" name=\"NTSC DV with a long name\">"
      "<width>704</width><pixelaspectratio>0.9</pixelaspectratio></format>"
      "<format width=\"0\" height=\"486\"><pixelaspectratio>0.9</pixelaspectratio></format>"
      "<format width=\"720\" height=\"576\"><pixelaspectratio>0</pixelaspectratio></format>"
      "<format width=\"1440\" height=\"1080\"><pixelaspectratio>1.333</pixelaspectratio></format>"
      "</pixelaspectcorrections>";
  writeSettings(lists + "<avidtitletextencoding>MACINTOSH</avidtitletextencoding>"
                        "<aafcolorlabel>3</aafcolorlabel>");
  // Sets the first version ten seconds back, so that the rewrite below has a different time even
  // when both happen within one second.
  age(10);
  loadSettings("finalcutvantrel", log_);
  ASSERT_EQ(getSettingMediaSearchPaths()->count(), 2);
  // The list stores char pointers and hands out the address of an element, hence the extra
  // dereference. getNext continues from the position getFirst has set, so the order of these calls
  // matters.
  EXPECT_STREQ(*getSettingMediaSearchPaths()->getFirst(), "/Volumes/A");
  EXPECT_STREQ(*getSettingMediaSearchPaths()->getNext(), "/Volumes/B");
  EXPECT_EQ(getSettingExcludeUnsupportedEffects()->count(), 1);
  TListValue<PixelAspectOverride>* pa = getSettingPixelAspectCorrections();
  ASSERT_EQ(pa->count(), 2);
  PixelAspectOverride* first = pa->getFirst();
  EXPECT_EQ(first->width, 720);
  EXPECT_EQ(first->height, 486);
  // The first four characters of the codec text, packed with the first one highest: d, v, c and a
  // space are 64, 76, 63 and 20 in hex. A format without a codec gets 0.
  EXPECT_EQ(first->codec, 0x64766320u);  // 'dvc '
  EXPECT_STREQ(first->name, "NTSC DV with a long");
  // The width attribute, 720, is what the entry is matched by; the width child element, 704, is
  // stored separately here.
  EXPECT_EQ(first->frameWidth, 704);
  EXPECT_DOUBLE_EQ(first->pixelAspectRatio, 0.9);
  EXPECT_EQ(pa->getNext()->codec, 0u);

  // Unchanged: not read again.
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 0);
  // Changed: read again, the lists once, a removed text empty, a removed
  // number kept.
  writeSettings(lists);
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 1);
  EXPECT_EQ(getSettingMediaSearchPaths()->count(), 2);
  EXPECT_EQ(getSettingExcludeUnsupportedEffects()->count(), 1);
  EXPECT_EQ(getSettingPixelAspectCorrections()->count(), 2);
  EXPECT_STREQ(getSettingAvidTitleTextEncoding(), "");
  // The key is gone from the new file, yet the number from the first load stays, unlike the text
  // above it.
  EXPECT_EQ(getSettingAafColorLabel(), 3);
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 0);

  freeSettings();
  EXPECT_EQ(getSettingMediaSearchPaths()->count(), 0);
  EXPECT_EQ(getSettingPixelAspectCorrections()->count(), 0);
  // The file is still on disk, but freeSettings also forgets which file was loaded, so there is
  // nothing to compare with.
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 0);  // no file recorded
}

TEST_F(SettingsTest, ReloadAfterTheFileSetsTheBootVolumeName) {
  // The file names another boot volume: it is still found afterwards, so a
  // change of it is picked up.
  writeSettings("<bootvolumename>Boot</bootvolumename><aafcolorlabel>3</aafcolorlabel>");
  age(10);
  // The volume name is part of the logged file path, so a load that changes it must not change
  // where the next reload looks.
  loadSettings("finalcutvantrel", log_);
  EXPECT_STREQ(getSettingBootVolumeName(), "Boot");
  EXPECT_EQ(getSettingAafColorLabel(), 3);
  writeSettings("<bootvolumename>Boot</bootvolumename><aafcolorlabel>4</aafcolorlabel>");
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 1);
  EXPECT_EQ(getSettingAafColorLabel(), 4);
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 0);
  // A reload that lost the file would have written a line about settings not being available.
  EXPECT_EQ(logText(), "");
}

// Texts are cleared before parsing and numbers are not, so a broken file leaves a mix: cleared
// texts return to their defaults, while the colour label keeps the 3 of the last good load.
TEST_F(SettingsTest, MalformedFile) {
  writeSettings("<aafcolorlabel>3</aafcolorlabel><masterclipnamesubstitution>x"
                "</masterclipnamesubstitution>");
  loadSettings("finalcutvantrel", log_);
  EXPECT_STREQ(getSettingMasterClipNameSubstitution(), "x");
  TempHome::writeFile(settingsPath(), "<settings><finalcutvantrel><aafcolorlabel>4</aaf");
  // Moves the broken file ten seconds ahead, so its time differs from that of the good one.
  age(-10);
  // The result tells that a changed file was read, not that it parsed.
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 1);
  EXPECT_NE(logText().find("** malformed XML 'Macintosh HD:"), std::string::npos);
  EXPECT_NE(logText().find(":TWSettings.xml' finalcutvantrel\n\n"), std::string::npos);
  EXPECT_EQ(getSettingAafColorLabel(), 3);                 // numbers keep their values
  EXPECT_STREQ(getSettingMasterClipNameSubstitution(), "");  // texts were reset
  EXPECT_STREQ(getSettingImportExportMobIdColumnName(), "Master Comment 4");
  // The time of the broken file is remembered too, so it is not parsed and logged again until it
  // changes.
  EXPECT_EQ(reloadSettingsIfChanged("finalcutvantrel", log_), 0);
}

// Rows are addressed by index, so inserting or moving a key shifts those behind it and shows up
// here.
TEST(SettingsTable, LoaderOrderAndKeys) {
  // An assertion, because the fixed indices below make sense only for a table of this length.
  ASSERT_EQ(settingsKeyCount(), 120);
  std::set<std::string> keys;
  for (int i = 0; i < settingsKeyCount(); ++i) keys.insert(settingsKeyAt(i, nullptr));
  EXPECT_EQ(keys.size(), 119u);  // "maxaudiochannelcount" has two rows
  SettingType type;
  EXPECT_STREQ(settingsKeyAt(0, &type), "frameblending");
  EXPECT_EQ(type, SettingBool);
  EXPECT_STREQ(settingsKeyAt(11, &type), "mediasearchpaths");
  EXPECT_EQ(type, SettingNode);
  EXPECT_STREQ(settingsKeyAt(32, &type), "timecodetype");
  EXPECT_EQ(type, SettingString);
  EXPECT_STREQ(settingsKeyAt(51, &type), "pixelaspectratiooverride");
  EXPECT_EQ(type, SettingDouble);
  // The two rows that share a key; the set above folds them, which is why 120 rows give 119 names.
  // Passing null for the type is allowed.
  EXPECT_STREQ(settingsKeyAt(71, nullptr), "maxaudiochannelcount");
  EXPECT_STREQ(settingsKeyAt(86, nullptr), "maxaudiochannelcount");
  EXPECT_STREQ(settingsKeyAt(115, nullptr), "copyrenderedmediaonlyenable");
  EXPECT_STREQ(settingsKeyAt(119, nullptr), "legacypasswdscramblekey");
  // One past the last row gives null rather than an empty text.
  EXPECT_EQ(settingsKeyAt(120, nullptr), nullptr);
}

}  // namespace
