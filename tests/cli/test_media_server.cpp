#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/MxfExportSupport.h"
#include "tests/support/EditShareLibraries.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kRoot = std::string(VANTREL_FIXTURES) + "/../..";
const std::string kExample = kRoot + "/examples/two-clips.xml";
const std::string kMarker = "Marker-Pw-5c1e0b";

// A whole export with the media on a media server: the program's resources
// in a folder of the test's (VANTREL_RESOURCES) with or without the table
// query library, the example's media made beside it, a plain diagnostic
// log; vantrel runs on a pseudo-terminal whose user answers the access
// dialog with a marker password.
class MediaServerExport : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.writePlainLogSettings();
    resources_ = home_.file("Resources");
    mkdir(resources_.c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(VANTREL_RESOURCE_DIR)) {
      std::filesystem::create_symlink(entry.path(), resources_ + "/" + entry.path().filename().string());
    }
    work_ = home_.file("work");
    mkdir(work_.c_str(), 0755);
    media_ = home_.file("media");
    int status = std::system((kRoot + "/examples/make-media '" + media_ + "' >/dev/null 2>&1").c_str());
    ASSERT_EQ(status, 0) << "examples/make-media";
  }

  std::vector<std::string> args() const {
    return {"export",         kExample, "-o", "cut.aaf", "--media-root", media_, "--media-server", "on",
            "--media-server-host", "media.example", "--media-server-user", "editor"};
  }
  std::vector<std::string> env() const {
    return {"VANTREL_HOME=" + home_.path(), "VANTREL_RESOURCES=" + resources_};
  }
  std::string log() const { return TempHome::readFile(home_.file("state/Tarnwick/Logs/Vantrel FCP.log")); }

  // Answers the access dialog: Enter for the host and user the flags gave,
  // then the password.
  void answer(PseudoTerminal& pty, const std::string& password) {
    ASSERT_TRUE(pty.waitFor("Media server host [media.example]: ")) << pty.output();
    pty.type("\n");
    ASSERT_TRUE(pty.waitFor("Media server user [editor]: ")) << pty.output();
    pty.type("\n");
    ASSERT_TRUE(pty.waitFor("Media server password: ")) << pty.output();
    // The arguments of the running program hold no password.
    std::string cmdline = TempHome::readFile("/proc/" + std::to_string(pty.pid()) + "/cmdline");
    EXPECT_NE(cmdline.find("export"), std::string::npos);
    EXPECT_EQ(cmdline.find(kMarker), std::string::npos);
    pty.type(password + "\n");
  }

  // The files below the home (logs, event log, preferences, settings, the
  // output) that hold the text.
  std::vector<std::string> filesHolding(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      if (TempHome::readFile(entry.path().string()).find(text) != std::string::npos) {
        found.push_back(entry.path().string());
      }
    }
    return found;
  }

  TempHome home_;
  std::string resources_;
  std::string work_;
  std::string media_;
};

TEST_F(MediaServerExport, TheQueriesAreAnsweredAndAFileTheSpaceLacksIsAWarning) {
  editshare::install(editshare::tableLibrary(), resources_);
  PseudoTerminal pty;
  ASSERT_TRUE(pty.startProgram(work_, VANTREL_CLI, args(), env()));
  answer(pty, kMarker);
  EXPECT_EQ(pty.finish(), 0) << pty.output();
  std::string text = log();
  EXPECT_NE(text.find("++ EditShare opened (0) TableQuery 1.0\n   server [media.example] user [editor]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("++ ES mmob 0 'mob3:harbour_V1.mxf'"), std::string::npos) << text;
  EXPECT_NE(text.find("++ ES file smob 0 'mob4:harbour_A1.mxf:A1'"), std::string::npos) << text;
  EXPECT_NE(text.find("** ES find media failure '" + media_ + "/quay.mov' (V1) 328"), std::string::npos) << text;
  EXPECT_NE(text.find(">> done. 0 0x"), std::string::npos) << text;
  EXPECT_NE(pty.output().find("The media server reported a problem"), std::string::npos) << pty.output();
  EXPECT_TRUE(TempHome::exists(work_ + "/cut.aaf"));
  EXPECT_TRUE(TempHome::exists(work_ + "/cut.html"));
  // The password went to the library, and nowhere else.
  EXPECT_EQ(pty.output().find(kMarker), std::string::npos);
  EXPECT_EQ(filesHolding(kMarker), std::vector<std::string>{});
  EXPECT_FALSE(filesHolding("media.example").empty()) << "the scan reads what the run wrote";

  // The options kept the server on; the memory store kept no password: the
  // next export, without any media-server flag, asks again before it runs.
  PseudoTerminal again;
  ASSERT_TRUE(again.startProgram(work_, VANTREL_CLI, {"export", kExample, "-o", "cut.aaf", "--overwrite",
                                                      "--media-root", media_},
                                 env()));
  answer(again, kMarker);
  EXPECT_EQ(again.finish(), 0) << again.output();
  EXPECT_NE(log().find("++ EditShare opened (0) TableQuery 1.0\n"), std::string::npos) << log();
  EXPECT_EQ(filesHolding(kMarker), std::vector<std::string>{});
}

// The media space holds MXF files of the clip (made here by an export of
// their own, so that their identities are none of the composition's): the
// export re-links the composition to them, so that the clip's master, file
// and tape mobs take the files' identities and every reference resolves.
TEST_F(MediaServerExport, TheCompositionTakesTheIdentitiesOfTheFilesInTheSpace) {
  using namespace mxftest;
  std::string space = home_.file("space");
  mkdir(space.c_str(), 0755);
  {
    TempHome maker;
    Exported e = exportDvClip(maker, "made");
    ASSERT_EQ(e.status, 0) << e.log;
    ASSERT_TRUE(e.files.count("V01") && e.files.count("A01")) << e.log;
    std::filesystem::copy_file(e.files["V01"], space + "/harbour_V1.mxf");
    std::filesystem::copy_file(e.files["A01"], space + "/harbour_A1.mxf");
  }
  std::string picture = mxfCheck(space + "/harbour_V1.mxf");
  std::string sound = mxfCheck(space + "/harbour_A1.mxf");
  std::string master = packageField(picture, "material", "mobid");
  std::string pictureMob = packageField(picture, "file", "mobid");
  std::string soundMob = packageField(sound, "file", "mobid");
  std::string tape = packageField(picture, "source", "mobid");
  ASSERT_FALSE(master.empty() || pictureMob.empty() || soundMob.empty() || tape.empty()) << picture << sound;
  EXPECT_EQ(packageField(sound, "material", "mobid"), master);

  editshare::install(editshare::tableLibrary(), resources_);
  std::vector<std::string> e = env();
  e.push_back("VANTREL_TEST_MEDIA_SPACE=" + space);
  PseudoTerminal pty;
  ASSERT_TRUE(pty.startProgram(work_, VANTREL_CLI, args(), e));
  answer(pty, kMarker);
  EXPECT_EQ(pty.finish(), 0) << pty.output();
  std::string text = log();
  EXPECT_NE(text.find("   syncing fileInfo 'harbour.mov'\n"), std::string::npos) << text;
  // Each file was opened for the sync: "   opening file '...:harbour_V1.mxf' 0".
  std::vector<std::string> opened = linesStarting(text, "   opening file '");
  for (const std::string file : {"harbour_V1.mxf' 0", "harbour_A1.mxf' 0"}) {
    auto endsWithFile = [&](const std::string& line) {
      return line.size() > file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
    };
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), endsWithFile)) << file << "\n" << text;
  }
  EXPECT_EQ(text.find("** mxf"), std::string::npos) << text;

  // The clip's mobs in the composition carry the files' identities; the
  // master takes the files' master's name.
  std::string output = work_ + "/cut.aaf";
  std::string dump = aaftest::dump(output);
  std::string composed = mobWithId(dump, master);
  EXPECT_NE(composed.find("MasterMob"), std::string::npos) << dump.substr(0, 4000);
  EXPECT_NE(composed.find("Name: \"Clip\""), std::string::npos) << composed;
  EXPECT_NE(mobWithId(dump, pictureMob).find("SourceMob"), std::string::npos) << dump.substr(0, 4000);
  EXPECT_NE(mobWithId(dump, soundMob).find("SourceMob"), std::string::npos) << dump.substr(0, 4000);
  EXPECT_EQ(aaftest::count(dump, "MobID: " + tape), 1) << dump.substr(0, 4000);
  std::string chains = aaftest::run(aaftest::tool("aafcheck.py") + " chains --no-locator " + quote(output) + " 2>&1");
  EXPECT_EQ(chains.find("error"), std::string::npos) << chains;
  EXPECT_NE(chains.find(" unresolved=0"), std::string::npos) << chains;
  EXPECT_EQ(filesHolding(kMarker), std::vector<std::string>{});
}

TEST_F(MediaServerExport, WithoutTheLibraryInTheResourcesNoOtherCopyIsLoaded) {
  // Copies in the current folder and on the loader's search path.
  editshare::install(editshare::tableLibrary(), work_);
  std::string libs = home_.file("lib");
  mkdir(libs.c_str(), 0755);
  editshare::install(editshare::tableLibrary(), libs);
  std::vector<std::string> e = env();
  e.push_back("LD_LIBRARY_PATH=" + libs);
  PseudoTerminal pty;
  ASSERT_TRUE(pty.startProgram(work_, VANTREL_CLI, args(), e));
  answer(pty, kMarker);
  EXPECT_EQ(pty.finish(), 1) << pty.output();
  std::string path = resources_ + "/" + VANTREL_EDITSHARE_LIBRARY;
  EXPECT_NE(pty.output().find("the media server's query library could not be loaded from '" + path + "'"),
            std::string::npos)
      << pty.output();
  EXPECT_NE(pty.output().find("(125)"), std::string::npos) << pty.output();
  std::string text = log();
  EXPECT_NE(text.find("** Unable to load library: " + path + ": "), std::string::npos) << text;
  EXPECT_EQ(text.find("opened"), std::string::npos) << text;
  EXPECT_FALSE(TempHome::exists(work_ + "/cut.aaf"));
  EXPECT_FALSE(TempHome::exists(work_ + "/cut.html"));
  EXPECT_EQ(filesHolding(kMarker), std::vector<std::string>{});
}

TEST_F(MediaServerExport, ACancelledDialogEndsInTheRefusedSetUpAndNamesThePrompt) {
  editshare::install(editshare::tableLibrary(), resources_);
  std::string message = "the media server 'media.example' refused the connection for user 'editor'";
  {
    // The input ends at the first question.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.startProgram(work_, VANTREL_CLI, args(), env()));
    ASSERT_TRUE(pty.waitFor("Media server host [media.example]: ")) << pty.output();
    pty.endInput();
    EXPECT_EQ(pty.finish(), 1) << pty.output();
    EXPECT_NE(pty.output().find(message), std::string::npos) << pty.output();
    EXPECT_NE(pty.output().find("--media-server-password-prompt"), std::string::npos) << pty.output();
    EXPECT_NE(log().find("** ES setup failed 7 [media.example] [editor]"), std::string::npos) << log();
    EXPECT_FALSE(TempHome::exists(work_ + "/cut.aaf"));
  }
  {
    // No terminal at all: the dialog counts as cancelled.
    std::string out = home_.file("out.txt");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setsid();  // no controlling terminal
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(o, 1);
      dup2(o, 2);
      if (chdir(work_.c_str()) != 0) _exit(126);
      for (const std::string& v : env()) putenv(const_cast<char*>((new std::string(v))->c_str()));
      std::vector<std::string> a = args();
      std::vector<char*> argv{const_cast<char*>(VANTREL_CLI)};
      for (std::string& s : a) argv.push_back(&s[0]);
      argv.push_back(nullptr);
      execv(VANTREL_CLI, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    std::string said = TempHome::readFile(out);
    EXPECT_NE(said.find(message), std::string::npos) << said;
    EXPECT_NE(log().find("** EditShare access: no terminal to ask on; cancelled\n"), std::string::npos) << log();
  }
}

}  // namespace
