/*
 * Checks the conversions between POSIX paths, colon-separated HFS paths and file URLs, and the
 * tidying of absolute paths. Tables pair an input with its expected result, and the failing input
 * is printed with a mismatch. The HFS conversions also take the name of the boot volume, which
 * decides what the POSIX root stands for.
 */
#include <gtest/gtest.h>

#include "platform/PathStyles.h"

namespace {

const std::string kBoot = "Macintosh HD";

TEST(PathStyles, PosixToHfsAndBack) {
  struct Case {
    const char* posix;
    const char* hfs;
  } cases[] = {
      {"/Users/x/a.mov", "Macintosh HD:Users:x:a.mov"},
      {"/", "Macintosh HD:"},
      {"/Volumes/Media/clip.wav", "Media:clip.wav"},
      {"/Volumes/Media", "Media:"},
      {"/Volumes/Media/", "Media:"},
      {"/a/dir/", "Macintosh HD:a:dir:"},
      {"/a/x:y", "Macintosh HD:a:x/y"},  // a ":" of a POSIX name is a "/" in HFS
      {"/Volumes/Disk 2/Caf\xC3\xA9", "Disk 2:Caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posixToHfsPath(c.posix, kBoot), c.hfs) << c.posix;
  }
  // A leading volume that matches the boot name becomes the root; another volume goes below
  // /Volumes.
  struct Back {
    const char* hfs;
    const char* posix;
  } back[] = {
      {"Macintosh HD:Users:x:a.mov", "/Users/x/a.mov"},
      {"macintosh hd:Users", "/Users"},  // volume names without regard to case
      {"Macintosh HD:", "/"},
      {"Macintosh HD", "Macintosh HD"},  // no ":" at all: a relative name
      {"Media:clip.wav", "/Volumes/Media/clip.wav"},
      {"Media:a::b", "/Volumes/Media/a/b"},  // the empty component collapses
      {"Macintosh HD:Volumes:Media:x", "/Volumes/Media/x"},
      {"Macintosh HD:a:x/y", "/a/x:y"},
      {"Macintosh HD:a:dir:", "/a/dir/"},
      {":rel:name", "rel/name"},
  };
  for (const Back& b : back) {
    EXPECT_EQ(hfsToPosixPath(b.hfs, kBoot), b.posix) << b.hfs;
  }
  EXPECT_EQ(posixToHfsPath("/Users/x", "Boot"), "Boot:Users:x");
  EXPECT_EQ(hfsToPosixPath("Boot:Users:x", "Boot"), "/Users/x");
  // The same text as in the table, but with another boot name, so its first part is now an
  // ordinary volume.
  EXPECT_EQ(hfsToPosixPath("Macintosh HD:Users:x", "Boot"), "/Volumes/Macintosh HD/Users/x");
}

TEST(PathStyles, AbsoluteAndNormalised) {
  EXPECT_EQ(absolutePosixPath("/a/./b/../c//d"), "/a/c/d");
  EXPECT_EQ(absolutePosixPath("/a/b/"), "/a/b/");
  EXPECT_EQ(absolutePosixPath("/.."), "/");
  // The second ".." is already at the root and has no effect, while "...", "..x" and "x.." are
  // plain names and stay.
  EXPECT_EQ(absolutePosixPath("/a/../../b/.../..x/x../."), "/b/.../..x/x..");
  // Here b is removed by the ".." after it, doubled slashes merge, and the slash at the end is
  // kept.
  EXPECT_EQ(absolutePosixPath("//a//b//..//"), "/a/");
  EXPECT_EQ(absolutePosixPath("/a/b/../../"), "/");
  EXPECT_EQ(absolutePosixPath("/"), "/");
  std::string rel = absolutePosixPath("x/y");
  ASSERT_FALSE(rel.empty());
  EXPECT_EQ(rel[0], '/');
  // The front depends on the working directory, so only the first character and the last four are
  // compared.
  EXPECT_EQ(rel.substr(rel.size() - 4), "/x/y");
}

TEST(PathStyles, FileUrls) {
  EXPECT_EQ(posixToFileUrl("/Users/x/a b.mov"), "file:///Users/x/a%20b.mov");
  EXPECT_EQ(posixToFileUrl("/a/Caf\xC3\xA9#1?%"), "file:///a/Caf%C3%A9%231%3F%25");
  struct Case {
    const char* url;
    bool ok;
    const char* posix;
  } cases[] = {
      {"file:///Users/x/a%20b.mov", true, "/Users/x/a b.mov"},
      {"file://localhost/Volumes/M/a.wav", true, "/Volumes/M/a.wav"},
      {"FILE://LocalHost/a", true, "/a"},
      {"file:/a/b", true, "/a/b"},
      {"file:///a/Caf%c3%a9", true, "/a/Caf\xC3\xA9"},
      {"file://server/share/a", false, ""},
      {"http://localhost/a", false, ""},
      {"file://localhost", false, ""},
      {"file:relative", false, ""},
      {"file:///a%00b", false, ""},
      {"file:///a\tb", false, ""},
  };
  for (const Case& c : cases) {
    // Starts out filled to show that a refused URL empties the result rather than leaving the old
    // value.
    std::string p = "stale";
    EXPECT_EQ(fileUrlToPosix(c.url, p), c.ok) << c.url;
    EXPECT_EQ(p, c.posix) << c.url;
  }
  // Round trip of a path with every kind of byte a name may hold.
  std::string odd = "/a/ !\"#$%&'()*+,-.:;<=>?@[\\]^_`{|}~\xC3\xA9\xE6\x97\xA5";
  std::string back;
  ASSERT_TRUE(fileUrlToPosix(posixToFileUrl(odd), back));
  EXPECT_EQ(back, odd);
}

TEST(PathStyles, PercentDecodeLeavesBrokenEscapes) {
  // An escape needs two hex digits: %41 becomes A, while %zz and the cut-off %4 pass through
  // unchanged.
  EXPECT_EQ(percentDecode("%41%zz%4"), "A%zz%4");
  EXPECT_EQ(percentDecode("%"), "%");
}

}  // namespace
