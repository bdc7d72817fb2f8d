#include <gtest/gtest.h>

#include <string>

#include "share/PatternMatch.h"
#include "share/TList.h"
#include "share/str/CStr.h"

namespace {

struct FindCase {
  const char* pattern;
  const char* text;
  int start;
  int end;
};

TEST(Pattern, FindTable) {
  const FindCase cases[] = {
      {"_[FHMP].[mM][oO][vV]", "clip_F.mov", 4, 10},
      {"_[FHMP].[mM][oO][vV]", "clip.mov", -1, -1},
      {"_[FHMP].[mM][oO][vV]", "clip_F1.mov", -1, -1},
      {"_[FHMP].[mM][oO][vV]", "x_PxMOV", 1, 7},
      {"a*", "xxabc\ndef", 2, 5},         // a glob: 'a.*' to the end of the line
      {"*abc", "zzabc\nabc", 0, 5},       // '.*abc': the match starts at 0
      {"[^0-9]", "12\n3a", 4, 5},         // never a line feed
      {"[a-]", "xx-", 2, 3},              // 'a' and '-'
      {"[a-]", "xxa", 2, 3},
      {"$", "ab\ncd", 2, 2},              // only before a line feed
      {"$", "abc", -1, -1},               // never at the very end
      {"c$", "abc", 2, 3},
      {"^a", "ba", -1, -1},
      {"^b", "ba", 0, 1},
      {"a^", "a^", 0, 2},                 // '^' not first: a literal
      {"$a", "x$a", 1, 3},                // '$' not last: a literal
      {".*", "", -1, -1},                 // an empty text never matches
      {"x", "", -1, -1},
      {"[abc", "abc", -1, -1},            // no closing bracket
      {"[z-a]", "-", 0, 1},               // not a range: three members
      {"[z-a]", "m", -1, -1},
      {"[a-c]", "b", 0, 1},
      {"[\\]]", "a]", 1, 2},              // an escaped bracket
      {"a\\.b", "axb a.b", 4, 7},
      {"\\t", "a\tb", 1, 2},
      {"[\\n]", "a\nb", 1, 2},
      {"[]", "abc", -1, -1},              // an empty class matches nothing
      {"a.c", "a\nc abc", 4, 7},          // '.' is not a line feed
      {"", "abc", 0, 0},                  // an empty pattern matches empty at 0
      {"b*", "abbbc", 1, 5},              // 'b.*'
  };
  for (const FindCase& c : cases) {
    int end = -2;
    EXPECT_EQ(patternFind(c.text, c.pattern, &end), c.start) << c.pattern << " in " << c.text;
    EXPECT_EQ(end, c.end) << c.pattern << " in " << c.text;
  }
}

TEST(Pattern, ClosuresOfTheCompiledForm) {
  // Closures are reached through compilePattern directly (the glob front end
  // turns every '*' into '.*').
  unsigned char compiled[PatternWorkSize];
  struct Case {
    const char* source;
    const char* text;
    int pos;
    int end;
  } cases[] = {
      {"ab*c", "abbbc", 0, 5},
      {"ab*c", "ac", 0, 2},
      {"[0-9]*x", "123x", 0, 4},
      {"a.*b", "axxbyyb", 0, 7},   // greedy
      {"a[^b]*", "accb", 0, 3},
      {"*a", "*a", 0, 2},          // '*' first: a literal
      {"x*$", "xx\n", 0, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(compilePattern(c.source, 0, '\0', compiled), 1) << c.source;
    EXPECT_EQ(patternMatchHere(c.text, c.pos, compiled, 0), c.end) << c.source;
  }
  // The delimiter ends the pattern.
  ASSERT_EQ(compilePattern("ab/cd", 0, '/', compiled), 1);
  EXPECT_EQ(patternMatchHere("ab", 0, compiled, 0), 2);
  ASSERT_EQ(compilePattern("xab", 1, '\0', compiled), 1);
  EXPECT_EQ(patternMatchHere("ab", 0, compiled, 0), 2);

  const char* bad[] = {"a**", "^*", "[abc", "[a\\"};
  for (const char* b : bad) EXPECT_EQ(compilePattern(b, 0, '\0', compiled), 0) << b;

  int pos = 0;
  ASSERT_EQ(compilePattern("a", 0, '\0', compiled), 1);
  EXPECT_TRUE(patternMatchOne("a", &pos, compiled, 0));
  EXPECT_EQ(pos, 1);
  EXPECT_FALSE(patternMatchOne("a", &pos, compiled, 0));  // the end of the text
}

TEST(Pattern, WorkAreasAreBounded) {
  unsigned char compiled[PatternWorkSize];
  char expanded[PatternWorkSize];
  // 127 literals compile to 254 bytes; 128 would pass 255.
  EXPECT_EQ(compilePattern(std::string(127, 'a').c_str(), 0, '\0', compiled), 1);
  EXPECT_EQ(compilePattern(std::string(128, 'a').c_str(), 0, '\0', compiled), 0);
  EXPECT_EQ(compilePattern(std::string(255, '.').c_str(), 0, '\0', compiled), 1);
  EXPECT_EQ(compilePattern(std::string(256, '.').c_str(), 0, '\0', compiled), 0);
  // A class whose range expansion passes the work area.
  EXPECT_EQ(compilePattern("[0-9a-zA-Z0-9a-zA-Z0-9a-zA-Z0-9a-zA-Z0-9a-zA-Z]", 0, '\0', compiled), 0);
  // Glob expansion longer than 255 bytes is refused.
  EXPECT_EQ(globToPattern(std::string(127, '*').c_str(), expanded), 1);
  EXPECT_EQ(globToPattern(std::string(128, '*').c_str(), expanded), 0);
  EXPECT_STREQ(expanded, "");
  EXPECT_EQ(globToPattern(std::string(255, 'x').c_str(), expanded), 1);
  EXPECT_EQ(globToPattern(std::string(256, 'x').c_str(), expanded), 0);

  int end = 0;
  std::string longText(10000, 'a');
  EXPECT_EQ(patternFind(longText.c_str(), std::string(300, 'a').c_str(), &end), -1);
  EXPECT_EQ(patternFind(nullptr, "a", &end), -1);
  EXPECT_EQ(patternFind("a", nullptr, &end), -1);
  // Many closures on a text without a match end quickly (no exponential
  // backtracking): each closure and position is tried once.
  std::string text(400, 'a');
  EXPECT_EQ(patternFind(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*b", &end), -1);
}

TEST(Pattern, CStrPatternConstructor) {
  CStr name("A001_C002_F.mov");
  EXPECT_EQ(CStr(name, "_[FHMP].[mM][oO][vV]"), "_F.mov");
  EXPECT_EQ(CStr(name, "zzz"), "");
  EXPECT_EQ(CStr(name, "[abc"), "");
  EXPECT_EQ(CStr(CStr("ab\ncd"), "$"), "");  // an empty match gives the empty string
  EXPECT_EQ(CStr(name, static_cast<const char*>(nullptr)), "");
}

TEST(Split, FieldsAndOwnership) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a"}},
      {",a", {"", "a"}},
      {",", {""}},
      {"one", {"one"}},
      {"x,y,z", {"x", "y", "z"}},
  };
  for (const Case& c : cases) {
    TList<CStr>* list = CStr(c.text).split(',');
    ASSERT_NE(list, nullptr);
    std::vector<std::string> got;
    for (CStr* f = list->getFirst(); f; f = list->getNext()) got.push_back(f->getString());
    EXPECT_EQ(got, c.fields) << c.text;
    delete list;  // deletes the fields as well
  }
}

}  // namespace
