/*
 * Checks both destinations of a TextStream: the file at the path given to its constructor, or text
 * held in memory when no file could be opened. File output is read back only after the stream has
 * closed, by its destructor or by close(), while collected text is read from the live stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "share/TextStream.h"
#include "tests/support/TempHome.h"

namespace {

// The length is passed explicitly so that a NUL byte in the collected text, as in the "ab\0c"
// write, does not end the copy.
std::string collected(const TextStream& s) {
  return std::string(static_cast<const char*>(s.getText()), static_cast<size_t>(s.getText().getLength()));
}

}  // namespace

TEST(TextStream, WritesIndentedTextToItsFile) {
  TempHome home;
  const std::string path = home.file("out.xml");
  {
    TextStream s(path.c_str());
    ASSERT_NE(s.getFile(), nullptr);
    EXPECT_EQ(s.printf("<%s>", "a"), 3);
    EXPECT_EQ(s.printfIndented(3, "x%d", 1), 2) << "indentation is off at construction";
    s.setIndentEnabled(true);
    // Two blanks go out per level and the result counts them: level 3 gives 6 blanks plus the 2
    // characters of "|b".
    EXPECT_EQ(s.printfIndented(3, "|%s", "b"), 6 + 2);
    EXPECT_EQ(s.printfIndented(0, "|"), 1);
    EXPECT_EQ(s.printfIndented(-2, "|"), 1);
    EXPECT_EQ(s.printfIndented(40, "|"), 80 + 1) << "more blanks than one chunk";
    EXPECT_EQ(s.write("raw\0z", 5), 5);
    EXPECT_EQ(s.write("nothing", 0), 0);
    // the destructor closes the file
  }
  const std::string expected = "<a>x1      |b||" + std::string(80, ' ') + "|" + std::string("raw\0z", 5);
  EXPECT_EQ(TempHome::readFile(path), expected);

  // Opening truncates.
  {
    TextStream s(path.c_str());
    s.printf("new");
    EXPECT_EQ(s.close(), 0);
    EXPECT_EQ(s.getFile(), nullptr);
    EXPECT_EQ(s.close(), -1) << "closing twice";
    EXPECT_EQ(collected(s), "") << "nothing collected while the file was open";
  }
  EXPECT_EQ(TempHome::readFile(path), "new");
}

TEST(TextStream, CollectsTextWhenItsFileCannotBeOpened) {
  TempHome home;
  const std::string path = home.file("missing-folder/out.xml");
  // The parent folder does not exist, so the open fails and the output is collected instead.
  TextStream s(path.c_str());
  EXPECT_EQ(s.getFile(), nullptr);
  s.setIndentEnabled(true);
  EXPECT_EQ(s.printf("<%s>", "root"), 6);
  EXPECT_EQ(s.printfIndented(2, "%d", 42), 4 + 2);
  EXPECT_EQ(s.write("ab\0c", 4), 4);
  // A long line is collected whole.
  const std::string longText(5000, 'q');
  EXPECT_EQ(s.printf("%s!", longText.c_str()), 5001);
  EXPECT_EQ(collected(s), "<root>    42" + std::string("ab\0c", 4) + longText + "!");
  EXPECT_EQ(s.close(), -1);
  EXPECT_FALSE(TempHome::exists(path));

  TextStream none(nullptr);
  EXPECT_EQ(none.getFile(), nullptr);
  EXPECT_EQ(none.printf("x"), 1);
  EXPECT_EQ(collected(none), "x");
}

TEST(TextStream, KeepsItsOwnCopyOfThePath) {
  TempHome home;
  std::string path = home.file("a.txt");
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
  TextStream s(buffer);
  // A stream that had stored only the caller's pointer would now report a path of z's.
  std::memset(buffer, 'z', sizeof buffer - 1);
  EXPECT_STREQ(s.getPath(), path.c_str());
}
