/*
 * Checks DFile, an object that pairs a path string with its kind, and the functions that hand
 * documents to the desktop's opener. The path tests are mostly tables: a row builds a DFile, one
 * call is made, and the result is compared with an exact string, with the row's path printed on
 * failure. Tests that touch the disk create a TempHome first and build their paths from it.
 * Settings and environment variables are shared by the whole process, so tests that depend on them
 * set or reset them. In the expected results 0 is success, -43 a missing file or folder, -47 a
 * folder that is not empty, -48 a name already taken and -50 an unusable argument.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "platform/FinderInfo.h"
#include "share/DFile.h"
#include "share/Settings.h"
#include "share/TList.h"
#include "share/TListRefDeleteOnScopeExit.h"
#include "tests/support/TempHome.h"

namespace {

TEST(DFile, ConversionsBetweenTheSixKinds) {
  // The expected strings contain "Macintosh HD", which is a setting that another test changes, so
  // the defaults must be in force before the first conversion.
  resetSettingsToDefaults();
  // Rows below /Volumes take the next component as the volume name, so "/Volumes/Media/a.wav"
  // becomes "Media:a.wav", while "/Users/x/a.mov" gets the boot volume's name in front. An "e"
  // followed by the combining accent CC 81 comes out as the single character C3 A9, which a URL
  // then shows as %C3%A9.
  struct Case {
    const char* path;
    int from;
    int to;
    const char* expected;
  } cases[] = {
      // POSIX to every kind.
      {"/Users/x/a.mov", PathKindPosix, PathKindHfs, "Macintosh HD:Users:x:a.mov"},
      {"/Users/x/a.mov", PathKindPosix, PathKindUrl, "file:///Users/x/a.mov"},
      {"/Users/x/dir/", PathKindPosix, PathKindUrl, "file:///Users/x/dir"},  // no trailing slash
      {"/Users/x/a b.mov", PathKindPosix, PathKindUrlNoScheme, "///Users/x/a%20b.mov"},
      {"/Users/x/a.mov", PathKindPosix, PathKindSlash, "Macintosh HD:Users/x/a.mov"},
      {"/Users/x/a.mov", PathKindPosix, PathKindBackslash, "Macintosh HD:Users\\x\\a.mov"},
      {"/Volumes/Media/a.wav", PathKindPosix, PathKindHfs, "Media:a.wav"},
      {"/Users/Cafe\xCC\x81.mov", PathKindPosix, PathKindHfs, "Macintosh HD:Users:Caf\xC3\xA9.mov"},
      {"/Users/Cafe\xCC\x81.mov", PathKindPosix, PathKindUrl, "file:///Users/Caf%C3%A9.mov"},
      // HFS to every kind.
      {"Macintosh HD:Users:x:a.mov", PathKindHfs, PathKindPosix, "/Users/x/a.mov"},
      {"Media:a::b.wav", PathKindHfs, PathKindPosix, "/Volumes/Media/a/b.wav"},
      {"Media:a b", PathKindHfs, PathKindUrl, "file:///Volumes/Media/a%20b"},
      {"Media:a b", PathKindHfs, PathKindUrlNoScheme, "///Volumes/Media/a%20b"},
      {"Media:a:b", PathKindHfs, PathKindSlash, "Media:/a/b"},
      {"Media:a:b", PathKindHfs, PathKindBackslash, "Media:\\a\\b"},
      {"Macintosh HD:Volumes:Media:x", PathKindHfs, PathKindPosix, "/Volumes/Media/x"},
      // URLs, with and without "localhost".
      {"file:///Users/x/a%20b.mov", PathKindUrl, PathKindPosix, "/Users/x/a b.mov"},
      {"file://localhost/Volumes/M/a.wav", PathKindUrl, PathKindPosix, "/Volumes/M/a.wav"},
      {"file://localhost/Volumes/M/a.wav", PathKindUrl, PathKindHfs, "M:a.wav"},
      {"file:///Users/x/Cafe%CC%81", PathKindUrl, PathKindPosix, "/Users/x/Caf\xC3\xA9"},
      {"file://localhost/Users/x", PathKindUrl, PathKindSlash, "/Users/x"},
      {"file:///C:/x/y", PathKindUrl, PathKindBackslash, "C:\\x\\y"},
      {"file://localhost/a/b", PathKindUrl, PathKindUrlNoScheme, "//localhost/a/b"},
      {"file:///a/b\tc", PathKindUrl, PathKindHfs, "Macintosh HD:a:b_c"},  // no URL: tab becomes _
      {"file:///a/b\tc", PathKindUrl, PathKindPosix, "/a/b\tc"},           // decoded by hand
      {"//localhost/a/b", PathKindUrlNoScheme, PathKindPosix, "/a/b"},
      // Volume-first slash and backslash forms.
      {"Media:/a/b", PathKindSlash, PathKindPosix, "/Volumes/Media/a/b"},
      {"Media:\\a\\b", PathKindBackslash, PathKindHfs, "Media:a:b"},
      {"Media:/a/b", PathKindSlash, PathKindBackslash, "Media:\\a\\b"},
      {"Media:/a/b", PathKindSlash, PathKindUrl, "file:///Volumes/Media/a/b"},
      // The same kind and the empty path stay as they are.
      {"/a/b/", PathKindPosix, PathKindPosix, "/a/b/"},
      {"", PathKindPosix, PathKindHfs, ""},
  };
  for (const Case& c : cases) {
    DFile f(c.path, c.from);
    EXPECT_STREQ(f.convert(c.to, true), c.expected) << c.path << " " << c.from << "->" << c.to;
    // The kind must survive as well as the path, because the two are only meaningful together.
    EXPECT_EQ(f.getKind(), c.from);
    EXPECT_EQ(f.getPath(), c.path);  // conversions never change the stored path
  }
}

TEST(DFile, BootVolumeNameIsASetting) {
  resetSettingsToDefaults();
  // The name is set before the conversions below, which put it in front of a POSIX path and take
  // it off an HFS path.
  setSettingBootVolumeName("Boot");
  DFile f("/Users/x", PathKindPosix);
  EXPECT_STREQ(f.hfsPath(), "Boot:Users:x");
  DFile h("Boot:Users:x", PathKindHfs);
  EXPECT_STREQ(h.posixPath(), "/Users/x");
  // The object h is not touched here, yet its next conversion differs: "Boot" is no longer the
  // boot volume, so the same stored path now leads to /Volumes/Boot. Conversions therefore depend
  // on the setting at the time of the call, not at construction.
  resetSettingsToDefaults();
  EXPECT_STREQ(h.posixPath(), "/Volumes/Boot/Users/x");
}

TEST(DFile, SetNormalisesSeparators) {
  // The constructor rewrites the foreign separator to the one of the given kind, so the stored
  // path uses one separator.
  EXPECT_EQ(DFile("a\\b", PathKindSlash).getPath(), "a/b");
  EXPECT_EQ(DFile("a/b", PathKindBackslash).getPath(), "a\\b");
  // A POSIX path without a leading "/" gets one. The two rows after it are the exceptions: a path
  // that starts with "./" and the empty path are stored as given.
  EXPECT_EQ(DFile("a/b", PathKindPosix).getPath(), "/a/b");
  EXPECT_EQ(DFile("./a", PathKindPosix).getPath(), "./a");
  EXPECT_EQ(DFile("", PathKindPosix).getPath(), "");
  // A default object is an empty HFS path, not a POSIX one, which matters to code that fills it in
  // later.
  DFile d;
  EXPECT_EQ(d.getKind(), PathKindHfs);
  EXPECT_TRUE(d.isEmpty());
}

TEST(DFile, ParentAndLeaf) {
  // The field kind is how the path is stored and as is the kind the parent is returned in. A
  // parent keeps its final separator, and a separator at the end of the input is not counted as a
  // level, so "/a/b/" and "/a/b" both give "/a/". A bare name has no parent in it and gives "./",
  // for an HFS name too.
  struct Parent {
    const char* path;
    int kind;
    int as;
    const char* parent;
  } parents[] = {
      {"/a/b/", PathKindPosix, PathKindPosix, "/a/"},
      {"/a/b", PathKindPosix, PathKindPosix, "/a/"},
      {"name", PathKindHfs, PathKindHfs, "./"},
      {"Media:a:b", PathKindHfs, PathKindHfs, "Media:a:"},
      {"/a b/c", PathKindPosix, PathKindUrl, "file:///a b/"},  // URLs decoded
      {"Media:\\a\\b", PathKindBackslash, PathKindBackslash, "Media:\\a\\"},
  };
  for (const Parent& p : parents) {
    DFile f(p.path, p.kind);
    EXPECT_STREQ(f.parentPath(p.as), p.parent) << p.path;
  }
  // The extension "*" removes a known extension in either case, so "clip.MOV" gives "clip" but
  // "clip.abc" stays whole. A named extension is removed only at the very end, which is why
  // "take.wav.bak" keeps its ".wav". The name is taken from the decoded form of a URL, so
  // "x%20y.mov" gives "x y".
  struct Leaf {
    const char* path;
    int kind;
    const char* ext;
    const char* leaf;
  } leaves[] = {
      {"/x/clip.MOV", PathKindPosix, "*", "clip"},
      {"/x/clip.abc", PathKindPosix, "*", "clip.abc"},
      {"/x/take.wav", PathKindPosix, ".wav", "take"},
      {"/x/take.wav.bak", PathKindPosix, ".wav", "take.wav.bak"},
      {"/x/dir/", PathKindPosix, nullptr, "dir"},
      {"Media:a:b.aif", PathKindHfs, "*", "b"},
      {"file:///a/x%20y.mov", PathKindUrl, "*", "x y"},
      {"plain", PathKindHfs, nullptr, "plain"},
      {"a\\b.mov", PathKindHfs, "*", "b"},  // HFS name without ":": after the backslash
  };
  for (const Leaf& l : leaves) {
    DFile f(l.path, l.kind);
    EXPECT_STREQ(f.leafName(l.ext), l.leaf) << l.path;
  }
}

TEST(DFile, Extensions) {
  // A lower-case extension matches a name whose extension is all lower or all upper case, but not
  // the mixed "a.Aaf". The dot is part of the match, so the bare name "aaf" has no extension, and
  // a null extension matches nothing.
  struct Has {
    const char* path;
    const char* ext;
    bool has;
  } has[] = {{"A.AAF", ".aaf", true},  {"a.aaf", ".aaf", true}, {"a.Aaf", ".aaf", false},
             {"a.aaf", nullptr, false}, {"aaf", ".aaf", false}};
  for (const Has& h : has) {
    EXPECT_EQ(DFile(h.path, PathKindPosix).hasExtension(h.ext), h.has) << h.path;
  }
  // The list is separated by "|", and its entries match an upper-case name as a single extension
  // does.
  DFile omf("/x/y.OMF", PathKindPosix);
  EXPECT_TRUE(omf.hasExtensionIn(".aaf|.omf"));
  EXPECT_FALSE(omf.hasExtensionIn(".aaf|.xml"));

  // The field cut is the return value and after the stored path once the call is done. Unlike a
  // conversion, stripExtension changes the object itself, and when it returns false the path must
  // be exactly what it was. Blanks and tabs behind the extension do not hide it and go away with
  // it.
  struct Strip {
    const char* path;
    const char* ext;
    bool cut;
    const char* after;
  } strips[] = {
      {"ab.prproj", "*", true, "ab"},
      {"ab.PRPROJ", "*", true, "ab"},
      {"ab.longext", "*", false, "ab.longext"},
      {"x.mov", "*", false, "x.mov"},  // the "." before position 2
      {"ab.mov ", "*", true, "ab"},
      {"/a/b.c/file", "*", false, "/a/b.c/file"},  // never inside a folder's name
      {"/a/b.c/d", "*", false, "/a/b.c/d"},
      {"/a/take.wav", ".wav", true, "/a/take"},
      {"/a/b.wav/take", ".wav", false, "/a/b.wav/take"},
      {"/a/take.wav.bak", ".wav", false, "/a/take.wav.bak"},
      {"/a/take.wav\t", ".wav", true, "/a/take"},
  };
  for (const Strip& s : strips) {
    // Bare names as HFS names, so that no "/" is put in front of them.
    DFile f(s.path, s.path[0] == '/' ? PathKindPosix : PathKindHfs);
    // This call has to come before the getPath check below, which reads the path it leaves behind.
    EXPECT_EQ(f.stripExtension(s.ext), s.cut) << s.path;
    EXPECT_EQ(f.getPath(), s.after) << s.path;
  }
  DFile r("/a/clip.mov", PathKindPosix);
  EXPECT_TRUE(r.replaceExtension(".wav"));
  EXPECT_EQ(r.getPath(), "/a/clip.wav");
  // Adding the extension the path already ends in succeeds without doubling it. A different one is
  // appended behind the old one instead of replacing it, so the path ends in ".wav.html" below.
  EXPECT_TRUE(r.addExtension(".wav"));
  EXPECT_EQ(r.getPath(), "/a/clip.wav");
  EXPECT_TRUE(r.addExtension(".html"));
  EXPECT_EQ(r.getPath(), "/a/clip.wav.html");

  // The position is that of the dot, so "clip.MOV" gives 4, and -1 means that there is no known
  // extension at the end. Position 1 is a valid answer here, although stripExtension with "*"
  // leaves "x.mov" alone.
  struct Known {
    const char* text;
    int pos;
  } known[] = {{"clip.MOV", 4}, {"a.tiff", 1}, {"a.prproj", 1}, {"a.abc", -1},
               {"a.b", -1},     {"noext", -1}, {"x.mov.bak", -1}, {"a.verylongext", -1}};
  for (const Known& k : known) EXPECT_EQ(DFile::findKnownExtension(k.text), k.pos) << k.text;
}

TEST(DFile, Components) {
  // Joining "/a" and "/b" must give one separator, not two, and an empty part must not leave a
  // separator at the end.
  DFile a("/a", PathKindPosix);
  a.append("/b");
  EXPECT_EQ(a.getPath(), "/a/b");
  a.append("");
  EXPECT_EQ(a.getPath(), "/a/b");
  // A "/" inside a single component would split it in two on a POSIX path, so it is stored as ":"
  // there and "c/d" stays one name.
  a.appendComponent(CStr("c/d"), true);
  EXPECT_EQ(a.getPath(), "/a/b/c:d");
  // This path already ends in its separator, so append adds only the name.
  DFile h("Media:a:", PathKindHfs);
  h.append("b");
  EXPECT_EQ(h.getPath(), "Media:a:b");
  h.appendComponent(CStr("c/d"), true);  // only POSIX paths turn "/" into ":"
  EXPECT_EQ(h.getPath(), "Media:a:b:c/d");
  EXPECT_TRUE(h.contains("a:b"));
  EXPECT_FALSE(h.contains(nullptr));
}

// The folders are looked up below the temporary home, which therefore has to exist before the
// first DFile is built. The field rel is the part behind that home. Results end in "/", so a file
// name can follow directly, and the out-of-range value 42 falls back to the desktop.
TEST(DFile, SpecialFolders) {
  TempHome home;
  const std::string root = home.path() + "/";
  struct Case {
    SpecialFolder folder;
    const char* rel;
  } cases[] = {{FolderTemp, "tmp/"},
               {FolderSupportingFiles, "data/Tarnwick/Supporting Files/"},
               {FolderPreferences, "config/"},
               {FolderLogs, "state/Tarnwick/Logs/"},
               {FolderDesktop, "Desktop/"},
               {SpecialFolder(42), "Desktop/"}};
  for (const Case& c : cases) {
    DFile f(c.folder);
    EXPECT_EQ(f.getKind(), PathKindPosix);
    EXPECT_EQ(std::string(f.getPath().getString()), root + c.rel) << c.rel;
  }
  // The variable wins only while it names an existing folder. With the missing one set next, the
  // resources come from the supporting files folder instead. The value has no final "/", but the
  // result does.
  setenv("VANTREL_RESOURCES", home.path().c_str(), 1);
  EXPECT_EQ(std::string(DFile(FolderResources).getPath().getString()), root);
  setenv("VANTREL_RESOURCES", home.file("missing").c_str(), 1);
  EXPECT_EQ(std::string(DFile(FolderResources).getPath().getString()),
            root + "data/Tarnwick/Supporting Files/");
  // The variable belongs to the process and would otherwise lead later tests to a temporary folder
  // that is no longer theirs.
  unsetenv("VANTREL_RESOURCES");
  // A special folder is a POSIX path, so the kind passed here does not apply to the result.
  DFile sub(FolderLogs, "x/", "y.log", PathKindHfs);
  EXPECT_EQ(std::string(sub.getPath().getString()), root + "state/Tarnwick/Logs/x/y.log");
  EXPECT_EQ(sub.getKind(), PathKindPosix);
  // FolderOfPath is different: the folder comes from the path argument, so the result keeps that
  // path's kind and its final ":".
  DFile of(FolderOfPath, "Media:a:b.wav", PathKindHfs);
  EXPECT_EQ(of.getPath(), "Media:a:");
  EXPECT_EQ(of.getKind(), PathKindHfs);
}

// The steps build on each other: the file written first is later the obstacle that createFolder
// meets, and the folder made after it is later removed.
TEST(DFile, FileOperations) {
  TempHome home;
  DFile f(home.file("a.txt").c_str(), PathKindPosix);
  // Queries about a missing file answer with false or 0, not with a negative error code, so exists
  // has to be asked to learn that the file is missing.
  EXPECT_FALSE(f.exists());
  EXPECT_EQ(f.fileSize(), 0);
  EXPECT_EQ(f.modTime(), 0);
  EXPECT_FALSE(f.isWritable());
  FILE* s = f.open("w");
  ASSERT_NE(s, nullptr);
  // The object remembers the stream it opened, and close below forgets it again.
  EXPECT_EQ(f.getFile(), s);
  std::fputs("12345", s);
  {
    // The copy lives in its own block so that it is destroyed while the stream is still open. The
    // close after the block returns 0, which shows that the copy's end did not close the
    // original's stream. With no stream to close, the copy itself answers -1.
    DFile copy(f);  // a copy names the file but does not share the stream
    EXPECT_EQ(copy.getFile(), nullptr);
    EXPECT_EQ(copy.close(), -1);
  }
  // The five bytes may sit in the stream's buffer until it is closed, so the size is checked only
  // after this call.
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.getFile(), nullptr);
  EXPECT_TRUE(f.exists());
  EXPECT_FALSE(f.isFolder());
  EXPECT_EQ(f.fileSize(), 5);
  EXPECT_GT(f.modTime(), 0);
  EXPECT_TRUE(f.isWritable());
  chmod(home.file("a.txt").c_str(), 0444);
  // The superuser may write whatever the mode bits say, so the check would fail when the tests run
  // as root.
  if (geteuid() != 0) {
    EXPECT_FALSE(f.isWritable());  // access(2), not the mode bits
  }
  chmod(home.file("a.txt").c_str(), 0644);

  // An HFS path that goes through "Volumes" is not changed by exists.
  DFile hfs(DFile(home.file("a.txt").c_str(), PathKindPosix).hfsPath(), PathKindHfs);
  CStr before(hfs.getPath());
  EXPECT_TRUE(hfs.exists());
  EXPECT_EQ(hfs.getPath(), before.getString());

  DFile dir(home.file("sub").c_str(), PathKindPosix);
  EXPECT_EQ(dir.createFolder(), 0);
  EXPECT_EQ(dir.createFolder(), 0);  // exists: fine
  EXPECT_TRUE(dir.isFolder());
  EXPECT_EQ(f.createFolder(), -48);  // a file of that name is no folder
  // Only the last folder of a path is made: the parent "none" does not exist, so the call fails
  // and creates nothing in between.
  EXPECT_EQ(DFile(home.file("none/x").c_str(), PathKindPosix).createFolder(), -43);

  DFile inner(home.file("sub/x").c_str(), PathKindPosix);
  TempHome::writeFile(home.file("sub/x"), "x");
  EXPECT_EQ(dir.remove(), -47);  // not empty: refused, and said so
  EXPECT_TRUE(dir.exists());
  // The folder can go only after its content, so the file is removed first and the folder two
  // lines later.
  EXPECT_EQ(inner.remove(), 0);
  // A second removal is reported as not found instead of passing silently, and the empty path at
  // the end gets the same answer.
  EXPECT_EQ(inner.remove(), -43);
  EXPECT_EQ(dir.remove(), 0);
  EXPECT_FALSE(dir.exists());
  EXPECT_EQ(DFile().remove(), -43);
}

TEST(DFile, RenameNeverReplaces) {
  TempHome home;
  // Each round runs the same renames with the path stored in another kind, because the new name
  // has to be written back in that kind's own syntax. The two files are written anew at the start
  // of a round.
  for (int kind : {PathKindPosix, PathKindHfs, PathKindUrl}) {
    TempHome::writeFile(home.file("one.wav"), "one");
    TempHome::writeFile(home.file("two.wav"), "two");
    DFile f(home.file("one.wav").c_str(), PathKindPosix);
    DFile k(f.convert(kind, true), kind);
    CStr before(k.getPath());
    // The target exists, so the rename is refused, and the checks below show that both files and
    // the object's path are unchanged.
    EXPECT_EQ(k.rename("two.wav"), -48) << kind;
    EXPECT_EQ(TempHome::readFile(home.file("one.wav")), "one");
    EXPECT_EQ(TempHome::readFile(home.file("two.wav")), "two");
    EXPECT_EQ(k.getPath(), before.getString()) << "the object still names its own file";
    if (kind == PathKindHfs) {
      // A "/" of an HFS name is a ":" of the POSIX name.
      EXPECT_EQ(k.rename("a/b"), 0);
      EXPECT_TRUE(TempHome::exists(home.file("a:b")));
      // The ":" separates HFS components, so it cannot be part of a new name. For the other kinds
      // the same holds for "/".
      EXPECT_EQ(k.rename("x:y"), -50);
    } else {
      EXPECT_EQ(k.rename("a/b"), -50) << kind;
    }
    EXPECT_EQ(k.rename(""), -50);
    // In the HFS round the file is called "a:b" on disk by now, in the others still "one.wav", so
    // both old names are checked below. The blank in the new name also tests the URL kind, whose
    // path must still lead back to the plain POSIX name.
    EXPECT_EQ(k.rename("three 3.wav"), 0) << kind;
    EXPECT_FALSE(TempHome::exists(home.file("one.wav")));
    EXPECT_FALSE(TempHome::exists(home.file("a:b")));
    EXPECT_EQ(TempHome::readFile(home.file("three 3.wav")), "one");
    EXPECT_EQ(std::string(k.posixPath()), home.file("three 3.wav")) << kind;
    EXPECT_EQ(k.getKind(), kind);
    // A later delete through the object hits the renamed file, not the other.
    EXPECT_EQ(k.remove(), 0);
    EXPECT_TRUE(TempHome::exists(home.file("two.wav")));
    std::remove(home.file("two.wav").c_str());
  }
  DFile missing(home.file("none").c_str(), PathKindPosix);
  EXPECT_EQ(missing.rename("x"), -43);
}

TEST(DFile, TempNamesAndReferences) {
  TempHome home;
  DFile folder(home.path().c_str(), PathKindPosix);
  // The object starts as the folder and afterwards names the new file in it, with the X characters
  // replaced.
  ASSERT_EQ(folder.makeTempName("vtmpXXXXXX"), 0);
  std::string made = folder.getPath().getString();
  // The 5 is the length of "/vtmp", so the comparison covers the folder and the fixed part of the
  // name but not the part that varies.
  EXPECT_EQ(made.compare(0, home.path().size() + 5, home.path() + "/vtmp"), 0);
  EXPECT_TRUE(TempHome::exists(made));  // made at once: no other process can take the name
  // A fresh object is needed because the first one no longer names the folder.
  DFile again(home.path().c_str(), PathKindPosix);
  ASSERT_EQ(again.makeTempName("vtmpXXXXXX"), 0);
  EXPECT_NE(std::string(again.getPath().getString()), made);
  EXPECT_NE(DFile(home.file("none").c_str(), PathKindPosix).makeTempName("xXXXXXX"), 0);

  DFile f(home.file("new.aif").c_str(), PathKindPosix);
  FSRef ref;
  // Starts as true so that the EXPECT_FALSE further down can pass only if a call really stored
  // false.
  bool isFolder = true;
  // With FSRefExisting or no flag at all, a missing file is an error and nothing is created.
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefExisting), -43);
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, 0), -43);
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefCreate), 0);
  EXPECT_TRUE(f.exists());
  // FSRefCreate alone refuses a file that exists. Together with FSRefDeleteExisting the old file
  // makes way first, so the same call succeeds.
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefCreate), -48);
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefCreate | FSRefDeleteExisting), 0);
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefExisting), 0);
  EXPECT_EQ(std::string(ref.path.getString()), home.file("new.aif"));
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(DFile(home.path().c_str(), PathKindPosix).makeFSRef(&ref, &isFolder, FSRefExisting), 0);
  EXPECT_TRUE(isFolder);
  // Without FSRefCreate the flag only deletes, which also leaves the name free for the getFSSpec
  // checks below.
  EXPECT_EQ(f.makeFSRef(&ref, &isFolder, FSRefDeleteExisting), 0);
  EXPECT_FALSE(f.exists());
  EXPECT_EQ(DFile(home.file("no/x").c_str(), PathKindPosix).makeFSRef(&ref, nullptr, FSRefCreate), -43);

  FSSpec spec;
  EXPECT_EQ(DFile().getFSSpec(&spec, 0), -43);
  // The first call creates the file and the second finds it there. Both return 0, whereas
  // makeFSRef answers -48 in the second case.
  EXPECT_EQ(f.getFSSpec(&spec, FSRefCreate), 0);
  EXPECT_EQ(std::string(spec.path.getString()), home.file("new.aif"));
  EXPECT_EQ(f.getFSSpec(&spec, FSRefCreate), 0);  // a duplicate name is accepted
  CStr dataRef;
  uint32_t type = 0;
  EXPECT_EQ(f.makeQTDataRef(&dataRef, &type, FSRefExisting), 0);
  EXPECT_EQ(std::string(dataRef.getString()), home.file("new.aif"));
  EXPECT_EQ(type, 0x66707468u);
  DFile gone(home.file("gone.mov").c_str(), PathKindPosix);
  EXPECT_EQ(gone.makeQTDataRef(&dataRef, &type, FSRefDeleteExisting), 0);  // not found is fine here
}

TEST(DFile, FinderInfoWrittenAndReadBack) {
  TempHome home;
  TempHome::writeFile(home.file("m.wav"), "x");
  DFile f(home.file("m.wav").c_str(), PathKindPosix);
  EXPECT_FALSE(f.setTypeCreator(0, 0));
  uint8_t probe[32];
  // The probe reads from the file just written, because support for extended attributes depends on
  // the file system that holds it. Without support the test ends here as skipped, after checking
  // that the setters return false.
  if (platformReadFinderInfo(home.file("m.wav"), probe) == FinderInfoUnsupported) {
    // A file system without extended attributes: the caller is told.
    EXPECT_FALSE(f.setTypeCreator(0x57415645u, 0x52696d51u));
    EXPECT_FALSE(f.setLabel(2));
    GTEST_SKIP() << "no extended attributes here";
  }
  ASSERT_TRUE(f.setTypeCreator(0x57415645u, 0x52696d51u));  // 'WAVE', 'RimQ'
  ASSERT_TRUE(f.setLabel(5));
  // The labels 5 and 2 share no bits, so ORing them would give 7, and the 2 read back below proves
  // a replacement.
  ASSERT_TRUE(f.setLabel(2));  // replaces the label, never ORs it into the old one
  uint32_t type = 0, creator = 0;
  // Type and creator are read after two label changes, so this also shows that setting a label
  // keeps the other fields.
  EXPECT_EQ(platformGetFinderTypeCreator(home.file("m.wav"), type, creator), FinderInfoDone);
  EXPECT_EQ(type, 0x57415645u);
  EXPECT_EQ(creator, 0x52696d51u);
  EXPECT_EQ(platformGetFinderLabel(home.file("m.wav")), 2);
  EXPECT_FALSE(DFile(home.file("none").c_str(), PathKindPosix).setLabel(1));
}

// Puts a fake "xdg-open" first on PATH that appends each argument it gets,
// one per line, to a file.
class FakeOpener {
 public:
  // The script text contains out_, so that path has to be set before the body runs. The reference
  // to home is not kept, only strings made from it.
  explicit FakeOpener(const TempHome& home) : out_(home.file("opened")) {
    std::string bin = home.file("bin");
    mkdir(bin.c_str(), 0755);
    std::string script = bin + "/xdg-open";
    // The ">>" lets the record grow over several calls, and "$@" in quotes keeps an argument with
    // blanks on one line.
    TempHome::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                    out_ + "'\n");
    chmod(script.c_str(), 0755);
    const char* old = std::getenv("PATH");
    // Copied before setenv, since the pointer from getenv may no longer be valid once the variable
    // changes.
    oldPath_ = old ? old : "";
    setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", oldPath_.c_str(), 1); }
  // The script creates its file on the first call, so no file means that nothing was opened and
  // gives an empty string.
  std::string opened() const { return TempHome::exists(out_) ? TempHome::readFile(out_) : ""; }

 private:
  std::string out_;
  std::string oldPath_;
};

TEST(DFile, FinderOpensDocuments) {
  TempHome home;
  resetSettingsToDefaults();
  // Has to be in place before the first open call, or the real opener of the desktop would be
  // started.
  FakeOpener fake(home);
  TempHome::writeFile(home.file("a log.html"), "x");
  TempHome::writeFile(home.file("b.html"), "y");
  DFile a(home.file("a log.html").c_str(), PathKindPosix);
  CStr hfs(a.hfsPath());
  // This function takes an HFS path, while the opener receives the POSIX one, as the next check
  // shows. The record is read right after the call, so the test relies on the script having
  // finished by then.
  EXPECT_EQ(finderOpenFile(hfs.getString()), 0);
  EXPECT_EQ(fake.opened(), home.file("a log.html") + "\n");

  // Each document is opened in turn; a missing one opens nothing.
  FSSpec specs[2];
  // The paths of an FSSpec are POSIX paths, unlike the argument of finderOpenFile.
  specs[0].path = home.file("b.html").c_str();
  specs[1].path = home.file("a log.html").c_str();
  EXPECT_EQ(finderOpenDocuments(2, specs), 0);
  // The record still holds the line from the first call, so three lines are expected after opening
  // two documents.
  EXPECT_EQ(fake.opened(),
            home.file("a log.html") + "\n" + home.file("b.html") + "\n" + home.file("a log.html") + "\n");
  EXPECT_EQ(finderOpenDocuments(0, specs), -50);
  EXPECT_EQ(finderOpenDocuments(1, nullptr), -50);
  EXPECT_EQ(finderOpenFile(""), -50);
  DFile missing(home.file("none.html").c_str(), PathKindPosix);
  CStr missingHfs(missing.hfsPath());
  EXPECT_EQ(finderOpenFile(missingHfs.getString()), -43);
  // Besides the error code, the opener must not have been called with the missing file at all.
  EXPECT_EQ(fake.opened().find("none.html"), std::string::npos);
}

TEST(DFile, VolumeName) {
  TempHome home;
  resetSettingsToDefaults();
  TempHome::writeFile(home.file("v"), "x");
  // The file has to exist for its volume to be found: the same kind of path without a file gives
  // an empty name.
  EXPECT_STREQ(DFile(home.file("v").c_str(), PathKindPosix).volumeName(), "Macintosh HD");
  EXPECT_STREQ(DFile(home.file("none").c_str(), PathKindPosix).volumeName(), "");
}

}  // namespace
