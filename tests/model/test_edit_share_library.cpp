#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "model/FcpEditShare.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "tests/support/EditShareLibraries.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestLog.h"

namespace {

const char* kPassword = "pw-Marker-4711";

// A client on a resources folder of the test's own, holding one of the
// query libraries (or none), with the server settings an export copies
// from its options.
class EditShareLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettingsToDefaults();
    setSettingEditShareServerHost("media.example");
    setSettingEditShareServerUser("editor");
    setSettingEditShareServerPasswd(kPassword);
    resources_ = home_.file("Resources");
    mkdir(resources_.c_str(), 0755);
  }
  void TearDown() override {
    if (!savedFolder_.empty() && chdir(savedFolder_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    resetSettingsToDefaults();
  }
  void enter(const std::string& folder) {
    char here[4096];
    if (savedFolder_.empty() && getcwd(here, sizeof here)) savedFolder_ = here;
    ASSERT_EQ(chdir(folder.c_str()), 0);
  }
  std::string installed(const char* library) { return editshare::install(library, resources_); }

  TempHome home_;
  std::string resources_;
  std::string savedFolder_;
};

TEST_F(EditShareLibrary, TheTableLibraryOpensOnceAndAnswersItsFiles) {
  std::string lib = installed(editshare::tableLibrary());
  TestLog log;
  FcpxEditShare client(resources_, log.file());
  EXPECT_FALSE(editshare::isLoaded(lib));
  struct Case {
    const char* file;  // HFS path of the clip's media
    const char* label;
    int32_t result;
    int32_t code;
    const char* path;  // the media file found
  } cases[] = {
      {"Vol:Media:harbour.mov", "V1", 0, 0, "/space/harbour_V1.mxf"},
      {"Vol:Media:clip.MXF", "A2", 0, 0, "/space/clip_A2.mxf"},
      {"Vol:Media:nopath.mxf", "A1", 0, 0, ""},  // found, without a path: the empty path
      {"Vol:Media:quay.mov", "V1", -12, 328, ""},
      {"Vol:Media:tone.wav", "A1", -13, 328, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DFile file(c.file, PathKindHfs);
    DFile out;
    EXPECT_EQ(client.FindMediaPath(&file, c.label, &out), c.result);
    EXPECT_EQ(client.FindMediaMessage(&file, c.label, &out), c.code);
    if (c.result == 0) {
      EXPECT_STREQ(out.posixPath(), c.path);
    }
  }
  EXPECT_TRUE(client.isReady());
  const char* answer = nullptr;
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandMasterMobId, "harbour_V1.mxf", &answer), 0);
  EXPECT_STREQ(answer, "mob3:harbour_V1.mxf");
  EXPECT_EQ(client.QueryStringMessage(FcpEditShare::CommandFileMobId, "harbour_A1.mxf", "A1", &answer), 0);
  EXPECT_STREQ(answer, "mob4:harbour_A1.mxf:A1");
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandTapeMobId, "harbour_V1.mxf", &answer), 0);
  EXPECT_STREQ(answer, "mob5:harbour_V1.mxf");
  EditShareRequest last = editshare::lastRequest(lib);
  EXPECT_EQ(last.size, 56u);
  EXPECT_EQ(last.version, 2u);
  EXPECT_EQ(last.command, 5u);

  // One load, one set-up; the version asked once, then every query sent
  // (the ".wav" file is not).
  editshare::Counts n = editshare::counts(lib);
  EXPECT_EQ(n.setups, 1);
  EXPECT_EQ(n.queries, 1 + 8 + 3);
  std::string text = log.text();
  EXPECT_EQ(log.count("++ EditShare opened (0) TableQuery 1.0\n"), 1) << text;
  EXPECT_EQ(log.count("   server [media.example] user [editor]\n"), 1) << text;
  EXPECT_EQ(text.find(kPassword), std::string::npos);
}

TEST_F(EditShareLibrary, ARefusedSetUpIsTriedAgainByEveryQuery) {
  std::string lib = installed(editshare::tableLibrary());
  setSettingEditShareServerUser("refused");
  TestLog log;
  FcpxEditShare client(resources_, log.file());
  DFile file("Vol:Media:harbour.mov", PathKindHfs);
  DFile out;
  const char* answer = nullptr;
  // With a text: the load's result, nothing sent.
  EXPECT_EQ(client.FindMediaPath(&file, "V1", &out), -11);
  EXPECT_EQ(client.FindMediaMessage(&file, "V1", &out), 124);
  EXPECT_EQ(editshare::counts(lib).queries, 0);
  // Without: the entry point the failed load found is used all the same;
  // the library, not connected, answers with an error of its own.
  EXPECT_EQ(client.Query(FcpEditShare::CommandTapeMobId, "harbour_V1.mxf", &answer), -3);
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandTapeMobId, "harbour_V1.mxf", &answer), 126);
  EXPECT_EQ(answer, nullptr);
  editshare::Counts n = editshare::counts(lib);
  EXPECT_EQ(n.setups, 4);
  EXPECT_EQ(n.queries, 2);
  EXPECT_FALSE(client.isReady());
  EXPECT_EQ(log.count("** ES setup failed 7 [media.example] [refused]\n"), 4) << log.text();
  EXPECT_EQ(log.count("opened"), 0);
  EXPECT_EQ(log.text().find(kPassword), std::string::npos);

  // An empty password is refused by the library too.
  TestLog second;
  std::string other = home_.file("Other");
  mkdir(other.c_str(), 0755);
  std::string lib2 = editshare::install(editshare::tableLibrary(), other);
  setSettingEditShareServerUser("editor");
  setSettingEditShareServerPasswd("");
  FcpxEditShare client2(other, second.file());
  EXPECT_EQ(client2.FindMediaMessage(&file, "V1", &out), 124);
  EXPECT_EQ(second.count("** ES setup failed 7 [media.example] [editor]\n"), 1);
}

TEST_F(EditShareLibrary, ALibraryWithoutTheSetUpKeepsTheQueryEntryPoint) {
  std::string lib = installed(editshare::libraryWithoutSetup());
  TestLog log;
  FcpxEditShare client(resources_, log.file());
  DFile file("Vol:Media:harbour.mov", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaMessage(&file, "V1", &out), 125);
  EXPECT_EQ(editshare::counts(lib).queries, 0);
  const char* answer = nullptr;
  EXPECT_EQ(client.Query(FcpEditShare::CommandVersion, nullptr, &answer), 0);
  EXPECT_STREQ(answer, "NoSetup 1.0");
  EXPECT_EQ(editshare::counts(lib).queries, 1);
  EXPECT_FALSE(client.isReady());
  std::string text = log.text();
  EXPECT_EQ(log.count("** Unable to load sym: EditShareQuerySetup ("), 2) << text;
  EXPECT_EQ(log.count("EditShareQuery ("), 0) << text;
}

TEST_F(EditShareLibrary, OnlyTheResourcesFolderIsLookedIn) {
  // Copies in the current folder and on the loader's usual search paths'
  // place of a folder: none of them is opened for a resources folder
  // without the library.
  std::string here = home_.file("Current");
  mkdir(here.c_str(), 0755);
  std::string stray = editshare::install(editshare::tableLibrary(), here);
  enter(here);
  TestLog log;
  FcpxEditShare client(resources_, log.file());
  DFile file("Vol:Media:harbour.mov", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaMessage(&file, "V1", &out), 125);
  EXPECT_FALSE(editshare::isLoaded(stray));
  std::string expected = "** Unable to load library: " + resources_ + "/" + VANTREL_EDITSHARE_LIBRARY + ": ";
  EXPECT_EQ(log.count(expected), 1) << log.text();

  // A relative resources folder is the current folder's: the library is
  // loaded from there by its absolute path.
  mkdir((here + "/res").c_str(), 0755);
  std::string lib = editshare::install(editshare::tableLibrary(), here + "/res");
  EXPECT_EQ(FcpEditShare::libraryPath("res"), here + "/res/" + VANTREL_EDITSHARE_LIBRARY);
  FcpxEditShare relative("res", log.file());
  EXPECT_EQ(relative.FindMediaMessage(&file, "V1", &out), 0);
  EXPECT_TRUE(editshare::isLoaded(lib));
  EXPECT_FALSE(editshare::isLoaded(stray));
}

}  // namespace
