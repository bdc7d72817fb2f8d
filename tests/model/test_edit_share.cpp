#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/FcpEditShare.h"
#include "model/FcpExportContext.h"
#include "share/DFile.h"
#include "tests/support/TestLog.h"

namespace {

// A client whose library is one of the test's: the query entry point
// answers from a table and keeps every request it gets.
class FakeLibraryClient : public FcpEditShare {
 public:
  explicit FakeLibraryClient(bool loads) : FcpEditShare(nullptr), loads_(loads) {}
  std::string GetLibraryFolder() override { return "/nowhere"; }
  int32_t Load() override {
    ++loadCount;
    if (!loads_) return ResultLoadFailed;
    query_ = &FakeLibraryClient::entry;
    ready_ = true;
    return 0;
  }
  int loadCount = 0;

  struct Seen {
    int32_t kind;
    uint32_t command;
    std::string argument;
    std::string text;
  };
  static std::vector<Seen> seen;
  static int answerCode;

 private:
  static int entry(int32_t kind, Request* request) {
    seen.push_back({kind, request->command, request->argument ? request->argument : "(null)",
                    request->text ? request->text : "(null)"});
    if (answerCode != 0) return answerCode;
    request->versionAnswer = "lib 1.0";
    request->answer = request->command == CommandMediaPath ? "/media/space/clip.mxf" : "060a2b34.1.2";
    return 0;
  }
  bool loads_;
};

std::vector<FakeLibraryClient::Seen> FakeLibraryClient::seen;
int FakeLibraryClient::answerCode = 0;

class EditShare : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeLibraryClient::seen.clear();
    FakeLibraryClient::answerCode = 0;
  }
};

}  // namespace

TEST_F(EditShare, ClientResultsMapToTheProgramsCodes) {
  struct Case {
    int32_t result;
    int32_t code;
  } cases[] = {{0, 0}, {-13, 328}, {-12, 328}, {-11, 124}, {-10, 125}, {-2, 126}, {7, 126}};
  for (const Case& c : cases) EXPECT_EQ(FcpEditShare::mapResult(c.result), c.code) << c.result;
}

TEST_F(EditShare, OnlyQuickTimeAndMxfFilesAreLookedUp) {
  FakeLibraryClient client(true);
  DFile wav("Vol:Sound:take.wav", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaPath(&wav, "A1", &out), FcpEditShare::ResultNotMedia);
  EXPECT_EQ(client.loadCount, 0);
  EXPECT_TRUE(FakeLibraryClient::seen.empty());

  DFile mxf("Vol:Media:clip.MXF", PathKindHfs);
  EXPECT_EQ(client.FindMediaPath(&mxf, "V1", &out), 0);
  ASSERT_EQ(FakeLibraryClient::seen.size(), 1u);
  EXPECT_EQ(FakeLibraryClient::seen[0].kind, 32);
  EXPECT_EQ(FakeLibraryClient::seen[0].command, 2u);
  EXPECT_EQ(FakeLibraryClient::seen[0].argument, "clip.MXF");
  EXPECT_EQ(FakeLibraryClient::seen[0].text, "V1");
  EXPECT_STREQ(out.posixPath(), "/media/space/clip.mxf");
}

TEST_F(EditShare, AFileTheSpaceDoesNotKnowIsAWarning) {
  FakeLibraryClient client(true);
  FakeLibraryClient::answerCode = -2;
  DFile mov("Vol:Media:clip.mov", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaPath(&mov, "A2", &out), FcpEditShare::ResultNotFound);
  EXPECT_EQ(client.FindMediaMessage(&mov, "A2", &out), 328);
}

TEST_F(EditShare, QueriesCarryTheirArgumentsOnlyForTheirCommands) {
  FakeLibraryClient client(true);
  const char* answer = nullptr;
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandMasterMobId, "clip.mxf", &answer), 0);
  EXPECT_STREQ(answer, "060a2b34.1.2");
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandVersion, "ignored", &answer), 0);
  EXPECT_STREQ(answer, "lib 1.0");
  EXPECT_EQ(client.QueryStringMessage(FcpEditShare::CommandFileMobId, "clip.mxf", nullptr, &answer), 0);
  ASSERT_EQ(FakeLibraryClient::seen.size(), 3u);
  EXPECT_EQ(FakeLibraryClient::seen[0].argument, "clip.mxf");
  EXPECT_EQ(FakeLibraryClient::seen[1].argument, "(null)");
  EXPECT_EQ(FakeLibraryClient::seen[2].text, "");
}

TEST_F(EditShare, WithoutTheLibraryEveryQueryTriesAgainAndAnswersNotAvailable) {
  FakeLibraryClient client(false);
  DFile mxf("Vol:Media:clip.mxf", PathKindHfs);
  DFile out;
  const char* answer = "stale";
  EXPECT_EQ(client.FindMediaMessage(&mxf, "V1", &out), 125);
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandTapeMobId, "clip.mxf", &answer), 125);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(client.QueryStringMessage(FcpEditShare::CommandFileMobId, "clip.mxf", "A1", &answer), 125);
  EXPECT_EQ(client.loadCount, 3);
  EXPECT_TRUE(FakeLibraryClient::seen.empty());
}

TEST_F(EditShare, TheProgramsClientHasNoLibraryInThisBuild) {
  TestLog log;
  FcpxEditShare client("/bundle/Resources", log.file());
  EXPECT_EQ(client.GetLibraryFolder(), "/bundle/Resources");
  DFile mxf("Vol:Media:clip.mxf", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaMessage(&mxf, "V1", &out), 125);
  EXPECT_FALSE(client.isReady());
  EXPECT_EQ(log.count("** Unable to load library: "), 1);
}
