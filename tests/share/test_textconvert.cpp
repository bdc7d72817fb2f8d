#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "share/IconvConverter.h"
#include "share/TextConvert.h"
#include "share/str/CStr.h"
#include "share/str/StrConvert.h"
#include "share/str/UStr.h"

namespace {

std::string conv(const std::string& in, int kind, const char* charset = nullptr) {
  CStr s(in.c_str());
  s.convert(kind, charset);
  return std::string(s.getString(), static_cast<size_t>(s.getLength()));
}

// A CStr holding raw little-endian units, as the unit kinds expect them.
CStr unitBytes(const std::u16string& u) {
  std::string bytes;
  for (char16_t c : u) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return CStr(bytes.data(), bytes.size());
}

CStr unitBytes(const std::u32string& u) {
  std::string bytes;
  for (char32_t c : u) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((c >> (8 * b)) & 0xFF));
  }
  return CStr(bytes.data(), bytes.size());
}

// The text content of an XML document read by libxml2, or "<not well-formed>".
std::string readBackXml(const std::string& doc) {
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "t.xml", "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!d) return "<not well-formed>";
  xmlNodePtr root = xmlDocGetRootElement(d);
  xmlChar* attr = xmlGetProp(root, BAD_CAST "v");
  xmlChar* text = xmlNodeGetContent(root);
  std::string r = std::string(reinterpret_cast<char*>(attr)) + "|" + reinterpret_cast<char*>(text);
  xmlFree(attr);
  xmlFree(text);
  xmlFreeDoc(d);
  return r;
}

// Bytes in an 8-bit charset decoded by ICU, an independent table.
std::string icuToUtf8(const char* charset, const std::string& bytes) {
  UErrorCode ec = U_ZERO_ERROR;
  std::vector<char> out(bytes.size() * 4 + 8);
  int32_t n = ucnv_convert("UTF-8", charset, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &ec);
  return U_FAILURE(ec) ? std::string("<icu failed>") : std::string(out.data(), static_cast<size_t>(n));
}

TEST(Convert, MacRomanMatchesAnIndependentTableBothWays) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = conv(byte, ConvertMacRomanToUtf8);
    std::string icu = icuToUtf8("macintosh", byte);
    // 0xDB is the euro sign since Mac OS 8.5; ICU keeps the older currency sign.
    if (b != 0xDB) {
      EXPECT_EQ(utf8, icu) << "byte " << b;
    }
    EXPECT_EQ(conv(utf8, ConvertUtf8ToMacRoman), byte) << "byte " << b;
  }
  EXPECT_EQ(conv("\xDB", ConvertMacRomanToUtf8), "\xE2\x82\xAC");
  // A whole MacRoman text needs up to three UTF-8 bytes a byte.
  std::string many(300, '\xF0');  // the Apple logo, U+F8FF
  std::string utf8 = conv(many, ConvertMacRomanToUtf8);
  EXPECT_EQ(utf8.size(), 900u);
  EXPECT_EQ(conv(utf8, ConvertUtf8ToMacRoman), many);
}

TEST(Convert, WindowsAnsiAndNamedCharsets) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    std::string byte(1, static_cast<char>(b));
    std::string utf8 = conv(byte, ConvertWinAnsiToUtf8);
    EXPECT_EQ(utf8, icuToUtf8("windows-1252", byte)) << "byte " << b;
    EXPECT_EQ(conv(utf8, ConvertUtf8ToWinAnsi), byte) << "byte " << b;
  }
  // Bytes that Windows ANSI leaves undefined never come back as raw bytes.
  EXPECT_EQ(conv("a\x81z", ConvertWinAnsiToUtf8), "a\xEF\xBF\xBDz");

  struct Case {
    const char* in;
    int kind;
    const char* charset;
    const char* out;
  } cases[] = {
      {"caf\xC3\xA9", ConvertUtf8ToMacRoman, "ISO-8859-1", "caf\xE9"},
      {"caf\xE9", ConvertMacRomanToUtf8, "ISO-8859-1", "caf\xC3\xA9"},
      {"\xE2\x82\xAC", ConvertUtf8ToMacRoman, "CP1252", "\x80"},
      {"\xE2\x82\xAC", ConvertUtf8ToWinAnsi, "ISO-8859-15", "\xA4"},
      // A name the platform cannot open: the converters of the table serve.
      {"caf\xC3\xA9", ConvertUtf8ToMacRoman, "NO-SUCH-CHARSET", "caf\x8E"},
      // Without a name the table's converters serve, whatever was named before.
      {"caf\xC3\xA9", ConvertUtf8ToMacRoman, nullptr, "caf\x8E"},
      {"caf\xC3\xA9", ConvertUtf8ToMacRoman, "", "caf\x8E"},
      {"\xE6\x97\xA5", ConvertUtf8ToMacRoman, nullptr, "?"},  // transliterated
      // Invalid UTF-8 input: one replacement per bad byte, the rest converted.
      {"a\xFF\xC3\xA9", ConvertUtf8ToMacRoman, nullptr, "a?\x8E"},
      {"a\xC3", ConvertUtf8ToMacRoman, nullptr, "a?"},
      {"plain", ConvertUtf8ToLocale, nullptr, "plain"},
      {"plain", ConvertLocaleToUtf8, nullptr, "plain"},
      {"x", 99, nullptr, "x"},
      {"x", -1, nullptr, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(conv(c.in, c.kind, c.charset), c.out) << c.in << " kind " << c.kind;
}

TEST(Convert, NamedCharsetIsCopied) {
  // The caller's buffer changes after the call: the cache must have kept its
  // own copy of the name, so the second name gets its own converters.
  char name[32] = "ISO-8859-1";
  EXPECT_EQ(conv("\xE2\x82\xAC", ConvertUtf8ToMacRoman, name), "EUR");
  std::strcpy(name, "CP1252");
  EXPECT_EQ(conv("\xE2\x82\xAC", ConvertUtf8ToMacRoman, name), "\x80");
}

// A charset whose text holds NUL bytes keeps every byte the converter
// wrote, and the length counts them.
TEST(Convert, MultiByteCharsetKeepsItsNulBytes) {
  EXPECT_EQ(conv("A\xC3\xA5", ConvertUtf8ToMacRoman, "UTF-16BE"), std::string("\0A\0\xE5", 4));
  EXPECT_TRUE(charsetOpens("UTF-16BE"));
  EXPECT_TRUE(charsetOpens("MacRoman"));
  EXPECT_FALSE(charsetOpens("NO-SUCH-CHARSET"));
  EXPECT_FALSE(charsetOpens(""));
  EXPECT_FALSE(charsetOpens(nullptr));
}

TEST(Convert, DecomposedUtf8RoundTrips) {
  IconvConverter toMac("UTF-8", "UTF8-mac");
  ASSERT_TRUE(toMac.isOpen());
  struct Case {
    const char* composed;
    const char* decomposed;
  } cases[] = {
      {"caf\xC3\xA9", "cafe\xCC\x81"},                          // e acute
      {"\xC3\x85ngstr\xC3\xB6m", "A\xCC\x8Angstro\xCC\x88m"},  // A ring, o umlaut
      {"\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1"},             // a Hangul syllable
      {"\xEF\xA4\x80", "\xEF\xA4\x80"},                         // U+F900 is left alone
      {"\xE2\x84\xAB", "\xE2\x84\xAB"},                         // U+212B is left alone
      {"\xF0\x9F\x8E\xAC \xE6\x97\xA5", "\xF0\x9F\x8E\xAC \xE6\x97\xA5"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    char* out = nullptr;
    EXPECT_GE(toMac.convert(c.composed, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, c.decomposed) << c.composed;
    std::free(out);
    EXPECT_EQ(conv(c.decomposed, ConvertMacUtf8ToUtf8), c.composed) << c.composed;
  }
  // Invalid bytes in decomposed input become U+FFFD, never raw bytes.
  EXPECT_EQ(conv("e\xCC\x81\xFF", ConvertMacUtf8ToUtf8), "\xC3\xA9\xEF\xBF\xBD");
}

TEST(Convert, Utf16AndUtf32Units) {
  struct Case16 {
    std::u16string units;
    const char* out;
  } cases16[] = {
      {u"abc", "abc"},
      {u"\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {u"\U0001F3AC\U00020000", "\xF0\x9F\x8E\xAC\xF0\xA0\x80\x80"},
      {std::u16string(1, u'\xD83C') + u"x", "\xEF\xBF\xBDx"},
      {u"ab" + std::u16string(1, u'\0') + u"cd", "ab"},  // ends at the zero unit
      {u"", ""},
  };
  for (const Case16& c : cases16) {
    CStr s = unitBytes(c.units);
    EXPECT_EQ(s.convert(ConvertUtf16ToUtf8), c.out);
  }
  // A long CJK text: three bytes a unit, never cut.
  std::u16string longCjk(400, u'\u8A9E');
  CStr s = unitBytes(longCjk);
  EXPECT_EQ(s.convert(ConvertUtf16ToUtf8).getLength(), 1200);

  struct Case32 {
    std::u32string units;
    const char* out;
  } cases32[] = {
      {U"abc", "abc"},
      {U"\u00E9\u65E5\U0001F3AC", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xAC"},
      {std::u32string(1, char32_t(0x110000)) + U"x", "\xEF\xBF\xBDx"},
      {std::u32string(1, char32_t(0xD800)), "\xEF\xBF\xBD"},
  };
  for (const Case32& c : cases32) {
    CStr t = unitBytes(c.units);
    EXPECT_EQ(t.convert(ConvertUtf32ToUtf8), c.out);
  }
  // Odd byte counts and missing terminators stay inside the buffer.
  CStr odd("a", size_t{1});
  EXPECT_EQ(odd.convert(ConvertUtf16ToUtf8), "a");
}

TEST(Convert, EveryPairOfTheKindsOpens) {
  const char* pairs[][2] = {
      {"UTF-8", "MacRoman//TRANSLIT"}, {"UTF8-mac", "UTF-8//TRANSLIT"}, {"MacRoman", "UTF-8//TRANSLIT"},
      {"UTF-8", "//TRANSLIT"},         {"", "UTF-8//TRANSLIT"},         {"UTF-8", "MS-ANSI//TRANSLIT"},
      {"MS-ANSI", "UTF-8//TRANSLIT"},  {"UTF-16LE", "UTF-8//TRANSLIT"}, {"UTF-32LE", "UTF-8//TRANSLIT"},
      {"UTF-8", "UTF8-mac"},
  };
  for (const auto& p : pairs) EXPECT_TRUE(IconvConverter(p[0], p[1]).isOpen()) << p[0] << " to " << p[1];
  EXPECT_EQ(CStr("a&lt;b", ConvertXmlUnescape), "a<b");
}

TEST(Convert, ArbitraryBytesGiveValidUtf8) {
  // Deterministic pseudo-random texts, mostly high bytes and controls.
  unsigned state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0xFF;
  };
  const int toUtf8[] = {ConvertMacUtf8ToUtf8, ConvertMacRomanToUtf8, ConvertLocaleToUtf8, ConvertXmlEscape,
                        ConvertWinAnsiToUtf8, ConvertUtf16ToUtf8,    ConvertUtf32ToUtf8};
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    int n = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < n; ++i) {
      unsigned b = next();
      bytes.push_back(static_cast<char>(b == 0 ? 0xC3 : b));
    }
    for (int kind : toUtf8) {
      CStr s(bytes.data(), bytes.size());
      s.convert(kind);
      EXPECT_TRUE(isValidUtf8(s.getString(), s.getLength())) << "kind " << kind << " round " << round;
    }
    for (int kind = 0; kind <= 14; ++kind) CStr(bytes.c_str()).convert(kind);  // never crashes
  }
}

TEST(Convert, ConverterWithoutDescriptor) {
  IconvConverter none("NO-SUCH-CHARSET", "UTF-8");
  EXPECT_FALSE(none.isOpen());
  char* out = nullptr;
  EXPECT_EQ(none.convert("ok\xFF", &out), -1);
  EXPECT_STREQ(out, "ok\xEF\xBF\xBD");  // copied, but as valid UTF-8
  std::free(out);
  EXPECT_EQ(none.convertUtf16(u"abc", &out), -1);
  EXPECT_STREQ(out, "");
  std::free(out);
  IconvConverter closing("UTF-8", "MacRoman");
  closing.close();
  EXPECT_FALSE(closing.isOpen());
}

TEST(Escape, XmlEscapeTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b&c", "a&lt;b&amp;c"},
      {"\"'>", "&quot;&apos;&gt;"},
      {"\t\n\r", "&#9;&#10;&#13;"},
      {"\x7F", "&#127;"},
      {"\x1F", " "},
      {"\x1D\x1E", "  "},  // XML 1.0 forbids them even as references
      {"\x01\x08\x0B\x0C", "    "},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},
      {"a\xC3", "a\xEF\xBF\xBD"},          // a truncated sequence at the end
      {"\xE6\x97", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3<", "\xEF\xBF\xBD&lt;"},        // the next byte is no continuation
      {"\xFF\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},   // U+FFFE is no XML character
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(conv(c.in, ConvertXmlEscape), c.out) << c.in;

  // The worst case is six bytes a byte: nothing is cut.
  std::string quotes(1000, '"');
  EXPECT_EQ(conv(quotes, ConvertXmlEscape).size(), 6000u);
}

TEST(Escape, XmlEscapeIsReadBackByLibxml2) {
  std::string every;
  for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
  const char* texts[] = {
      "plain", "a<b>&\"c'd", "tab\tline\ncr\r", "caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x8E\xAC",
      "bad\xC3", "\x01\x02\x1D\x1E\x1F\x7F", "\xEF\xBF\xBE\xEF\xBF\xBF",
  };
  std::vector<std::string> inputs(texts, texts + sizeof texts / sizeof texts[0]);
  inputs.push_back(every);
  for (const std::string& in : inputs) {
    std::string esc = conv(in, ConvertXmlEscape);
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r v=\"" + esc + "\">" + esc + "</r>";
    std::string back = readBackXml(doc);
    ASSERT_NE(back, "<not well-formed>") << in;
    // Valid input comes back as it was (the forbidden controls as blanks).
    if (isValidUtf8(in.data(), static_cast<int>(in.size())) && in.find_first_of("\x01\x02\x1D\x1E\x1F") == std::string::npos &&
        in.find("\xEF\xBF\xBE") == std::string::npos) {
      EXPECT_EQ(back, in + "|" + in);
    }
    // And the unescape reads our own escape back the same way.
    std::string round = conv(esc, ConvertXmlUnescape);
    EXPECT_EQ(round + "|" + round, back) << in;
  }
}

TEST(Escape, XmlUnescapeTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&LT;", "<"},
      {"&amp;&Quot;&gt;&apos;", "&\">'"},
      {"&#65;", "A"},
      {"&#233;", "\xC3\xA9"},              // a code point, as UTF-8
      {"&#x1F3AC;", "\xF0\x9F\x8E\xAC"},
      {"&#X41;", "A"},
      {"&#9;", "\t"},
      {"&#0;", "\xEF\xBF\xBD"},             // no XML character
      {"&#1;", "\xEF\xBF\xBD"},
      {"&#55296;", "\xEF\xBF\xBD"},         // a surrogate
      {"&#99999999999;", "\xEF\xBF\xBD"},
      {"&#;x", " x"},                       // no number
      {"&#65", "A"},                        // no ';': resumes at the end
      {"&#65ab;c", "Ac"},                   // resumes after the next ';'
      {"&#12;", "\xEF\xBF\xBD"},             // a control XML does not allow
      {"&foo; & x&", "&foo; & x&"},
      {"%41", "%41"},                       // no URL decoding in XML text
      {"100%", "100%"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(conv(c.in, ConvertXmlUnescape), c.out) << c.in;
}

TEST(Escape, UrlTable) {
  struct Case {
    const char* in;
    const char* escaped;
  } cases[] = {
      {"a b", "a%20b"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"/Users/x/a.mov", "/Users/x/a.mov"},
      {"%#;<>[]\\^`{}|\"", "%25%23%3B%3C%3E%5B%5D%5C%5E%60%7B%7D%7C%22"},
      {"\t\n\r", "\t\n\r"},
      {"\x01\x1F", "%01%1F"},
      {"\xFF", "_"},
      {"\xE6\x97", "%E6%97"},  // the sequence ends early at the end of the text
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conv(c.in, ConvertUrlEscape), c.escaped) << c.in;
    if (std::strcmp(c.in, "\xFF") != 0) {
      EXPECT_EQ(conv(c.escaped, ConvertUrlUnescape), c.in) << c.in;
    }
  }
  // A non-ASCII path escapes whole: nine bytes for each three-byte character.
  std::string path = "/Volumes/Media/";
  for (int i = 0; i < 100; ++i) path += "\xE6\x97\xA5";
  std::string esc = conv(path, ConvertUrlEscape);
  EXPECT_EQ(esc.size(), 15u + 900u);
  EXPECT_EQ(conv(esc, ConvertUrlUnescape), path);

  struct Un {
    const char* in;
    const char* out;
  } uns[] = {
      {"%41", "A"}, {"%4a%4A", "JJ"}, {"%", "%"}, {"a%4", "a%4"}, {"%zz", "%zz"}, {"%00x", "%00x"}, {"%%41", "%A"},
  };
  for (const Un& u : uns) EXPECT_EQ(conv(u.in, ConvertUrlUnescape), u.out) << u.in;
}

TEST(Escape, CEscape) {
  struct Case {
    const char* in;
    const char* encoded;
  } cases[] = {
      {"a\nb", "a\\nb"}, {"\b\t\r", "\\b\\t\\r"}, {"back\\slash", "back\\slash"}, {"\\", "\\"}, {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(conv(c.in, ConvertCEscape), c.encoded);
    EXPECT_EQ(conv(c.encoded, ConvertCUnescape), c.in);
  }
  EXPECT_EQ(conv("\\q\\", ConvertCUnescape), "\\q\\");
  std::string lines(500, '\n');
  EXPECT_EQ(conv(lines, ConvertCEscape).size(), 1000u);

  // The routines stop at the size they are given, terminator included.
  char small[5];
  EXPECT_EQ(cEscape(small, sizeof small, "\n\n\n", true), 4);
  EXPECT_STREQ(small, "\\n\\n");
  EXPECT_EQ(escapeXml("<<", small, sizeof small), 4);
  EXPECT_STREQ(small, "&lt;");
  EXPECT_EQ(escapeUrl("\xC3\xA9", small, sizeof small), 3);
  EXPECT_STREQ(small, "%C3");
}

TEST(Utf, Utf8Routines) {
  struct Len {
    const char* p;
    int n;
    int len;
  } lens[] = {
      {"a", 1, 1}, {"\xC3\xA9", 2, 2}, {"\xE6\x97\xA5", 3, 3}, {"\xF0\x9F\x8E\xAC", 4, 4},
      {"\x80", 1, -1}, {"\xF8", 1, -1}, {"", 1, 0}, {"a", 0, 0}, {nullptr, 1, 0},
  };
  for (const Len& l : lens) EXPECT_EQ(utf8CharLength(l.p, l.n), l.len);

  char out[5];
  struct Enc {
    long cp;
    int n;
    const char* bytes;
  } encs[] = {
      {0x41, 1, "A"}, {0xE9, 2, "\xC3\xA9"}, {0x65E5, 3, "\xE6\x97\xA5"}, {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"},
      {0x1FFFFF, 4, "\xF7\xBF\xBF\xBF"},
  };
  for (const Enc& e : encs) {
    EXPECT_EQ(encodeUtf8(out, e.cp), e.n);
    EXPECT_STREQ(out, e.bytes);
  }
  EXPECT_EQ(encodeUtf8(out, 0x200000), -1);
  EXPECT_EQ(encodeUtf8(out, -1), -1);

  wchar_t wide[8];
  EXPECT_EQ(utf8ToUtf32(wide, "\xC3(", 8), -1);  // not 10xxxxxx
  EXPECT_EQ(utf8ToUtf32(wide, "ab\xE6\x97", 8), -1);  // truncated at the end
  EXPECT_EQ(utf8ToUtf32(wide, "\xC0\x80", 8), -1);  // overlong
  EXPECT_EQ(utf8ToUtf32(wide, "a\xC3\xA9\xF0\x9F\x8E\xAC", 8), 4);
  EXPECT_EQ(wide[1], 0xE9);
  EXPECT_EQ(wide[2], 0x1F3AC);
  EXPECT_EQ(wide[3], 0);
  EXPECT_EQ(utf8ToUtf32(wide, "abcdef", 3), 3);  // no terminator
  EXPECT_EQ(utf8ToUtf32(nullptr, "a\xC3\xA9", 0), 2);
  EXPECT_EQ(utf8ToUtf32(nullptr, "a\x80", 0), 7);  // a byte that is no lead counts 6
  EXPECT_EQ(utf8ToUtf32(nullptr, "\xE6", 0), 1);   // never past the end

  const wchar_t src[] = {L'a', 0xE9, 0x1F3AC, 0xD800, 0x110000, 0x200000, -5, 0};
  EXPECT_EQ(utf32ToUtf8(nullptr, src, 0), 1 + 2 + 4 + 3 + 4 + 6 + 6);
  char buf[32];
  EXPECT_EQ(utf32ToUtf8(buf, src, 31), 1 + 2 + 4 + 3 + 3 + 1 + 1);
  EXPECT_STREQ(buf, "a\xC3\xA9\xF0\x9F\x8E\xAC\xEF\xBF\xBD\xEF\xBF\xBD  ");
  EXPECT_EQ(utf32ToUtf8(buf, src, 5), 3);  // the 4-byte character does not fit
  EXPECT_STREQ(buf, "a\xC3\xA9");
}

TEST(Utf, CutsToAByteLimitAtWholeCharacters) {
  // "é" is 2 bytes, "€" 3, "𝄞" 4: each limit that falls inside one backs
  // up to the character's start; a limit on a boundary keeps it whole.
  struct Case {
    const char* text;
    size_t limit;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 3, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\xC3\xA9", 2, "a"},
      {"a\xC3\xA9", 3, "a\xC3\xA9"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 6, "\xE2\x82\xAC\xE2\x82\xAC"},
      {"x\xF0\x9D\x84\x9E", 4, "x"},
      {"x\xF0\x9D\x84\x9E", 1, "x"},
      {"\xF0\x9D\x84\x9E", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " to " + std::to_string(c.limit));
    EXPECT_EQ(utf8Prefix(c.text, c.limit), c.expected);
    EXPECT_EQ(utf8Prefix(std::string(c.text), c.limit), c.expected);
    EXPECT_EQ(utf8CutLength(c.text, std::strlen(c.text), c.limit), std::strlen(c.expected));

    char out[8];
    std::memset(out, 'Z', sizeof out);
    size_t n = copyUtf8Prefix(out, c.limit + 1, c.text);
    EXPECT_EQ(n, std::strlen(c.expected));
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(out[c.limit + 1], 'Z');  // nothing past the buffer

    CStr cut(c.text);
    cut.truncateAtCharacter(static_cast<int>(c.limit));
    EXPECT_STREQ(cut.getString(), c.expected);
    EXPECT_EQ(cut.getLength(), static_cast<int>(std::strlen(c.expected)));
  }
  // A null text is the empty text; a zero-size buffer is left alone.
  EXPECT_EQ(utf8Prefix(static_cast<const char*>(nullptr), 4), "");
  char one = 'Z';
  EXPECT_EQ(copyUtf8Prefix(&one, 0, "abc"), 0u);
  EXPECT_EQ(one, 'Z');
  EXPECT_EQ(copyUtf8Prefix(&one, 1, nullptr), 0u);
  EXPECT_EQ(one, '\0');
}

TEST(Utf, Utf16Strings) {
  char buf[8];
  std::u16string text = u"a\u00E9\u20AC\U0001F3AC";
  EXPECT_EQ(cfStringToCString(&text, buf, 4), 3);  // cut before the euro sign
  EXPECT_STREQ(buf, "a\xC3\xA9");
  EXPECT_EQ(cfStringToCString(nullptr, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  std::u16string lone = u"a" + std::u16string(1, u'\xDC00') + u"b";
  EXPECT_EQ(cfStringToCString(&lone, buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "a.b");
  // The length rule of the lossy path holds for every size.
  std::u16string longText(300, u'x');
  char big[300];
  EXPECT_EQ(cfStringToCString(&longText, big, 257), 256);
  EXPECT_EQ(cfStringToCString(&longText, big, 256), 255);

  std::u16string t1 = u"one", t2 = u"two";
  const char* first = cfStringToTempCString(&t1);
  const char* kept[9];
  for (int i = 0; i < 9; ++i) kept[i] = cfStringToTempCString(&t2);
  EXPECT_STREQ(first, "one");  // valid until ten later calls
  EXPECT_EQ(cfStringToTempCString(&t2), first);
  EXPECT_NE(kept[0], first);

  EXPECT_FALSE(createCFString(nullptr, true));
  EXPECT_EQ(*createCFString("caf\xC3\xA9", true), u"caf\u00E9");
  EXPECT_EQ(*createCFString("caf\xC3\xA9", false), u"caf\u221A\u00A9");  // read as MacRoman
  EXPECT_EQ(*createCFString("caf\x8E", true), u"caf\u00E9");
}

TEST(Utf, UStrIsCutAt256Units) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xE6\x97\xA5";
  UStr u{CStr(text.c_str())};
  EXPECT_EQ(u.getLength(), 256);
  EXPECT_EQ(u.getUniChars()[255], u'\u65E5');
  // A pair that would be cut is left out whole.
  std::string pairs = std::string(255, 'a') + "\xF0\x9F\x8E\xAC";
  UStr p{CStr(pairs.c_str())};
  EXPECT_EQ(p.getLength(), 255);
  EXPECT_EQ(p.getUniChars()[255], 0);
  UStr e{CStr()};
  EXPECT_EQ(e.getLength(), 0);
}

TEST(SmallText, CompareTrimLeafAndCodes) {
  EXPECT_EQ(strCaseCompare("ab", "ABC"), -1);
  EXPECT_EQ(strCaseCompare("ABC", "ab"), 1);
  EXPECT_EQ(strCaseCompare("True", "true"), 0);
  EXPECT_EQ(strNCaseCompare("abcX", "ABCY", 3), 0);
  EXPECT_EQ(strNCaseCompare("a", "b", 1), -1);
  EXPECT_EQ(strNCaseCompare("ab", "ab", 10), 0);

  char t1[] = "  \t x  ";
  EXPECT_STREQ(trimLeading(t1, ' '), "x  ");
  EXPECT_STREQ(trimTrailing(t1, ' '), "x");
  char t2[] = "00120";
  EXPECT_STREQ(trimLeading(t2, '0'), "120");
  EXPECT_STREQ(trimTrailing(t2, '0'), "12");
  EXPECT_EQ(trimLeading(nullptr, ' '), nullptr);

  EXPECT_STREQ(getLeafName("C:\\media\\clip.wav", '/'), "clip.wav");
  EXPECT_STREQ(getLeafName("/a/b/c.mov", '/'), "c.mov");
  EXPECT_STREQ(getLeafName("Mac HD:Media:c.aif", ':'), "c.aif");
  EXPECT_STREQ(getLeafName("plain", '/'), "plain");

  EXPECT_STREQ(osTypeToString(0x52696D51), "RimQ");
  EXPECT_STREQ(osTypeToString(0x41414620), "AAF ");
}

}  // namespace
