#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PartFile.h"
#include "platform/PartFileSet.h"
#include "platform/progress/ProgressInterrupt.h"
#include "tests/support/TempHome.h"

namespace {

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the whole text: 0, or the errno of the write that failed.
int writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) return errno;
    done += size_t(n);
  }
  return 0;
}

TEST(PartFile, CommitReplacesOrKeepsTheTarget) {
  struct Case {
    const char* name;
    bool existing;
    bool replace;
    int result;
    const char* content;  // the target's afterwards
  } cases[] = {
      {"new", false, false, 0, "new"},
      {"newReplacing", false, true, 0, "new"},
      {"replaced", true, true, 0, "new"},
      {"kept", true, false, EEXIST, "old"},
  };
  for (const Case& c : cases) {
    TempHome home;
    std::string target = home.file("out.aaf");
    if (c.existing) TempHome::writeFile(target, "old");
    PartFile part(target);
    ASSERT_EQ(part.open(), 0) << c.name;
    // The part lies beside the target, under the target's name.
    EXPECT_EQ(part.path().rfind(target + ".part-", 0), 0u) << part.path();
    ASSERT_EQ(writeAll(part.fd(), "new"), 0);
    const char* step = nullptr;
    EXPECT_EQ(part.commit(&step, c.replace), c.result) << c.name;
    if (c.result != 0) {
      EXPECT_STREQ(step, "rename") << c.name;
    }
    EXPECT_EQ(TempHome::readFile(target), c.content) << c.name;
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"out.aaf"}) << c.name;  // no part file left
  }
}

TEST(PartFile, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
  TempHome home;
  std::string victim = home.file("victim.txt");
  TempHome::writeFile(victim, "precious");
  std::string target = home.file("out.html");
  ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
  PartFile part(target);
  ASSERT_EQ(part.open(), 0);
  ASSERT_NE(part.stream(), nullptr);
  std::fputs("<html>", part.stream());
  EXPECT_EQ(part.commit(), 0);
  EXPECT_EQ(TempHome::readFile(victim), "precious");
  struct stat st;
  ASSERT_EQ(lstat(target.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(TempHome::readFile(target), "<html>");
}

TEST(PartFile, DiscardReserveAndTheObjectsEnd) {
  TempHome home;
  std::string target = home.file("out.aaf");
  TempHome::writeFile(target, "old");
  {
    PartFile part(target);
    ASSERT_EQ(part.open(), 0);
    writeAll(part.fd(), "half");
    EXPECT_EQ(namesIn(home.path()).size(), 2u);
  }  // not committed: removed
  EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"out.aaf"});
  // A reserved name is not made; what the writer makes under it is taken.
  PartFile reserved(target);
  ASSERT_EQ(reserved.reserve(), 0);
  EXPECT_FALSE(TempHome::exists(reserved.path()));
  TempHome::writeFile(reserved.path(), "new");
  EXPECT_EQ(reserved.commit(), 0);
  EXPECT_EQ(TempHome::readFile(target), "new");
  // A reserved name that nothing was written under commits nothing.
  PartFile empty(target);
  ASSERT_EQ(empty.reserve(), 0);
  EXPECT_EQ(empty.commit(), ENOENT);
  EXPECT_EQ(TempHome::readFile(target), "new");
  // A folder that does not exist gives no part file.
  PartFile nowhere(home.file("missing/out.aaf"));
  EXPECT_EQ(nowhere.open(), ENOENT);
  EXPECT_TRUE(nowhere.path().empty());
}

TEST(PartFile, RenameNoReplaceIsOneStep) {
  TempHome home;
  TempHome::writeFile(home.file("a"), "a");
  TempHome::writeFile(home.file("b"), "b");
  EXPECT_EQ(renameNoReplace(home.file("a"), home.file("b")), EEXIST);
  EXPECT_EQ(TempHome::readFile(home.file("b")), "b");
  EXPECT_EQ(renameNoReplace(home.file("a"), home.file("c")), 0);
  EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{"b", "c"}));
}

TEST(PartFileSet, CommitsTogetherOrNotAtAll) {
  TempHome home;
  std::string aaf = home.file("cut.aaf"), html = home.file("cut.html");
  TempHome::writeFile(html, "old page");
  {
    // Without replace, the page that exists stops the commit before the
    // composition is put in place.
    PartFileSet set;
    set.setReplace(false);
    ASSERT_NE(set.create(aaf), nullptr);
    ASSERT_NE(set.create(html), nullptr);
    writeAll(set.find(aaf)->fd(), "composition");
    writeAll(set.find(html)->fd(), "page");
    std::string failed;
    EXPECT_EQ(set.commitAll(&failed), EEXIST);
    EXPECT_EQ(failed, html);
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"cut.html"});
    EXPECT_EQ(TempHome::readFile(html), "old page");
  }
  {
    PartFileSet set;
    set.setReplace(true);
    writeAll(set.create(aaf)->fd(), "composition");
    writeAll(set.create(html)->fd(), "page");
    // A second part for one target takes the first one's place.
    writeAll(set.create(html)->fd(), "page 2");
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.commitAll(), 0);
    EXPECT_EQ(TempHome::readFile(aaf), "composition");
    EXPECT_EQ(TempHome::readFile(html), "page 2");
  }
  {
    PartFileSet set;
    writeAll(set.create(aaf)->fd(), "never");
    EXPECT_TRUE(set.discard(aaf));
    EXPECT_FALSE(set.discard(aaf));
    writeAll(set.create(html)->fd(), "never");
  }  // the set's end removes what it holds
  EXPECT_EQ(TempHome::readFile(aaf), "composition");
  EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{"cut.aaf", "cut.html"}));
}

TEST(PartFileSet, AFolderAtATargetStopsTheCommitBeforeAnythingMoves) {
  TempHome home;
  std::string aaf = home.file("cut.aaf"), html = home.file("cut.html");
  TempHome::writeFile(aaf, "old composition");
  std::filesystem::create_directories(html + "/inside");
  PartFileSet set;
  set.setReplace(true);
  writeAll(set.create(aaf)->fd(), "composition");
  writeAll(set.create(html)->fd(), "page");
  std::string failed;
  EXPECT_EQ(set.commitAll(&failed), EISDIR);
  EXPECT_EQ(failed, html);
  EXPECT_EQ(TempHome::readFile(aaf), "old composition");
  EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{"cut.aaf", "cut.html"}));
}

// Media files an export wrote and named itself go with the export: kept
// when it is committed, removed when it is discarded or its commit fails.
TEST(PartFileSet, FilesMadeUnderTheirNamesGoWithTheExport) {
  TempHome home;
  std::string old = home.file("old.mxf");
  TempHome::writeFile(old, "media of an earlier export");
  struct Case {
    const char* name;
    bool commit;
    bool folderInTheWay;
    bool kept;
  } cases[] = {
      {"committed", true, false, true},
      {"discarded", false, false, false},
      {"commitFailed", true, true, false},
  };
  for (const Case& c : cases) {
    std::string a = home.file(std::string(c.name) + ".A01.wav"), v = home.file(std::string(c.name) + ".V01.mxf");
    std::string aaf = home.file(std::string(c.name) + ".aaf");
    if (c.folderInTheWay) std::filesystem::create_directories(aaf);
    {
      PartFileSet set;
      writeAll(set.create(aaf)->fd(), "composition");
      TempHome::writeFile(a + ".tmp", "sound");
      set.adopt(a + ".tmp");
      // Named again (an OMF conversion): the new name takes the old one's place.
      std::filesystem::rename(a + ".tmp", a);
      set.adopt(a, a + ".tmp");
      TempHome::writeFile(v, "picture");
      set.adopt(v);
      EXPECT_EQ(set.made(), 2u) << c.name;
      if (c.commit) {
        EXPECT_EQ(set.commitAll() == 0, c.kept) << c.name;
      } else {
        set.discardAll();
      }
      EXPECT_EQ(set.made(), 0u) << c.name;
    }
    EXPECT_EQ(TempHome::exists(a), c.kept) << c.name;
    EXPECT_EQ(TempHome::exists(v), c.kept) << c.name;
    EXPECT_FALSE(TempHome::exists(a + ".tmp")) << c.name;
    EXPECT_EQ(TempHome::readFile(old), "media of an earlier export");
  }
  // The set's end without a commit takes them away too.
  std::string left = home.file("left.wav");
  {
    PartFileSet set;
    TempHome::writeFile(left, "sound");
    set.adopt(left);
  }
  EXPECT_FALSE(TempHome::exists(left));
}

// The signals a user or the system sends: the first asks the export to
// stop; the second ends the process at once, and the part files with it.
TEST(PartFileSignals, ASecondSignalRemovesEveryPartFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempHome home;
    std::string folder = home.path();
    EXPECT_EXIT(
        {
          installInterruptHandler();
          PartFile made(folder + "/out.aaf");
          PartFile reserved(folder + "/out.aaf.part-x");
          if (made.open() != 0 || reserved.reserve() != 0) std::exit(3);
          TempHome::writeFile(reserved.path(), "written by the library");
          // Media written in place and media named already, of the export
          // not yet committed.
          TempHome::writeFile(folder + "/clip_A01TEMP.wav", "half the sound");
          WatchedFile writing(folder + "/clip_A01TEMP.wav");
          PartFileSet outputs;
          TempHome::writeFile(folder + "/clip.V01.abcdef.mxf", "picture");
          outputs.adopt(folder + "/clip.V01.abcdef.mxf");
          raise(sig);
          if (!interruptRequested()) std::exit(4);
          raise(sig);
          std::exit(5);
        },
        ::testing::ExitedWithCode(130), "stopped");
    EXPECT_TRUE(namesIn(folder).empty()) << sig;
  }
}

TEST(PartFileSignals, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
  TempHome home;
  std::string folder = home.path();
  EXPECT_EXIT(
      {
        installInterruptHandler();
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        int rc = 0;
        {
          PartFile part(folder + "/big.aaf");
          if (part.open() != 0) std::exit(3);
          std::string block(8192, 'x');
          rc = writeAll(part.fd(), block) == EFBIG ? 1 : 0;
          // (the part goes with its object)
        }
        std::exit(rc == 1 ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_TRUE(namesIn(folder).empty());
}

}  // namespace
