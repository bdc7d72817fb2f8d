/*
 * Tests the client that asks an external query library for media paths and ids, mostly with a fake
 * library. FindMediaPath, Query and QueryWithString call Load while the client is not ready, then
 * pass a request record to the entry point; the Message variants also turn the result into a
 * program code. The fake overrides Load to install a static function that records each request and
 * answers by command. Its records and chosen answers are static, so they are shared by all fake
 * clients and reset before each test. The last test runs FcpxEditShare itself with an empty
 * resources folder.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "model/FcpEditShare.h"
#include "model/FcpExportContext.h"
#include "share/DFile.h"
#include "tests/support/TestLog.h"

namespace {

// A client whose library is one of the test's: the query entry point
// answers from a table and keeps every request it gets. A load that fails
// may still leave the entry point it found (a set-up that was refused).
class FakeLibraryClient : public FcpEditShare {
 public:
  // With false the load fails and leaves no entry point, since leavesEntry_ keeps its default.
  explicit FakeLibraryClient(bool loads) : FcpEditShare(nullptr), loadResult_(loads ? 0 : ResultLoadFailed) {}
  FakeLibraryClient(int32_t loadResult, bool leavesEntryPoint)
      : FcpEditShare(nullptr), loadResult_(loadResult), leavesEntry_(leavesEntryPoint) {}
  // The Load below does not read this folder, so the tests touch no disk.
  std::string GetLibraryFolder() override { return "/nowhere"; }
  // Has three outcomes: result 0 sets the entry point and ready_, a failure with leavesEntry_ sets
  // the entry point only, and any other failure sets neither. The middle one matters because a
  // query without a text needs just the entry point, while one with a text needs a load that
  // succeeded.
  int32_t Load() override {
    ++loadCount;
    if (loadResult_ == 0 || leavesEntry_) query_ = &FakeLibraryClient::entry;
    if (loadResult_ != 0) return loadResult_;
    ready_ = true;
    return 0;
  }
  int loadCount = 0;

  // One request as it arrived. The texts are copied because the caller's pointers need not outlive
  // the call, and a null pointer becomes "(null)" to keep it apart from an empty text.
  struct Seen {
    int32_t kind;
    uint32_t command;
    std::string argument;
    std::string text;
    uint32_t size;
    uint32_t version;
    uint32_t reserved1;
    uint32_t reserved2;
    bool versionAnswerEmpty;
    bool answerEmpty;
  };
  static std::vector<Seen> seen;
  static int answerCode;
  static bool nullAnswer;

 private:
  // Static, so that its address fits query_ as a plain function; without an object it can reach
  // only the static members.
  static int entry(int32_t kind, Request* request) {
    // Recorded before an answer is written, so the last two fields tell whether the client sent
    // both answer pointers as null.
    seen.push_back({kind, request->command, request->argument ? request->argument : "(null)",
                    request->text ? request->text : "(null)", request->size, request->version, request->reserved1,
                    request->reserved2, request->versionAnswer == nullptr, request->answer == nullptr});
    if (answerCode != 0) return answerCode;
    // Both answers are filled whatever the command, so a test sees which one the client picks:
    // this one for CommandVersion, the other for the rest.
    request->versionAnswer = "lib 1.0";
    if (nullAnswer) request->answer = nullptr;
    else request->answer = request->command == CommandMediaPath ? "/media/space/clip.mxf" : "060a2b34.1.2";
    return 0;
  }
  int32_t loadResult_;
  bool leavesEntry_ = false;
};

std::vector<FakeLibraryClient::Seen> FakeLibraryClient::seen;
int FakeLibraryClient::answerCode = 0;
bool FakeLibraryClient::nullAnswer = false;

class EditShare : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeLibraryClient::seen.clear();
    FakeLibraryClient::answerCode = 0;
    FakeLibraryClient::nullAnswer = false;
  }
};

}  // namespace

TEST_F(EditShare, ClientResultsMapToTheProgramsCodes) {
  // Not media (-13) and not found (-12) share 328, a refused set-up is 124 and a failed load 125.
  // Results without a code of their own, such as -2 and 7, become 126.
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
  // The file type is checked before the library is loaded, so a .wav costs neither a load nor a
  // request.
  EXPECT_EQ(client.FindMediaPath(&wav, "A1", &out), FcpEditShare::ResultNotMedia);
  EXPECT_EQ(client.loadCount, 0);
  EXPECT_TRUE(FakeLibraryClient::seen.empty());

  DFile mxf("Vol:Media:clip.MXF", PathKindHfs);
  // The extension counts in upper case too. Only the last part of the HFS path is sent, with the
  // label as the text.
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
  // The library's -2 becomes ResultNotFound here, which maps to 328. Passed on unchanged, -2 would
  // map to 126.
  EXPECT_EQ(client.FindMediaPath(&mov, "A2", &out), FcpEditShare::ResultNotFound);
  EXPECT_EQ(client.FindMediaMessage(&mov, "A2", &out), 328);
}

TEST_F(EditShare, QueriesCarryTheirArgumentsOnlyForTheirCommands) {
  FakeLibraryClient client(true);
  const char* answer = nullptr;
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandMasterMobId, "clip.mxf", &answer), 0);
  EXPECT_STREQ(answer, "060a2b34.1.2");
  // The version command drops the argument it is given, so the library sees null.
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandVersion, "ignored", &answer), 0);
  EXPECT_STREQ(answer, "lib 1.0");
  // A null text goes out as an empty one, not as a null pointer.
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
  // Starts non-null to show that a failed query clears the answer instead of leaving an old one.
  const char* answer = "stale";
  EXPECT_EQ(client.FindMediaMessage(&mxf, "V1", &out), 125);
  EXPECT_EQ(client.QueryMessage(FcpEditShare::CommandTapeMobId, "clip.mxf", &answer), 125);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(client.QueryStringMessage(FcpEditShare::CommandFileMobId, "clip.mxf", "A1", &answer), 125);
  // One load for each of the three queries: a failure is not remembered, so a library that turns
  // up later can still be used.
  EXPECT_EQ(client.loadCount, 3);
  EXPECT_TRUE(FakeLibraryClient::seen.empty());
}

TEST_F(EditShare, EveryCommandSendsARecordOfSize56AndVersion2WithItsOwnFields) {
  struct Case {
    int32_t command;
    bool withText;  // sent through QueryWithString
    const char* argument;
    const char* text;
    const char* answer;
  } cases[] = {
      {FcpEditShare::CommandVersion, false, "(null)", "(null)", "lib 1.0"},
      {FcpEditShare::CommandMediaPath, true, "clip.mxf", "A2", "/media/space/clip.mxf"},
      {FcpEditShare::CommandMediaPath, false, "clip.mxf", "(null)", "/media/space/clip.mxf"},
      {FcpEditShare::CommandMasterMobId, false, "clip.mxf", "(null)", "060a2b34.1.2"},
      {FcpEditShare::CommandFileMobId, true, "clip.mxf", "A2", "060a2b34.1.2"},
      {FcpEditShare::CommandTapeMobId, false, "clip.mxf", "(null)", "060a2b34.1.2"},
  };
  FakeLibraryClient client(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Emptied for each case, so that seen[0] is this case's request.
    FakeLibraryClient::seen.clear();
    const char* answer = nullptr;
    // Only QueryWithString has a text to send; after a plain Query the library must see null
    // there.
    int32_t result = c.withText ? client.QueryWithString(c.command, "clip.mxf", "A2", &answer)
                                : client.Query(c.command, "clip.mxf", &answer);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(answer, c.answer);
    ASSERT_EQ(FakeLibraryClient::seen.size(), 1u);
    const FakeLibraryClient::Seen& r = FakeLibraryClient::seen[0];
    EXPECT_EQ(r.kind, 32);
    EXPECT_EQ(r.size, 56u);
    EXPECT_EQ(r.version, 2u);
    EXPECT_EQ(r.command, static_cast<uint32_t>(c.command));
    EXPECT_EQ(r.argument, c.argument);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.reserved1, 0u);
    EXPECT_EQ(r.reserved2, 0u);
    EXPECT_TRUE(r.versionAnswerEmpty);
    EXPECT_TRUE(r.answerEmpty);
  }
  // The layout libraries are built against: the original order of the
  // fields, the texts pointer-sized.
  EXPECT_EQ(sizeof(EditShareRequest), 56u);
  // With 8-byte pointers the four texts lie at 16, 24, 32 and 40 and reserved2 at 48, within the
  // 56 bytes the client reports as the size. A moved field would make a library already built read
  // the wrong bytes.
  EXPECT_EQ(offsetof(EditShareRequest, command), 8u);
  EXPECT_EQ(offsetof(EditShareRequest, versionAnswer), 16u);
  EXPECT_EQ(offsetof(EditShareRequest, argument), 24u);
  EXPECT_EQ(offsetof(EditShareRequest, text), 32u);
  EXPECT_EQ(offsetof(EditShareRequest, answer), 40u);
  EXPECT_EQ(offsetof(EditShareRequest, reserved2), 48u);
}

TEST_F(EditShare, AQueryWithATextAnswersTheLoadsResultWhenNotReady) {
  // The set-up was refused but the entry point was found: a query without
  // a text is still sent; one with a text answers the load's result.
  FakeLibraryClient refused(FcpEditShare::ResultSetupFailed, true);
  const char* answer = nullptr;
  EXPECT_EQ(refused.QueryWithString(FcpEditShare::CommandFileMobId, "clip.mxf", "V1", &answer), -11);
  EXPECT_TRUE(FakeLibraryClient::seen.empty());
  EXPECT_EQ(refused.Query(FcpEditShare::CommandTapeMobId, "clip.mxf", &answer), 0);
  EXPECT_STREQ(answer, "060a2b34.1.2");
  FakeLibraryClient::answerCode = 9;
  // The library now answers 9. The query without a text reaches it and gets 126; the next, with a
  // text, stops at the refused set-up and gets 124. That leaves two requests seen in all.
  EXPECT_EQ(refused.QueryMessage(FcpEditShare::CommandTapeMobId, "clip.mxf", &answer), 126);
  EXPECT_EQ(refused.QueryStringMessage(FcpEditShare::CommandFileMobId, "clip.mxf", "V1", &answer), 124);
  EXPECT_EQ(FakeLibraryClient::seen.size(), 2u);
  EXPECT_EQ(refused.loadCount, 4);  // every query loads again
  EXPECT_FALSE(refused.isReady());
  // Nothing found: -10 both ways.
  FakeLibraryClient missing(FcpEditShare::ResultLoadFailed, false);
  // Without an entry point there is nothing to call, so even a query without a text returns the
  // load's result.
  EXPECT_EQ(missing.Query(FcpEditShare::CommandTapeMobId, "clip.mxf", &answer), -10);
  EXPECT_EQ(missing.QueryWithString(FcpEditShare::CommandFileMobId, "clip.mxf", "V1", &answer), -10);
}

TEST_F(EditShare, AFoundFileWithoutAPathIsTheEmptyPath) {
  FakeLibraryClient client(true);
  FakeLibraryClient::nullAnswer = true;
  DFile mxf("Vol:Media:clip.mxf", PathKindHfs);
  // Holds an old path, to show that a find without a path overwrites it and does not just skip it.
  DFile out("/stale/path.mxf", PathKindPosix);
  EXPECT_EQ(client.FindMediaPath(&mxf, "V1", &out), 0);
  EXPECT_STREQ(out.posixPath(), "");
  const char* answer = "stale";
  EXPECT_EQ(client.QueryWithString(FcpEditShare::CommandFileMobId, "clip.mxf", "V1", &answer), 0);
  EXPECT_EQ(answer, nullptr);
}

TEST_F(EditShare, WithoutAResourcesFolderNothingIsLoaded) {
  TestLog log;
  FcpxEditShare client("", log.file());
  EXPECT_EQ(client.GetLibraryFolder(), "");
  DFile mxf("Vol:Media:clip.mxf", PathKindHfs);
  DFile out;
  EXPECT_EQ(client.FindMediaMessage(&mxf, "V1", &out), 125);
  // Asked twice on purpose: each call tries the load again and writes its own log line, hence the
  // count of 2.
  EXPECT_EQ(client.FindMediaMessage(&mxf, "V1", &out), 125);
  EXPECT_FALSE(client.isReady());
  EXPECT_EQ(log.count("** Unable to load library: there is no resources folder"), 2);
  // Not the bare library name, which the system loader would look for on its own search paths.
  EXPECT_EQ(FcpEditShare::libraryPath(""), "");
}
