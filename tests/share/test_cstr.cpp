/*
 * Pins the behaviour of the CStr string class: how its buffer grows, how text gets in from C,
 * Pascal and UTF-16 strings, and what searching, editing and formatting do at their limits. Most
 * checks are tables of input and expected result, run on temporaries. Two themes return
 * throughout: an argument may point into the string's own buffer, and out-of-range input is either
 * clipped or ends the process. The last test lists cases of the second sort.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "share/str/CStr.h"

namespace {

TEST(CStrStorage, CapacityRule) {
  CStr empty;
  EXPECT_STREQ(empty.getString(), "");
  EXPECT_EQ(empty.getLength(), 0);
  EXPECT_EQ(empty.getCapacity(), 17);
  EXPECT_TRUE(empty.isEmpty());

  // The capacity is the room asked for plus 16 spare bytes, with at least 1 byte asked for: 100
  // gives 116, while 0 and -5 give 17. For "abc" it is 4 with the terminator, plus 16.
  EXPECT_EQ(CStr(CStrRoom{100}).getCapacity(), 116);
  EXPECT_EQ(CStr(CStrRoom{0}).getCapacity(), 17);
  EXPECT_EQ(CStr(CStrRoom{-5}).getCapacity(), 17);
  EXPECT_EQ(CStr("abc").getCapacity(), 4 + 16);

  // Shrinking keeps the buffer.
  CStr s("a fairly long text of thirty-six b.");
  int cap = s.getCapacity();
  s = "short";
  EXPECT_EQ(s.getCapacity(), cap);
  // "short" is cut to "sh", and erasing its first byte leaves "h".
  s.truncate(2).erase(0, 1);
  EXPECT_EQ(s, "h");
  EXPECT_EQ(s.getCapacity(), cap);
}

// An append to length n asks for n + 3 bytes. The first buffer of 17 lasts until n = 15, where 18
// are needed and 18 + 16 = 34 are allocated. That lasts until n = 32 and the next, of 51, until n
// = 49.
TEST(CStrStorage, ByteByByteGrowthReallocatesEvery16Bytes) {
  CStr s;
  int reallocations = 0;
  int cap = s.getCapacity();
  for (int i = 0; i < 64; ++i) {
    s.appendChar('x');
    if (s.getCapacity() != cap) {
      ++reallocations;
      // Exactly length + 3 requested, plus the 16 spare bytes.
      EXPECT_EQ(s.getCapacity(), s.getLength() - 1 + 3 + 16);
      cap = s.getCapacity();
    }
  }
  EXPECT_EQ(s.getLength(), 64);
  EXPECT_EQ(reallocations, 3);  // at lengths 15, 32 and 49
}

TEST(CStrConstruct, Constructors) {
  EXPECT_STREQ(CStr(static_cast<const char*>(nullptr)).getString(), "");
  EXPECT_STREQ(CStr(nullptr).getString(), "");
  // An integer argument is accepted only if it is 0, which stands for a null pointer; the death
  // test below passes 5.
  EXPECT_STREQ(CStr(0).getString(), "");  // guard: a literal 0
  EXPECT_STREQ(CStr("ab\0cd", size_t{5}).getString(), "ab");
  // The length counts the bytes given, including the embedded NUL, although getString read as a C
  // string ends at it.
  EXPECT_EQ(CStr("ab\0cd", size_t{5}).getLength(), 5);
  EXPECT_STREQ(CStr(static_cast<const void*>(nullptr), 4).getString(), "");

  CStr src("hello world");
  EXPECT_EQ(CStr(src, 6, 11), "world");
  EXPECT_EQ(CStr(src, 6, 100), "world");  // end clipped
  EXPECT_EQ(CStr(src, 11, 12), "");       // start at the length
  EXPECT_EQ(CStr(CStr(), 0, 3), "");

  // The first byte is the length, so the 'd' after the third character must not be taken.
  const unsigned char pascal[] = {3, 'a', 'b', 'c', 'd'};
  CStr p;
  p.assignPascal(pascal);
  EXPECT_EQ(p, "abc");

  CStr a("keep");
  a = a;  // self-assignment
  EXPECT_EQ(a, "keep");
  a = static_cast<const char*>(nullptr);
  EXPECT_EQ(a, "");
  a = "overlap test";
  // The source lies inside the buffer being overwritten, so it has to be copied with care for the
  // overlap.
  a = a.getString() + 8;  // a part of its own text
  EXPECT_EQ(a, "test");
  a.assign("x<y", ConvertXmlEscape, true);
  EXPECT_EQ(a, "x&lt;y");
  // The text is "x&lt;y" and the source starts at its third byte. It must still be readable
  // although the string gives up its old buffer first.
  a.assign(a.getString() + 2, ConvertNone, true);  // its own text, released first
  EXPECT_EQ(a, "lt;y");
}

TEST(CStrConstruct, FromUtf16IsSizedExactly) {
  // CJK needs three UTF-8 bytes a unit: more than twice the UTF-16 length.
  std::u16string cjk = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";
  // Eight units become 24 bytes; a buffer of two bytes a unit would hold only 16.
  CStr s(cjk);
  EXPECT_EQ(s, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88");
  EXPECT_EQ(s.getLength(), 24);

  struct Case {
    // The lone surrogates in the table are built from single units, since C++ does not allow a
    // universal character name for a surrogate.
    std::u16string in;
    const char* out;
  } cases[] = {
      {u"", ""},
      {u"plain", "plain"},
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"\U0001F3AC clap", "\xF0\x9F\x8E\xAC clap"},  // a surrogate pair
      {std::u16string(1, u'\xD800') + u"x", "\xEF\xBF\xBDx"},  // unpaired: U+FFFD
      {u"x" + std::u16string(1, u'\xDC00'), "x\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(CStr(c.in), c.out);

  // The first unit is the count, so the 'z' behind the three characters is left out.
  const UniChar prefixed[] = {3, u'a', u'\u00E9', u'\u65E5', u'z'};
  EXPECT_EQ(CStr(prefixed), "a\xC3\xA9\xE6\x97\xA5");
  const UniChar none[] = {0, u'a'};
  EXPECT_EQ(CStr(none), "");
  EXPECT_EQ(CStr(static_cast<const UniChar*>(nullptr)), "");
}

TEST(CStrAccess, IndexCompareAndNumbers) {
  CStr s("abc");
  EXPECT_EQ(s[0], 'a');
  EXPECT_EQ(s[size_t{2}], 'c');
  // Writing outside the text goes to a spare byte and leaves the string as it is.
  s[10] = 'z';  // out of range: the dummy byte
  s[-1] = 'z';
  EXPECT_EQ(s, "abc");
  // The index equal to the length reads the terminator.
  EXPECT_EQ(s[3], '\0');
  EXPECT_EQ(s[10], '\0');  // the dummy is reset on each use
  const CStr& cs = s;
  EXPECT_EQ(cs[1], 'b');
  EXPECT_EQ(cs[99], '\0');

  EXPECT_EQ(s.compare("abc"), 0);
  // The result is exactly -1, 0 or 1, and a string sorts after its own prefix.
  EXPECT_EQ(s.compare("abd"), -1);
  EXPECT_EQ(s.compare("ab"), 1);
  EXPECT_TRUE("abc" == s);
  EXPECT_TRUE(s != CStr("abd"));

  struct Case {
    const char* text;
    // Leading blanks are skipped, reading stops at the first character that is no digit, and
    // values beyond int are clamped to its limits.
    int value;
  } cases[] = {{"42", 42}, {"  -17x", -17}, {"", 0}, {"abc", 0}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(CStr(c.text).toInt(), c.value) << c.text;
}

TEST(CStrFind, Finding) {
  CStr aaa("aaa");
  // findLast steps forward by the needle's length, so after the match at 0 it goes on at 2 and
  // misses the overlapping one at 1. reverseFind looks from the end and finds it.
  EXPECT_EQ(aaa.findLast("aa"), 0);
  EXPECT_EQ(aaa.reverseFind("aa", 10), 1);
  EXPECT_EQ(aaa.reverseFind("a", 0), 2);   // only the last byte position
  EXPECT_EQ(aaa.reverseFind("aa", 0), -1);
  // The number limits how far before the last byte a match may start: "aa" starts one byte before
  // it, so 0 is too little and 1 is enough.
  EXPECT_EQ(aaa.reverseFind("aa", 1), 1);

  CStr s("one,two,,three,two");
  struct Case {
    const char* needle;
    // count0 and count5 count from offsets 0 and 5; nth2 and nth3 are the second and third match,
    // counted from 1. From offset 5 only the "two" at 15 remains.
    int find, last, count0, count5, nth2, nth3;
  } cases[] = {
      {"two", 4, 15, 2, 1, 15, -1},
      {",", 3, 14, 4, 3, 7, 8},
      {"x", -1, -1, 0, 0, -1, -1},
      {"one,two,,three,two!", -1, -1, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.find(c.needle), c.find) << c.needle;
    EXPECT_EQ(s.findLast(c.needle), c.last) << c.needle;
    EXPECT_EQ(s.count(0, c.needle), c.count0) << c.needle;
    EXPECT_EQ(s.count(5, c.needle), c.count5) << c.needle;
    EXPECT_EQ(s.findNth(2, c.needle), c.nth2) << c.needle;
    EXPECT_EQ(s.findNth(3, c.needle), c.nth3) << c.needle;
  }
  EXPECT_EQ(s.count(0, ""), 0);
  // An empty needle ends the scans at once (a scan that steps by the
  // needle's length would never move).
  EXPECT_EQ(s.findNth(1, ""), -1);
  EXPECT_EQ(s.findLast(""), -1);
  EXPECT_EQ(s.count(100, ","), 0);
  EXPECT_EQ(CStr("aaaa").count(0, "aa"), 2);  // non-overlapping
  EXPECT_EQ(s.find(','), 3);
  EXPECT_EQ(s.findLast(','), 14);
  // The text has 18 bytes and its last comma is at 14, three before the last byte at 17.
  EXPECT_EQ(s.reverseFind(',', 3), 14);
  EXPECT_EQ(s.reverseFind(',', 2), -1);
  EXPECT_TRUE(s.contains("three"));
  EXPECT_FALSE(s.contains('z'));
  EXPECT_EQ(CStr().reverseFind("a"), -1);
}

TEST(CStrEdit, EditingLimits) {
  struct Case {
    const char* start;
    // Positions from 0 to the length are valid; one beyond the length leaves the text unchanged.
    int pos;
    const char* ins;
    const char* after;
  } inserts[] = {
      {"abc", 0, "X", "Xabc"}, {"abc", 3, "X", "abcX"}, {"abc", 4, "X", "abc"}, {"", 0, "X", "X"},
  };
  for (const Case& c : inserts) EXPECT_EQ(CStr(c.start).insert(c.pos, c.ins), c.after) << c.start << c.pos;

  EXPECT_EQ(CStr("abcdef").erase(1, 2), "adef");
  // A length that reaches past the end is clipped.
  EXPECT_EQ(CStr("abcdef").erase(4, 100), "abcd");
  EXPECT_EQ(CStr("abcdef").erase(6, 1), "abcdef");
  EXPECT_EQ(CStr("abcdef").erase(2, 0), "abcdef");

  struct Repl {
    const char* start;
    int from;
    const char* oldText;
    const char* newText;
    const char* after;
  } repls[] = {
      {"abcde", 5, "a", "X", "abcde"},       // start at the length
      {"abcde", 0, "", "X", "abcde"},        // empty old text
      {"a.b.c", 0, ".", "::", "a::b::c"},
      {"a.b.c", 2, ".", "", "a.bc"},         // text before the start stays
      {"aaaa", 0, "aa", "a", "aa"},          // non-overlapping, left to right
      {"xyz", 0, "xyz", "", ""},
      {"path/file", 0, "/", "/sub/", "path/sub/file"},
  };
  for (const Repl& r : repls) {
    EXPECT_EQ(CStr(r.start).replace(r.from, r.oldText, r.newText), r.after) << r.start;
  }
  CStr self("a-b");
  // Each "-" is replaced by the original "a-b", not by the text as it changes: "a" + "a-b" + "b".
  self.replace("-", self.getString());  // the new text is the string itself
  EXPECT_EQ(self, "aa-bb");
  EXPECT_EQ(CStr("a-b-c").remove("-"), "abc");
  EXPECT_EQ(CStr("abc").remove(nullptr), "abc");
  EXPECT_EQ(CStr("a/b/c").replaceChar('/', ':'), "a:b:c");

  CStr grow("x");
  // Appending the string to itself doubles it twice, from "x" to "xxxx", once through the object
  // and once through its raw pointer, which must survive the buffer growing.
  grow.append(grow).append(grow.getString()).prepend("<").append(">");
  EXPECT_EQ(grow, "<xxxx>");
  grow += "!";
  grow += '?';
  grow += CStr("#");
  EXPECT_EQ(grow, "<xxxx>!?#");

  EXPECT_EQ(CStr("abc").truncate(1), "a");
  EXPECT_EQ(CStr("abc").truncate(5), "abc");
  EXPECT_EQ(CStr("abc").truncate(-1), "abc");
  // Only ASCII letters change case; the bytes of the accented letters stay, so the UTF-8 remains
  // valid.
  EXPECT_EQ(CStr("MiXeD \xC3\x89t\xC3\xA9").makeLower(), "mixed \xC3\x89t\xC3\xA9");
  EXPECT_EQ(CStr("MiXeD \xC3\xA9").makeUpper(), "MIXED \xC3\xA9");

  EXPECT_EQ(CStr("   ").trimRight(), "");
  // Control characters are trimmed like blanks, here the 0x01 at the end.
  EXPECT_EQ(CStr("\t\r\n x \x01").trim(), "x");
  EXPECT_EQ(CStr(" \xA0x\xA0 ").trim(), "\xA0x\xA0");  // bytes above 127 are never trimmed
  EXPECT_EQ(CStr("  x ").trimLeft(), "x ");
}

TEST(CStrOther, CopyFieldsAndUnits) {
  char buf[4];
  // Answers the number of bytes copied without the terminator, for which one byte of the buffer is
  // kept. With a size of 0 nothing is written, not even a terminator.
  EXPECT_EQ(CStr("abcdef").copyTo(buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(CStr("ab").copyTo(buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "ab");
  buf[0] = 'q';
  EXPECT_EQ(CStr("ab").copyTo(buf, 0), 0);
  EXPECT_EQ(buf[0], 'q');

  // An empty string has no fields; any other has one more than it has separators, so a trailing
  // comma adds an empty field.
  EXPECT_EQ(CStr().countFields(','), 0);
  EXPECT_EQ(CStr("a").countFields(','), 1);
  EXPECT_EQ(CStr("a,,b").countFields(','), 3);
  EXPECT_EQ(CStr("a,").countFields(','), 2);

  UniChar units[8];
  EXPECT_EQ(CStr("caf\xC3\xA9").getUniChars(units, 8), 4);
  EXPECT_EQ(units[3], u'\u00E9');
  // Not valid UTF-8: read as MacRoman (0x8E is e acute there).
  EXPECT_EQ(CStr("caf\x8E").getUniChars(units, 8), 4);
  EXPECT_EQ(units[3], u'\u00E9');
  // A surrogate pair is never cut in half.
  EXPECT_EQ(CStr("ab\xF0\x9F\x8E\xAC").getUniChars(units, 3), 2);
  // The clapper sign takes two units, so the whole text needs four. With room for three, only "ab"
  // was converted.
  EXPECT_EQ(CStr("ab\xF0\x9F\x8E\xAC").getUniChars(units, 4), 4);
  EXPECT_EQ(CStr("x").createCFString(), u"x");
}

TEST(CStrFormat, ExtraConversions) {
  struct Case {
    // A unit is left only when the value is above 1024 of it, so exactly 1048576 is still shown as
    // 1024.0KB. GB is the largest unit and has two decimals. The argument must be 64 bits wide,
    // hence the ULL suffixes.
    unsigned long long count;
    const char* text;
  } sizes[] = {
      {0, "0"},
      {1, "1"},
      {1024, "1024"},
      {1536, "1.5KB"},
      {1048576, "1024.0KB"},
      {1572864, "1.5MB"},
      {1073741824, "1024.0MB"},
      {3221225472ULL, "3.00GB"},
      {5ULL << 40, "5120.00GB"},
  };
  for (const Case& c : sizes) EXPECT_EQ(CStr().format("%K", c.count), c.text) << c.count;

  // In this formatter the conversion prints a 64-bit value as two 32-bit halves, high half first;
  // it is not the floating-point one of printf.
  EXPECT_EQ(CStr().format("%G", (1ULL << 32) | 2ULL), "0x00000001 0x00000002");
  EXPECT_EQ(CStr().format("%G", 0xFFFFFFFFFFFFFFFFULL), "0xffffffff 0xffffffff");
  EXPECT_EQ(CStr().format("%F", 2.5), "2.500000");
  EXPECT_EQ(CStr().format("size %K left", 2048ULL), "size 2.0KB left");
  // Ordinary conversions and "%%" beside an extra one.
  EXPECT_EQ(CStr().format("%s=%K (%d%%) %5.1f|%-3s|%*d", "a", 1536ULL, 50, 2.25, "b", 4, 7),
            "a=1.5KB (50%)   2.2|b  |   7");
  EXPECT_EQ(CStr().format("%lld %lu %c %x", -5LL, 7UL, 'q', 255u), "-5 7 q ff");
  EXPECT_EQ(CStr().format("plain %d %s", 3, "x"), "plain 3 x");
}

TEST(CStrFormat, ResultsAreCutAtTheFormatPlus512) {
  std::string big(2000, 'x');
  CStr s;
  s.format("%s", big.c_str());
  // The limit is the length of the format plus 512: 2 for "%s", and 4 for "%K%s" below.
  EXPECT_EQ(s.getLength(), 2 + 512);
  // The scan path of the extra conversions is bounded the same way.
  s.format("%K%s", 1ULL, big.c_str());
  EXPECT_EQ(s.getLength(), 4 + 512);
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut after the blank.
  strFormat(small, sizeof small, "%K and more", 3221225472ULL);
  EXPECT_STREQ(small, "3.00GB ");
  // A string's own text may be an argument.
  CStr self("abc");
  // The argument points into the string that receives the result, so the old text must last until
  // formatting is done.
  self.format("[%s]", self.getString());
  EXPECT_EQ(self, "[abc]");
}

TEST(CStrDeath, PreconditionsEndTheProcess) {
  // This style runs the test program anew for each death check rather than only forking it, which
  // keeps threads of the parent from disturbing the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CStr(5), "CStr\\.cpp:[0-9]+: failed assertion `bogus == 0'");
  EXPECT_DEATH(CStr("abc").find(static_cast<const char*>(nullptr)), "failed assertion `pszStr'");
  // A range whose start equals its end is refused when the start lies inside the text. Starting at
  // the length is allowed and gives an empty string, as tested above.
  EXPECT_DEATH(CStr(CStr("abc"), 2, 2), "failed assertion `dwStart < end'");
  EXPECT_DEATH(CStr(CStr("abc"), -1, 2), "failed assertion `dwStart >= 0 && end >= 0'");
  EXPECT_DEATH(CStr("abc").erase(-1, 1), "failed assertion `pos >= 0 && len >= 0'");
  EXPECT_DEATH(CStr("abc").insert(-1, "x"), "failed assertion `dwPos >= 0 && pszStr'");
  // An appended NUL would end the text early for C readers, so it is refused rather than stored.
  EXPECT_DEATH(CStr("abc") += '\0', "failed assertion `ch'");
  EXPECT_DEATH(CStr().assignPascal(nullptr), "failed assertion `&pascalStr\\[1\\]'");
  EXPECT_DEATH(CStr("abc").replaceChar('a', '\0'), "failed assertion `oldChar && newChar'");
}

}  // namespace
