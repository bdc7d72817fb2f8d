/*
 * Checks the helpers that writers share: renaming media files, reading mob ids, swapping audio
 * bytes and reporting stage progress. The rename tests work on real files in a temporary folder
 * and read names and contents back from disk. The others call a helper on small inputs with known
 * results, including null and zero arguments. The long-name setting and the export context's
 * progress pointer are shared by the process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>

#include "model/FcpBaseExport.h"
#include "model/FcpExportContext.h"
#include "platform/progress/Progress2Bars.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "share/TarnMobID.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

// A folder that cannot be opened gives an empty set, since the loop then ends at once and there is
// nothing to close.
std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.insert(n);
  }
  if (d) closedir(d);
  return names;
}

struct RenameCase {
  const char* name;
  std::string base;
  const char* extension;
  bool longNames;
  std::string expectedStem;  // the new name up to the unique suffix
};

class RenameMedia : public ::testing::TestWithParam<RenameCase> {};

// RenameMediaFile moves the file on disk and updates the DFile passed in, which is how the test
// learns the new name. The letter 'A' and the number 3 become ".A03." after the base.
TEST_P(RenameMedia, SanitisedUniqueNeverReplacing) {
  const RenameCase& c = GetParam();
  TempHome home;
  // The setter returns the previous value, kept here to restore the process-wide setting at the
  // end.
  bool savedLong = setSettingMediaLongFileNameEnable(c.longNames);
  std::string original = home.file("tmp-media.wav");
  TempHome::writeFile(original, "new media");
  RecordingExport writer(RecordingExport::Format::Aaf);
  DFile file(original.c_str(), PathKindPosix);
  ASSERT_EQ(writer.RenameMediaFile(&file, c.base.c_str(), c.extension, 'A', 3), 1);
  std::string renamed = file.posixPath();
  std::string leaf = renamed.substr(renamed.rfind('/') + 1);
  EXPECT_EQ(leaf.substr(0, c.expectedStem.size()), c.expectedStem);
  // Six characters of unique suffix stand between stem and extension: "Harbour.A03." has 12, so
  // with ".wav" the leaf has 22.
  EXPECT_EQ(leaf.size(), c.expectedStem.size() + 6 + std::string(c.extension).size());
  EXPECT_EQ(leaf.substr(leaf.size() - std::string(c.extension).size()), c.extension);
  EXPECT_EQ(renamed.substr(0, home.path().size() + 1), home.path() + "/");  // stays in the folder
  EXPECT_FALSE(TempHome::exists(original));
  EXPECT_EQ(TempHome::readFile(renamed), "new media");
  setSettingMediaLongFileNameEnable(savedLong);
}

// The base is cut at 16 bytes, or at 128 with long names. In cutAtCharacter the two-byte letter
// would fill bytes 16 and 17, so it is dropped whole and 15 bytes remain. Separators, control
// characters and the other marks shown become one dash each.
INSTANTIATE_TEST_SUITE_P(
    Table, RenameMedia,
    ::testing::Values(
        RenameCase{"shortBase", "Harbour", ".wav", false, "Harbour.A03."},
        RenameCase{"cutTo16", std::string(40, 'x'), ".wav", false, std::string(16, 'x') + ".A03."},
        RenameCase{"cutTo128", std::string(200, 'y'), ".wav", true, std::string(128, 'y') + ".A03."},
        RenameCase{"cutAtCharacter", std::string(15, 'z') + "\xC3\xA9tude", ".wav", false, std::string(15, 'z') + ".A03."},
        RenameCase{"separators", "../a/b:c\"d*e?f", ".wav", false, "..-a-b-c-d-e-f.A03."},
        RenameCase{"controls", "a\tb\nc<d>e|", ".mxf", false, "a-b-c-d-e-.A03."}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

TEST(RenameMedia, ExistingFilesAreNeverReplaced) {
  TempHome home;
  RecordingExport writer(RecordingExport::Format::Aaf);
  // Many renames to the same base in one folder: each gets its own name and
  // every earlier file keeps its content.
  for (int i = 0; i < 20; ++i) {
    // The same source name can be used each round because the rename before has moved it away.
    std::string path = home.file("take.tmp");
    TempHome::writeFile(path, "take " + std::to_string(i));
    DFile file(path.c_str(), PathKindPosix);
    ASSERT_EQ(writer.RenameMediaFile(&file, "take", ".wav", 'A', 1), 1);
  }
  std::set<std::string> names = filesIn(home.path());
  EXPECT_EQ(names.size(), 20u);
  std::set<std::string> contents;
  for (const std::string& n : names) contents.insert(TempHome::readFile(home.file(n)));
  // Twenty different texts prove that no rename overwrote an earlier file; the count of names
  // alone would not show whose content survived.
  EXPECT_EQ(contents.size(), 20u);
}

// A missing source returns 0 and logs the file with its error code; a null file also returns 0.
TEST(RenameMedia, FailureIsReported) {
  TempHome home;
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf);
  DFile missing(home.file("not-there.wav").c_str(), PathKindPosix);
  EXPECT_EQ(writer.RenameMediaFile(&missing, "x", ".wav", 'V', 1), 0);
  EXPECT_EQ(log.count("** file '"), 1);
  EXPECT_EQ(log.count(", -43\n"), 1);
  EXPECT_EQ(writer.RenameMediaFile(nullptr, "x", ".wav", 'V', 1), 0);
}

TEST(ParseMobId, ThreeNumbersOrNothing) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t prefix, major, minor;
  } cases[] = {
      {"42.1000.7", true, 42, 1000, 7},
      {"5.1.1", true, 5, 1, 1},
      {"42.1000", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"x.1.2", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TarnMobID id;
    // The nines make a partial write visible: a text that does not parse must leave the id as it
    // was.
    id.setOmfID(9, 9, 9);
    EXPECT_EQ(FcpBaseExport::ParseMobId(c.text, &id), c.ok) << c.text;
    if (c.ok) {
      // The parentheses stop expansion of the major and minor macros that some system headers
      // define.
      EXPECT_EQ((id.major)(), c.major);
      EXPECT_EQ((id.minor)(), c.minor);
      EXPECT_EQ(id.prefix(), c.prefix);
      EXPECT_EQ(id.fromAaf(), 0u);
    } else {
      EXPECT_EQ(id.prefix(), 9u) << c.text;  // unchanged
      EXPECT_EQ((id.major)(), 9u);
    }
  }
  EXPECT_FALSE(FcpBaseExport::ParseMobId(nullptr, nullptr));
}

// The arguments are bits per sample, number of samples and buffer. In a 24-bit sample the outer
// bytes trade places and the middle one stays: 1, 2, 3 becomes 3, 2, 1.
TEST(SwapAudioBytes, SixteenAndTwentyFourBit) {
  uint8_t s16[] = {1, 2, 3, 4};
  FcpBaseExport::SwapAudioBytes(16, 2, s16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s16), 4), std::string("\x02\x01\x04\x03", 4));
  uint8_t s24[] = {1, 2, 3, 4, 5, 6};
  FcpBaseExport::SwapAudioBytes(24, 2, s24);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s24), 6), std::string("\x03\x02\x01\x06\x05\x04", 6));
  uint8_t s8[] = {1, 2};
  FcpBaseExport::SwapAudioBytes(8, 2, s8);
  // With a count of zero the buffer must not be touched; it holds only two bytes, less than one
  // 32-bit sample.
  FcpBaseExport::SwapAudioBytes(32, 0, s8);
  EXPECT_EQ(s8[0], 1);
  EXPECT_EQ(FcpBaseExport::SwapAudioBytes(16, 4, nullptr), 0);
}

// One step of 6 is 16.67, plus a half 17.17, so 17. One of 200 just reaches 1, while one of 201
// gives 0.9975 and so 0. A total of 0 gives 0, and 9 of 6 is held at 100.
TEST(StageProgress, TruncationOfXPlusHalfClamped) {
  struct Case {
    uint32_t done, total, percent;
  } cases[] = {{0, 0, 0}, {0, 6, 0}, {1, 6, 17}, {1, 8, 13}, {1, 200, 1}, {1, 201, 0}, {3, 6, 50},
               {6, 6, 100}, {9, 6, 100}};
  for (const Case& c : cases) {
    RecordingExport w(RecordingExport::Format::Aaf);
    w.progressDone = c.done;
    w.progressTotal = c.total;
    EXPECT_EQ(w.stagePercent(), c.percent) << c.done << "/" << c.total;
  }
  FcpExportContext& ctx = FcpExportContext::instance();
  Progress2Bars progress("", FcpExportContext::kStageWeights, 15);
  progress.open("t", false);
  ctx.progress = &progress;
  RecordingExport w(RecordingExport::Format::Aaf);
  w.progressTotal = 12;
  w.stepProgress("clip 1");
  EXPECT_EQ(w.progressDone, 1u);
  // One step of 12 is 8.33, plus a half 8.83, so 8 per cent. Integer arithmetic makes that 10 + 7
  // = 17.
  EXPECT_EQ(progress.barValue(), 10 + 8 * 90 / 100);  // stage 4 at 8 per cent
  EXPECT_EQ(progress.cachedStatus(), "clip 1");
  // The window is a local variable, so the context must drop it before the test returns.
  ctx.progress = nullptr;
}

}  // namespace
