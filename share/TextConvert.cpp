/*
 * Converts text between UTF-8, UTF-32, UTF-16 and MacRoman, and escapes or unescapes it for XML,
 * URLs and C strings. The escaping functions write through Out, which takes a piece such as
 * "&amp;" whole or not at all and holds back one byte, so that finish can add the terminator.
 * utf8CharLength judges a sequence by its first byte, utf8Decode checks the rest of it, and the
 * other UTF-8 readers build on these two. Some functions return static storage that later calls
 * overwrite, so their results must be used or copied soon.
 */
#include "share/TextConvert.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "share/str/CStr.h"

static_assert(sizeof(wchar_t) == 4, "wide characters are UTF-32 code points");

namespace {

const char ReplacementChar[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes into dst[0 .. size-1), whole pieces only, keeping the terminator's room.
class Out {
 public:
  Out(char* dst, int size) : m_dst(dst), m_size(size), m_pos(0) {}
  bool ok() const { return m_dst && m_size > 0; }
  // Needs ok() to hold: with size 0 the difference would be -1, which as a size_t lets everything
  // in. With size 8 and 5 bytes written, 2 are left, so a 3-byte piece is refused.
  bool fits(size_t n) const { return static_cast<size_t>(m_size - 1 - m_pos) >= n; }
  bool full() const { return m_pos >= m_size - 1; }
  bool put(const char* p, size_t n) {
    if (!fits(n)) return false;
    std::memcpy(m_dst + m_pos, p, n);
    m_pos += static_cast<int>(n);
    return true;
  }
  bool put(char c) { return put(&c, 1); }
  int finish() {
    m_dst[m_pos] = '\0';
    return m_pos;
  }

 private:
  char* m_dst;
  int m_size;
  int m_pos;
};

// Whether XML 1.0 allows the code point as a character.
bool isXmlChar(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// "%XX" with upper-case hexadecimal digits.
void percentHex(char* out, unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  out[0] = '%';
  out[1] = digits[c >> 4];
  out[2] = digits[c & 0xF];
  // Four bytes are written in all, so the caller's buffer needs room for the terminator besides
  // the three characters it uses.
  out[3] = '\0';
}

bool isUrlEscaped(unsigned char c) {
  // Tab, line feed and carriage return are left out of these ranges, while the space (32) is in.
  if ((c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 32)) return true;
  // strchr also finds the terminator of the list, hence the separate test for 0. Characters such
  // as "/", ":", "?" and "&" are not listed and stay as they are.
  return std::strchr("\"#%;<>[]\\^`{}|", c) != nullptr && c != 0;
}

}  // namespace

// ------------------------------------------------------------------ UTF-8

size_t utf8CutLength(const char* text, size_t length, size_t maxBytes) {
  if (!text || length <= maxBytes) return text ? length : 0;
  // text[n] is the first byte left out. If it is a continuation byte the cut lies inside a
  // character, so it moves back to the lead byte: for 61 C3 A9 and a limit of 2, text[2] is A9, n
  // becomes 1, and just the "a" remains.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string utf8Prefix(const char* text, size_t maxBytes) {
  if (!text) return std::string();
  return std::string(text, utf8CutLength(text, std::strlen(text), maxBytes));
}

std::string utf8Prefix(const std::string& text, size_t maxBytes) {
  return text.substr(0, utf8CutLength(text.data(), text.size(), maxBytes));
}

size_t copyUtf8Prefix(char* out, size_t size, const char* text) {
  if (!out || size == 0) return 0;
  // One byte of size is kept for the terminator; the returned count leaves it out.
  size_t n = text ? utf8CutLength(text, std::strlen(text), size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

int utf8CharLength(const char* p, int n) {
  // A length of 0 or a NUL means the end of the text. A negative n means that the text is
  // terminated and has no other bound.
  if (n == 0 || !p || *p == '\0') return 0;
  unsigned char c = static_cast<unsigned char>(*p);
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // A continuation byte, or a byte from 0xF8 up, cannot start a character. Lead bytes that can
  // start only invalid sequences, such as 0xC0, still get a length here and are refused by
  // utf8Decode.
  return -1;
}

int utf8Decode(const char* p, int n, uint32_t* cp) {
  int len = utf8CharLength(p, n);
  if (len <= 0) return len;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (len == 1) {
    if (cp) *cp = u[0];
    return 1;
  }
  if (n >= 0 && n < len) return -1;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. E2 82 AC gives 2, then 0x82, then 0x20AC.
  uint32_t c = u[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    // A NUL (the end of the text) is no continuation byte, so a truncated
    // sequence is never read past its end.
    if ((u[i] & 0xC0) != 0x80) return -1;
    c = (c << 6) | (u[i] & 0x3F);
  }
  // The smallest code point that needs each length. It rejects overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  if (cp) *cp = c;
  return len;
}

// A null pointer passes just with length 0, and a NUL among the n bytes makes the text invalid.
bool isValidUtf8(const char* p, int n) {
  if (!p) return n == 0;
  for (int i = 0; i < n;) {
    if (p[i] == '\0') return false;
    int len = utf8Decode(p + i, n - i, nullptr);
    if (len <= 0) return false;
    i += len;
  }
  return true;
}

int encodeUtf8(char* out, long codePoint) {
  // The range is what four bytes can hold, so surrogates and values above 0x10FFFF are encoded
  // too; callers filter them where it matters. The buffer needs 5 bytes, and stays untouched when
  // the result is -1.
  if (codePoint < 0 || codePoint >= 0x200000) return -1;
  unsigned long c = static_cast<unsigned long>(codePoint);
  int n;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out[n] = '\0';
  return n;
}

int utf32ToUtf8(char* dst, const wchar_t* src, int size) {
  if (!src) {
    if (dst && size >= 0) dst[0] = '\0';
    return 0;
  }
  // Without a destination this measures, and the result is an upper bound: a value out of range
  // counts 6 although the conversion writes one blank for it.
  if (!dst) {
    int n = 0;
    for (const wchar_t* p = src; *p; ++p) {
      long c = static_cast<long>(*p);
      if (c < 0 || c > 0x1FFFFF) n += 6;
      else if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c < 0x10000) n += 3;
      else n += 4;
    }
    return n;
  }
  int n = 0;
  for (const wchar_t* p = src; *p; ++p) {
    long c = static_cast<long>(*p);
    char bytes[5];
    int len;
    if (c < 0 || c > 0x1FFFFF) {
      bytes[0] = ' ';
      len = 1;
    } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      std::memcpy(bytes, ReplacementChar, 3);
      len = 3;
    } else {
      len = encodeUtf8(bytes, c);
    }
    // Here size does not include the terminator: dst must have size + 1 bytes. A character that
    // does not fit whole ends the conversion.
    if (n + len > size) break;
    std::memcpy(dst + n, bytes, static_cast<size_t>(len));
    n += len;
  }
  dst[n] = '\0';
  return n;
}

int utf8ToUtf32(wchar_t* dst, const char* src, int max) {
  if (!src) return dst ? -1 : 0;
  // The measured count leaves out the terminator, while the conversion below counts it: "ab"
  // measures 2 but converts to 3 elements when max allows.
  if (!dst) {
    int n = 0;
    for (const char* p = src; *p;) {
      int len = utf8CharLength(p, -1);
      if (len < 0) {
        // A malformed byte adds a generous 6 to the estimate; the conversion itself fails with -1
        // on such a text.
        n += 6;
        ++p;
        continue;
      }
      ++n;
      // Step over the continuation bytes that are there, never past the end.
      ++p;
      for (int i = 1; i < len && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; ++i) ++p;
    }
    return n;
  }
  int count = 0;
  const char* p = src;
  while (count < max) {
    if (*p == '\0') {
      dst[count] = 0;
      return count + 1;
    }
    uint32_t c = 0;
    int len = utf8Decode(p, -1, &c);
    if (len < 0) return -1;
    dst[count++] = static_cast<wchar_t>(c);
    p += len;
  }
  // The room ran out before the end of the text was stored, so the result has no terminator: "ab"
  // with max 2 fills both elements and returns 2.
  return max;
}

// ---------------------------------------------------------------- escapes

int escapeXmlRoom(int n) { return n < 0 ? 1 : 6 * n + 1; }

int escapeXml(const char* src, char* dst, int size) {
  // The longest piece for one input byte is 6 bytes ("&quot;" or "&#127;"), which is what
  // escapeXmlRoom allows for.
  Out out(dst, size);
  if (!out.ok()) return 0;
  if (!src) return out.finish();
  for (const char* p = src; *p;) {
    unsigned char c = static_cast<unsigned char>(*p);
    const char* piece = nullptr;
    char ref[8];
    switch (c) {
      case '"': piece = "&quot;"; break;
      case '&': piece = "&amp;"; break;
      case '\'': piece = "&apos;"; break;
      case '<': piece = "&lt;"; break;
      case '>': piece = "&gt;"; break;
      default: break;
    }
    if (piece) {
      // Stops at the first piece that does not fit, so no reference is cut short: "a<b" with size
      // 5 gives "a", since "&lt;" needs 4 bytes and 3 are left.
      if (!out.put(piece, std::strlen(piece))) break;
      ++p;
      continue;
    }
    // As references these survive a parse: written plainly, line ends would be normalised and tabs
    // or line feeds in an attribute value would become spaces.
    if (c == 9 || c == 10 || c == 13 || c == 127) {
      std::snprintf(ref, sizeof ref, "&#%d;", c);
      if (!out.put(ref, std::strlen(ref))) break;
      ++p;
      continue;
    }
    if (c < 32) {
      // Control characters that XML 1.0 does not allow, not even as references.
      if (!out.put(' ')) break;
      ++p;
      continue;
    }
    if (c < 128) {
      if (!out.put(static_cast<char>(c))) break;
      ++p;
      continue;
    }
    uint32_t cp = 0;
    int len = utf8Decode(p, -1, &cp);
    if (len > 0 && isXmlChar(cp)) {
      if (!out.put(p, static_cast<size_t>(len))) break;
      p += len;
    } else {
      // A byte outside a well-formed sequence (or U+FFFE/U+FFFF): one
      // replacement character, then go on with the next byte.
      if (!out.put(ReplacementChar, 3)) break;
      // A well-formed character that XML does not allow is skipped whole, so EF BF BE yields one
      // replacement character and not three.
      p += len > 0 ? len : 1;
    }
  }
  return out.finish();
}

int unescapeXml(const char* src, char* dst, int size) {
  static const struct {
    const char* name;
    char ch;
  } entities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}};
  Out out(dst, size);
  if (!out.ok()) return 0;
  if (!src) return out.finish();
  for (const char* p = src; *p && !out.full();) {
    if (*p != '&') {
      out.put(*p++);
      continue;
    }
    bool done = false;
    for (const auto& e : entities) {
      size_t n = std::strlen(e.name);
      // Names match in any case, so "&AMP;" is accepted too. The comparison stops at the end of
      // the text, so a short remainder is not overrun.
      if (strNCaseCompare(p, e.name, static_cast<int>(n)) == 0) {
        out.put(e.ch);
        p += n;
        done = true;
        break;
      }
    }
    if (done) continue;
    // An ampersand that starts neither a known name nor a number is copied as it is, and the text
    // after it is read normally.
    if (p[1] != '#') {
      out.put(*p++);
      continue;
    }
    // A character reference: decimal, or hexadecimal after 'x'.
    const char* q = p + 2;
    int base = 10;
    if (*q == 'x' || *q == 'X') {
      base = 16;
      ++q;
    }
    unsigned long value = 0;
    bool digits = false;
    for (;; ++q) {
      int d = base == 16 ? hexValue(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
      if (d < 0) break;
      digits = true;
      // Once past the largest code point the value stops growing, so a long row of digits cannot
      // overflow it; the remaining digits are still consumed. "&#x20AC;" gives 0x20AC and is
      // written as E2 82 AC.
      if (value <= 0x10FFFF) value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
    }
    if (!digits) {
      // "&#" without a digit becomes a blank.
      out.put(' ');
    } else if (isXmlChar(static_cast<uint32_t>(value > 0x10FFFF ? 0x110000 : value))) {
      char bytes[5];
      int len = encodeUtf8(bytes, static_cast<long>(value));
      out.put(bytes, static_cast<size_t>(len));
    } else {
      // Reached for numbers that are no XML character, such as "&#0;" or a value beyond the
      // Unicode range.
      out.put(ReplacementChar, 3);
    }
    // Decoding resumes after the next ';' (or at the end of the text).
    const char* semi = std::strchr(q, ';');
    p = semi ? semi + 1 : q + std::strlen(q);
  }
  return out.finish();
}

int escapeUrlRoom(int n) { return n < 0 ? 1 : 3 * n + 1; }

int escapeUrl(const char* src, char* dst, int size) {
  Out out(dst, size);
  if (!out.ok()) return 0;
  if (!src) return out.finish();
  char hex[4];
  for (const char* p = src; *p && !out.full();) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Just the lead byte is examined, so the bytes after it are escaped without a check that they
    // continue the character.
    int len = utf8CharLength(p, -1);
    if (len == 1) {
      if (c != 9 && c != 10 && c != 13 && isUrlEscaped(c)) {
        percentHex(hex, c);
        if (!out.put(hex, 3)) out.put(static_cast<char>(c));
      } else {
        out.put(static_cast<char>(c));
      }
      ++p;
    } else if (len > 1) {
      // Every byte of the sequence as %XX; the sequence ends early at the end
      // of the text.
      bool fits = true;
      for (int i = 0; i < len && *p && fits; ++i, ++p) {
        percentHex(hex, static_cast<unsigned char>(*p));
        fits = out.put(hex, 3);
      }
      if (!fits) break;
    } else {
      // A byte that cannot start a character is replaced, not escaped.
      out.put('_');
      ++p;
    }
  }
  return out.finish();
}

int unescapeUrl(const char* src, char* dst, int size) {
  Out out(dst, size);
  if (!out.ok()) return 0;
  if (!src) return out.finish();
  for (const char* p = src; *p && !out.full();) {
    if (*p == '%') {
      int hi = hexValue(p[1]);
      // The second digit is read only if the first was one, so a "%" at the very end does not lead
      // past the terminator.
      int lo = hi >= 0 ? hexValue(p[2]) : -1;
      // "%00" would end the text: it stays as it is, like any "%" that is
      // not followed by two hexadecimal digits.
      if (hi >= 0 && lo >= 0 && (hi | lo) != 0) {
        // "%41" gives 4 * 16 + 1 = 65, an "A". The output is not read again, so "%2541" becomes
        // "%41" and stays that.
        out.put(static_cast<char>(hi * 16 + lo));
        p += 3;
        continue;
      }
    }
    out.put(*p++);
  }
  return out.finish();
}

int cEscapeRoom(int n) { return n < 0 ? 1 : 2 * n + 1; }

int cEscape(char* dst, int size, const char* src, bool encode) {
  // Unlike in the functions above, the destination comes first. The flag picks the direction:
  // control characters to backslash pairs, or back.
  Out out(dst, size);
  if (!out.ok()) return 0;
  if (!src) return out.finish();
  for (const char* p = src; *p && !out.full();) {
    char c = *p;
    if (encode) {
      const char* pair = c == '\b' ? "\\b" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
      if (pair) {
        if (!out.put(pair, 2)) break;
      } else {
        out.put(c);
      }
      ++p;
      continue;
    }
    if (c == '\\') {
      // For a backslash at the end of the text this is the terminator, which matches no letter, so
      // the backslash is copied. A pair with an unknown letter keeps its backslash in the same
      // way.
      char d = p[1];
      char ctl = d == 'b' ? '\b' : d == 'n' ? '\n' : d == 'r' ? '\r' : d == 't' ? '\t' : '\0';
      if (ctl) {
        out.put(ctl);
        p += 2;
        continue;
      }
    }
    out.put(c);
    ++p;
  }
  return out.finish();
}

// -------------------------------------------------------- UTF-16 strings

int cfStringToCString(const std::u16string* text, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  // The buffer holds a terminated empty text even when the string is null.
  buf[0] = '\0';
  if (!text) return 0;
  Out out(buf, size);
  const std::u16string& u = *text;
  for (size_t i = 0; i < u.size() && !out.full(); ++i) {
    unsigned long c = u[i];
    if (c == 0) break;
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // low unit is then skipped.
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        ++i;
      } else {
        // A unit that cannot be converted.
        c = '.';
      }
    }
    char bytes[5];
    int len = encodeUtf8(bytes, static_cast<long>(c));
    // Whole characters only: a text that does not fit is cut before the first
    // character that would not fit.
    if (!out.put(bytes, static_cast<size_t>(len))) break;
  }
  return out.finish();
}

const char* cfStringToTempCString(const std::u16string* text) {
  static char buffers[10][512];
  static int next = 0;
  char* buf = buffers[next];
  // The buffers are used in turn, so a result stays intact through the next nine calls and is
  // overwritten by the tenth. Texts are cut to at most 511 bytes.
  next = (next + 1) % 10;
  cfStringToCString(text, buf, sizeof buffers[0]);
  return buf;
}

namespace {

std::u16string utf16OfValidUtf8(const char* text, size_t n) {
  std::u16string u;
  // Enough for the whole result: no UTF-8 sequence produces more UTF-16 units than it has bytes.
  u.reserve(n);
  for (size_t i = 0; i < n;) {
    uint32_t c = 0;
    int len = utf8Decode(text + i, static_cast<int>(n - i), &c);
    if (len <= 0) break;
    if (c >= 0x10000) {
      // The reverse of the joining above: 0x1F600 leaves 0xF600, whose upper part 0x3D gives D83D
      // and whose lower ten bits 0x200 give DE00.
      c -= 0x10000;
      u.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      u.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      u.push_back(static_cast<char16_t>(c));
    }
    i += static_cast<size_t>(len);
  }
  return u;
}

std::u16string utf16OfMacRoman(const char* text) {
  CStr utf8(text);
  utf8.convert(ConvertMacRomanToUtf8, nullptr);
  return utf16OfValidUtf8(utf8.getString(), static_cast<size_t>(utf8.getLength()));
}

}  // namespace

std::optional<std::u16string> createCFString(const char* text, bool utf8First) {
  if (!text) return std::nullopt;
  size_t n = std::strlen(text);
  bool utf8 = isValidUtf8(text, static_cast<int>(n));
  // With utf8First false even valid UTF-8 is read as MacRoman, byte by byte, so C3 A9 is taken as
  // two characters.
  if (utf8First && utf8) return utf16OfValidUtf8(text, n);
  // Every byte is a MacRoman character, so that reading never fails.
  return utf16OfMacRoman(text);
}

// ------------------------------------------------------------ small texts

const char* osTypeToString(uint32_t code) {
  static char text[5];
  // The most significant byte comes first whatever the machine's byte order: 0x54455854 reads
  // "TEXT". A zero byte ends the string early, and the next call overwrites it.
  text[0] = static_cast<char>((code >> 24) & 0xFF);
  text[1] = static_cast<char>((code >> 16) & 0xFF);
  text[2] = static_cast<char>((code >> 8) & 0xFF);
  text[3] = static_cast<char>(code & 0xFF);
  text[4] = '\0';
  return text;
}

int strNCaseCompare(const char* a, const char* b, int n) {
  // Two null pointers are equal, and a null one sorts before any text.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (int i = 0; i < n; ++i) {
    // tolower needs the unsigned value; the comparison is then made on signed bytes, so bytes from
    // 0x80 up sort before ASCII.
    signed char ca = static_cast<signed char>(std::tolower(static_cast<unsigned char>(a[i])));
    signed char cb = static_cast<signed char>(std::tolower(static_cast<unsigned char>(b[i])));
    if (ca < cb) return -1;
    if (ca > cb) return 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int strCaseCompare(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  size_t la = std::strlen(a);
  // Length is decided first: "z" against "ab" gives -1. After that, comparing strlen(a) characters
  // is enough, because the end of a shorter b shows up as a difference.
  if (la < std::strlen(b)) return -1;
  return strNCaseCompare(a, b, static_cast<int>(la));
}

char* trimLeading(char* text, char ch) {
  if (!text || !*text) return text;
  char* p = text;
  // A space stands for all white space, while another character matches just itself; trimTrailing
  // follows the same rule.
  if (ch == ' ') {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  } else {
    while (*p && *p == ch) ++p;
  }
  // The ranges overlap, which memmove permits; the extra byte carries the terminator along.
  if (p != text) std::memmove(text, p, std::strlen(p) + 1);
  return text;
}

char* trimTrailing(char* text, char ch) {
  if (!text || !*text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && (ch == ' ' ? std::isspace(static_cast<unsigned char>(text[n - 1])) != 0 : text[n - 1] == ch)) --n;
  // A text made up wholly of trimmed characters becomes empty.
  text[n] = '\0';
  return text;
}

const char* getLeafName(const char* path, char separator) {
  if (!path) return path;
  const char* p = std::strrchr(path, separator);
  // Backslashes are tried when "/" was asked for and the path has none. The result points into the
  // path itself, and is empty when the path ends in the separator.
  if (!p && separator == '/') p = std::strrchr(path, '\\');
  return p ? p + 1 : path;
}
