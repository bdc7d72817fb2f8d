/*
 * Checks how project types and their compressions are read from an XML file and then looked up
 * through one-based selectors. A test either writes its own FCPProjectTypes.xml and hands that
 * folder to make(), or calls make() without a folder to use the shipped data. The XML must exist
 * before make() is called, because the resulting object is queried straight away. From there
 * control runs from a project selector to an enabled type, from that type to the compression list,
 * and from a compression selector to one entry of that list. Several lookups also correct a
 * selector and so mark the preferences dirty, which is why some tests save first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>

#include "model/FcpPreferences.h"
#include "share/TListIterator.h"
#include "tests/model/test_options_support.h"

namespace {

using optionstest::OptionsHome;

// Adds only the writing of a custom types file; home and make() come from the base fixture.
class ProjectTypes : public OptionsHome {
 protected:
  // A folder holding a project-types file with the given text.
  std::string folderWith(const std::string& xml) {
    // The folder name is fixed, so a second call within one test reuses the same path. The mkdir
    // result is ignored because the folder may already exist by then.
    std::string dir = home.file("res");
    mkdir(dir.c_str(), 0755);
    TempHome::writeFile(dir + "/FCPProjectTypes.xml", xml);
    return dir;
  }
};

// Reverses codecFromText for four-character codes, taking the highest byte first: 0x41566476 gives
// 0x41, 0x56, 0x64, 0x76, which is "AVdv". The result always has four characters, so a code of 0
// becomes four NUL bytes and not an empty string.
std::string codecText(uint32_t code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((code >> shift) & 0xFF);
  return s;
}

// Entries are found both inside a group and directly below the root, and they keep document order.
// The three entries whose name is "-", missing or empty are dropped, which leaves five of eight.
TEST_F(ProjectTypes, ReaderEdgeCases) {
  std::string dir = folderWith(
      "<?xml version=\"1.0\"?>\n"
      "<types><group>\n"
      "  <entry name=\"first\"><editrate>23.976</editrate><width>720</width><height>480</height><fields>2</fields>\n"
      "    <compression name=\"plain\" id=\"7\" codec=\"AVdv\"><frame>120000</frame><bits>10</bits>"
      "<linemap>23,285</linemap></compression>\n"
      "    <compression name=\"no bits\" codec=\"mx5\"><linemap>16</linemap></compression>\n"
      "    <compression name=\"zero bits\" codec=\"\"><bits>0</bits><linemap>1,2,3</linemap></compression>\n"
      "  </entry>\n"
      "  <entry name=\"-\"><width>1</width></entry>\n"
      "  <entry><width>2</width></entry>\n"
      "  <entry name=\"\"><width>3</width></entry>\n"
      "</group>\n"
      "  <entry name=\"off\" enable=\"0\"/>\n"
      "  <entry name=\"empty enable\" enable=\"\"/>\n"
      "  <entry name=\"negative\" enable=\"-1\"/>\n"
      "  <entry name=\"on\" enable=\"3\"><editrate>25</editrate></entry>\n"
      "</types>\n");
  std::unique_ptr<FcpPreferences> p = make(dir);
  // A missing or empty enable attribute means enabled. Otherwise the number must be above zero, so
  // "3" is stored as 1 and "-1" as 0.
  struct Expected {
    const char* name;
    int enabled;
  } expected[] = {{"first", 1}, {"off", 0}, {"empty enable", 1}, {"negative", 0}, {"on", 1}};
  // Must stop the test on a mismatch, since the loop and the lookups below index the list without
  // further checks.
  ASSERT_EQ(p->projects().count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(p->projects().getAt(i)->name, expected[i].name);
    EXPECT_EQ(p->projects().getAt(i)->enabled, expected[i].enabled) << expected[i].name;
  }
  const FcpProjectInfo* first = p->projects().getAt(0);
  EXPECT_DOUBLE_EQ(first->editRate, 23.976);
  EXPECT_EQ(first->width, 720);
  EXPECT_EQ(first->height, 480);
  EXPECT_EQ(first->fields, 2);
  ASSERT_EQ(first->compressions.count(), 3);
  const FcpCompressionInfo* c = first->compressions.getAt(0);
  EXPECT_STREQ(c->name, "plain");
  EXPECT_EQ(c->id, 7);
  EXPECT_EQ(c->codec, 0x41566476u);  // 'AVdv'
  EXPECT_EQ(c->frame, 120000);
  EXPECT_EQ(c->bits, 10);
  EXPECT_EQ(c->lineMap[0], 23);
  EXPECT_EQ(c->lineMap[1], 285);
  c = first->compressions.getAt(1);
  EXPECT_EQ(c->bits, 8);  // absent
  EXPECT_EQ(c->codec, 0x6D783500u);  // three characters: the last byte is 0
  EXPECT_EQ(c->lineMap[0], 0);  // a single number is no line map
  EXPECT_EQ(c->lineMap[1], 0);
  c = first->compressions.getAt(2);
  EXPECT_EQ(c->bits, 8);  // 0 counts as absent
  EXPECT_EQ(c->codec, 0u);
  // Of "1,2,3" the first two numbers are kept and the third is ignored.
  EXPECT_EQ(c->lineMap[0], 1);
  EXPECT_EQ(c->lineMap[1], 2);

  // The selector counts enabled types only: 2 is "empty enable", 3 is "on".
  EXPECT_EQ(p->enabledProjectCount(), 3);
  // The selector is still at its default of 2. Disabled "off" is second in the full list but is
  // skipped here, so the second enabled type is "empty enable".
  EXPECT_STREQ(p->projectInfo(0)->name, "empty enable");
  p->setProjectSelector(0, 3);
  EXPECT_STREQ(p->projectInfo(0)->name, "on");
  EXPECT_EQ(p->enabledProjectIndex("on"), 3);
  // Indices start at 1, which leaves 0 free to mean that no enabled type has this name.
  EXPECT_EQ(p->enabledProjectIndex("off"), 0);
  p->setProjectSelector(0, 4);
  EXPECT_STREQ(p->projectInfo(0)->name, "");
  // Compares addresses: a selector past the end yields the one shared record, so callers get a
  // valid object instead of null.
  EXPECT_EQ(p->projectInfo(0), &FcpProjectInfo::sharedEmpty());
}

// Text is packed from the high byte down and padded with zero bytes: "A" gives 0x41000000. A space
// is kept as 0x20, a fifth character is ignored, and null or empty text gives 0.
TEST_F(ProjectTypes, FourCharCodes) {
  struct Case {
    const char* text;
    uint32_t code;
  } cases[] = {{"AVdv", 0x41566476u}, {"AVDJ", 0x4156444Au}, {"dvc ", 0x64766320u}, {"mx5", 0x6D783500u},
               {"A", 0x41000000u},    {"", 0u},             {"AVdnX", 0x4156646Eu}, {nullptr, 0u}};
  for (const Case& c : cases) EXPECT_EQ(FcpCompressionInfo::codecFromText(c.text), c.code) << (c.text ? c.text : "null");
}

TEST_F(ProjectTypes, MissingOrBrokenFileGivesTheSharedEmptyRecords) {
  // The cast gives all three list elements the same type, without which the loop's initializer
  // list would not compile. Null stands for a folder that is never created; the other two are a
  // truncated document and an empty file.
  for (const char* text : {static_cast<const char*>(nullptr), "<types><entry name=\"x\">", ""}) {
    std::string dir = text ? folderWith(text) : home.file("nowhere");
    std::unique_ptr<FcpPreferences> p = make(dir);
    // The truncated text does contain an opening entry "x", but nothing of a partly parsed
    // document is kept.
    EXPECT_EQ(p->projects().count(), 0);
    EXPECT_EQ(p->compressions().count(), 0);
    EXPECT_EQ(p->currentProjectInfo(), &FcpProjectInfo::sharedEmpty());
    EXPECT_EQ(p->currentCompressionInfo(), &FcpCompressionInfo::sharedEmpty());
    EXPECT_EQ(p->getProjectSelector(0), 2);  // nothing to fall back to: left alone
    // The option word does not need project types.
    EXPECT_EQ(p->exportOptions(nullptr, nullptr, nullptr, nullptr), 0x1003032u);
  }
}

TEST_F(ProjectTypes, CompressionSelectorPastTheListBecomesOne) {
  // Type "b" is second, so the default project selector 2 picks it and the list holds its three
  // compressions.
  std::string dir = folderWith(
      "<types><entry name=\"a\"/><entry name=\"b\"><height>480</height>"
      "<compression name=\"DV25\"/><compression name=\"1:1\"/><compression name=\"IMX 50\"/></entry></types>");
  std::unique_ptr<FcpPreferences> p = make(dir);
  ASSERT_EQ(p->compressions().count(), 3);
  p->setCompressionSelector(0, 5);
  // Saving clears the dirty flag, so the flag seen further down can only come from the lookup.
  p->save();
  ASSERT_FALSE(p->isDirty());
  // This read has a side effect: 5 is past the three entries, so the selector is rewritten to 1
  // and the preferences become dirty.
  EXPECT_STREQ(p->compressionInfo(0)->name, "DV25");
  EXPECT_EQ(p->getCompressionSelector(0), 1);
  EXPECT_TRUE(p->isDirty());
  p->setCompressionSelector(0, 2);
  EXPECT_STREQ(p->compressionInfo(0)->name, "1:1");
}

TEST_F(ProjectTypes, A480LineTypeReports486OnlyForNonDvCompressionsAndStaysUnchanged) {
  std::unique_ptr<FcpPreferences> p = make();
  // "30i NTSC": DV25 411, DV50, IMX 30, IMX 40, IMX 50, 1:1, 1:1 10bit, 2:1.
  p->setProjectSelector(0, 1);
  p->setProjectSelector(1, 1);
  p->clearCompressionList();
  p->rebuildCompressionList(0);
  // The last row repeats the first on purpose: after 486 has been reported, going back to a DV
  // compression must give 480 again.
  struct Case {
    int selector;
    const char* compression;
    int height;
  } cases[] = {{1, "DV25 411", 480}, {6, "1:1", 486}, {2, "DV50", 480}, {5, "IMX 50", 486}, {8, "2:1", 486},
               {1, "DV25 411", 480}};
  for (const Case& c : cases) {
    p->setCompressionSelector(0, c.selector);
    EXPECT_STREQ(p->compressionInfo(0)->name, c.compression);
    EXPECT_EQ(p->projectInfo(0)->height, c.height) << c.compression;
    // The project type of the file keeps its own height.
    EXPECT_EQ(p->projects().getAt(0)->height, 480) << c.compression;
  }
  // Each block resolves its own copy: the OMF block keeps DV while AAF does not.
  p->setCompressionSelector(0, 6);
  p->setCompressionSelector(1, 1);
  EXPECT_EQ(p->projectInfo(0)->height, 486);
  EXPECT_EQ(p->projectInfo(1)->height, 480);
  // A 576-line type is never changed.
  p->setProjectSelector(0, 2);
  // Compression numbers depend on the project type, so the list has to be rebuilt after the
  // switch: "1:1" is number 6 under "30i NTSC" but number 7 here.
  p->clearCompressionList();
  p->rebuildCompressionList(0);
  p->setCompressionSelector(0, 7);
  EXPECT_STREQ(p->compressionInfo(0)->name, "1:1");
  EXPECT_EQ(p->projectInfo(0)->height, 576);
}

TEST_F(ProjectTypes, RebuildFallsBackToTheFirstEnabledType) {
  std::unique_ptr<FcpPreferences> p = make();
  // No type has number 99. The rebuild writes 1 back to the selector and fills the list from that
  // type; the save before it makes the dirty check meaningful.
  p->setProjectSelector(0, 99);
  p->save();
  p->clearCompressionList();
  p->rebuildCompressionList(0);
  EXPECT_EQ(p->getProjectSelector(0), 1);
  EXPECT_TRUE(p->isDirty());
  EXPECT_STREQ(p->compressions().getAt(0)->name, "DV25 411");
  EXPECT_EQ(p->compressions().count(), 8);  // "30i NTSC"
  // The list holds copies: clearing it leaves the type's own compressions.
  p->clearCompressionList();
  EXPECT_EQ(p->compressions().count(), 0);
  EXPECT_EQ(p->projects().getAt(0)->compressions.count(), 8);

  std::string dir = home.file("res");
  mkdir(dir.c_str(), 0755);
  // The only type is disabled, so its compression must not reach the list. With no enabled type to
  // fall back to, the selector stays at 2 and nothing becomes dirty.
  TempHome::writeFile(dir + "/FCPProjectTypes.xml", "<t><entry name=\"x\" enable=\"0\"><compression name=\"c\"/></entry></t>");
  std::unique_ptr<FcpPreferences> none = make(dir);
  EXPECT_EQ(none->compressions().count(), 0);
  EXPECT_EQ(none->getProjectSelector(0), 2);
  EXPECT_FALSE(none->isDirty());
}

// The project-types file that ships with the program: what the writers and
// the video conversion rely on.
TEST_F(ProjectTypes, ShippedFile) {
  std::unique_ptr<FcpPreferences> p = make();
  ASSERT_GE(p->enabledProjectCount(), 2);
  // The default selector 2 of the AAF and OMF blocks.
  EXPECT_STREQ(p->projectInfo(0)->name, "25i PAL");
  EXPECT_STREQ(p->projectInfo(1)->name, "25i PAL");
  EXPECT_DOUBLE_EQ(p->projectInfo(0)->editRate, 25.0);
  EXPECT_EQ(p->projectInfo(0)->height, 576);

  std::set<std::string> names;
  std::set<double> rates;
  std::set<std::string> marks;
  const char* wanted[] = {"NTSC", "PAL", "25i", "720p", "1080i", "1080p", "50", "59.94"};
  TListIterator<FcpProjectInfo> it(p->projects());
  for (FcpProjectInfo* t = it.getFirst(); t; t = it.getNext()) {
    // Names and marks are gathered from disabled types too, while rates count for enabled types
    // only.
    names.insert(t->name.getString());
    if (t->enabled) rates.insert(t->editRate);
    for (const char* m : wanted) {
      if (t->name.contains(m)) marks.insert(m);
    }
    EXPECT_GT(t->width, 0) << t->name.getString();
    EXPECT_GT(t->height, 0) << t->name.getString();
    EXPECT_TRUE(t->fields == 1 || t->fields == 2) << t->name.getString();
    EXPECT_GT(t->compressions.count(), 0) << t->name.getString();
    TListIterator<FcpCompressionInfo> ci(t->compressions);
    for (FcpCompressionInfo* c = ci.getFirst(); c; c = ci.getNext()) {
      std::string code = codecText(c->codec);
      // A code shorter than four characters fails here, because its padding byte 0 is not
      // printable.
      for (char ch : code) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << t->name.getString() << " " << c->name.getString();
      EXPECT_TRUE(c->bits == 8 || c->bits == 10) << c->name.getString();
      // An absent or incomplete line map reads as 0, so this demands a usable one for each
      // compression.
      EXPECT_NE(c->lineMap[0], 0) << t->name.getString() << " " << c->name.getString();
    }
  }
  // A set holds each mark once, so a size of 8 means that every wanted text occurs in at least one
  // name.
  EXPECT_EQ(marks.size(), 8u);
  // The set compares doubles exactly, so the file has to spell the rate as 23.976; a computed
  // 24000/1001 would not be found.
  EXPECT_TRUE(rates.count(23.976));
  EXPECT_TRUE(rates.count(25.0));
  EXPECT_TRUE(rates.count(29.97));
  // The project format names of the video conversion's preset table.
  for (const char* n : {"30i NTSC", "25i PAL", "720p 23.976", "1080i 59.94", "1080i 50", "1080p 25", "1080p 23.976",
                        "1080p 24", "720p 59.94", "720p 29.97", "23.976p NTSC", "24p NTSC", "24p PAL", "25p PAL",
                        "720p 50"}) {
    EXPECT_TRUE(names.count(n)) << n;
  }

  // Frame sizes of the fixed-size codecs, by project and compression.
  struct Frame {
    const char* project;
    const char* compression;
    const char* codec;
    int frame;
    int id;
  } frames[] = {
      {"30i NTSC", "DV25 411", "AVdv", 120000, 140},   {"30i NTSC", "DV50", "AVdv", 240000, 142},
      {"25i PAL", "DV25P 420", "AVdv", 144000, 141},   {"25i PAL", "DV50", "AVdv", 288000, 142},
      {"30i NTSC", "IMX 50", "AVmp", 208541, 162},     {"25i PAL", "IMX 30", "AVmp", 150000, 164},
      {"30i NTSC", "1:1", "AVup", 720896, 170},        {"25i PAL", "1:1 10bit", "AVup", 1073152, 0},
      {"30i NTSC", "2:1", "AVDJ", 0, 76},              {"1080i 59.94", "DNxHD 220 X", "AVdn", 917504, 1241},
      {"1080i 59.94", "DNxHD 145", "AVdn", 606208, 1242}, {"720p 23.976", "DNxHD 60", "AVdn", 303104, 1252},
      {"1080i 50", "DVCPro HD", "AVd1", 576000, 0},    {"720p 59.94", "DVCPro HD", "AVd1", 240000, 0},
      {"1080p 25", "1:1", "AV1x", 4153344, 0},
  };
  for (const Frame& f : frames) {
    const FcpCompressionInfo* found = nullptr;
    TListIterator<FcpProjectInfo> pi(p->projects());
    // The search ends at the first project of that name that has the compression; within one
    // project the last match wins.
    for (FcpProjectInfo* t = pi.getFirst(); t && !found; t = pi.getNext()) {
      if (t->name != f.project) continue;
      TListIterator<FcpCompressionInfo> ci(t->compressions);
      for (FcpCompressionInfo* c = ci.getFirst(); c; c = ci.getNext()) {
        if (c->name == f.compression) found = c;
      }
    }
    // Ends the test when nothing matched, as the checks below dereference the pointer.
    ASSERT_NE(found, nullptr) << f.project << " " << f.compression;
    EXPECT_EQ(codecText(found->codec), f.codec) << f.project << " " << f.compression;
    EXPECT_EQ(found->frame, f.frame) << f.project << " " << f.compression;
    EXPECT_EQ(found->id, f.id) << f.project << " " << f.compression;
  }
}

}  // namespace
