/*
 * Checks how system failures become classic Mac error numbers, and how a document or address is
 * handed to an external opener program. FakeOpener takes the opener's place and records the
 * arguments it was given, so the tests can compare them exactly with the target. The failure cases
 * cover an empty target, an opener that fails and a PATH on which no opener can be found.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/DocumentOpener.h"
#include "platform/MacErrors.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/TempHome.h"

namespace {

// Several errno values share one result, for instance EBUSY, ETXTBSY and ENOTEMPTY all give -47,
// so the mapping can't be reversed.
TEST(MacErrors, ErrnoMapping) {
  struct Case {
    int err;
    int mac;
  } cases[] = {
      {0, 0},           {ENOENT, -43},     {ENOTDIR, -43}, {EBUSY, -47},  {ETXTBSY, -47},
      {ENOTEMPTY, -47}, {EEXIST, -48},     {EINVAL, -50},  {EACCES, -54}, {EPERM, -54},
      {EROFS, -44},     {ENOSPC, -34},     {EIO, -36},     {ENAMETOOLONG, -37},
  };
  for (const Case& c : cases) EXPECT_EQ(macErrorFromErrno(c.err), c.mac) << c.err;
}

TEST(DocumentOpener, PassesTheTargetAsOneArgumentWithoutAShell) {
  TempHome home;
  FakeOpener fake(home);
  const std::string marker = home.file("injected");
  // Shell syntax in a name must reach the opener unchanged and run nothing.
  const std::string target = home.file("a b; touch " + marker + " $(touch " + marker + ").html");
  EXPECT_EQ(platformOpenDocument(target), 0);
  EXPECT_EQ(fake.args(), target + "\n");
  // The marker would exist if a shell had run either of the two touch commands in the name.
  EXPECT_FALSE(TempHome::exists(marker));

  // A target that starts with a dash would be read as an option by the opener. The "./" in front
  // keeps it a file name, while the address below passes unchanged.
  EXPECT_EQ(platformOpenDocument("-h"), 0);
  EXPECT_EQ(fake.args(), "./-h\n");
  EXPECT_EQ(platformOpenDocument("https://example.org/a?b=1&c=2"), 0);
  EXPECT_EQ(fake.args(), "https://example.org/a?b=1&c=2\n");
}

TEST(DocumentOpener, Failures) {
  TempHome home;
  EXPECT_EQ(platformOpenDocument(""), -50);
  {
    FakeOpener failing(home, 3);
    EXPECT_EQ(platformOpenDocument("/x"), -36);
  }
  // The value is copied into a string because the pointer from getenv may no longer be valid once
  // setenv has replaced the variable.
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", home.file("nothing-here").c_str(), 1);
  EXPECT_EQ(platformOpenDocument("/x"), -43);
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
