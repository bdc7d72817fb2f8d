/*
 * Keeps a byte text in one zero-filled heap buffer, with m_length as its size and a NUL behind the
 * last byte. Storage routines at the top size the buffer; constructors fill it directly,
 * assignments and conversions go through setBytes, and the inserting calls share insertBytes.
 * Editing calls must restore length and terminator together, because some searches run to the NUL
 * while others count m_length bytes. Arguments may point into the string's own buffer, so text is
 * moved or copied before that buffer is overwritten or freed.
 */
#include "share/str/CStr.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "share/PatternMatch.h"
#include "share/TList.h"
#include "share/TextConvert.h"
#include "share/str/StrConvert.h"

namespace {

// Every buffer carries this many spare bytes beyond the request.
const int SpareBytes = 16;
// The largest request the capacity (an int) can hold with its spare bytes.
const int MaxRequest = INT_MAX - SpareBytes;

// The shared byte handed out by operator[] for positions outside the text.
char dummyByte = 0;

// std::less gives a total order even for pointers into unrelated blocks, where the built-in <
// promises none. The spare bytes count as part of the buffer.
bool overlaps(const char* p, const char* buf, int capacity) {
  std::less_equal<const char*> le;
  std::less<const char*> lt;
  return p && le(buf, p) && lt(p, buf + capacity);
}

// Changes nothing in the value: it asserts that n and its terminator fit a request, then narrows
// it to int.
int clampLength(size_t n) {
  CSTR_ASSERT(n <= static_cast<size_t>(MaxRequest - 1));
  return static_cast<int>(n);
}

// Length of the UTF-8 form of UTF-16 units; unpaired surrogates count as
// U+FFFD (3 bytes).
size_t utf8LengthOfUtf16(const UniChar* u, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    unsigned c = u[i];
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      // A valid pair is one code point of four bytes, so its second unit is skipped here.
      n += 4;
      ++i;
    } else {
      n += 3;
    }
  }
  return n;
}

// Writes the UTF-8 form of UTF-16 units (unpaired surrogates as U+FFFD).
size_t writeUtf8OfUtf16(const UniChar* u, size_t count, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    unsigned long c = u[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < count && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    // encodeUtf8 also writes a NUL behind each character; the next one overwrites it, and the last
    // needs the extra byte the caller reserved.
    n += static_cast<size_t>(encodeUtf8(out + n, static_cast<long>(c)));
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- storage

void CStr::allocate(int dwAllocSize) {
  CSTR_ASSERT(dwAllocSize > 0);
  CSTR_ASSERT(dwAllocSize <= MaxRequest);
  m_pBuf = static_cast<char*>(std::calloc(static_cast<size_t>(dwAllocSize) + SpareBytes, 1));
  CSTR_ASSERT(m_pBuf);
  m_capacity = dwAllocSize + SpareBytes;
  m_length = 0;
}

// Growing loses the text and sets the length to 0, while a buffer that is large enough is left as
// it is. Callers therefore have to write text, length and terminator anew in both cases.
void CStr::reserveDiscard(int dwSize) {
  CSTR_ASSERT(dwSize > 0);
  if (dwSize <= m_capacity) return;
  std::free(m_pBuf);
  m_pBuf = nullptr;
  allocate(dwSize);
}

// Growing moves m_length bytes into the new buffer; its zero fill supplies the terminator. The old
// buffer is freed last because it is the source of the copy.
void CStr::reserveKeep(int dwSize) {
  CSTR_ASSERT(dwSize > 0);
  if (dwSize <= m_capacity) return;
  char* old = m_pBuf;
  int length = m_length;
  allocate(dwSize);
  std::memcpy(m_pBuf, old, static_cast<size_t>(length));
  m_length = length;
  std::free(old);
}

void CStr::setBytes(const char* source, int dwSize) {
  CSTR_ASSERT(source && dwSize >= 0);
  if (overlaps(source, m_pBuf, m_capacity)) {
    // A part of our own text: it is never longer than the buffer, so the
    // bytes can be moved in place.
    std::memmove(m_pBuf, source, static_cast<size_t>(dwSize));
  } else {
    // The source lies outside our buffer here, so releasing the old one cannot take the bytes away
    // before they are copied.
    reserveDiscard(dwSize + 1);
    std::memcpy(m_pBuf, source, static_cast<size_t>(dwSize));
  }
  m_length = dwSize;
  m_pBuf[m_length] = '\0';
}

void CStr::setFromUtf16(const UniChar* units, size_t count) {
  // Sized exactly from the text: a UTF-16 unit can need three UTF-8 bytes.
  int n = clampLength(utf8LengthOfUtf16(units, count));
  reserveDiscard(n + 1);
  writeUtf8OfUtf16(units, count, m_pBuf);
  m_length = n;
  m_pBuf[n] = '\0';
}

// The terminator's position counts as outside too, so a write through the reference cannot remove
// it.
char& CStr::at(int i) {
  if (i < 0 || i >= m_length) {
    // Cleared on each such access, so that a byte stored through an earlier reference is not read
    // back.
    dummyByte = 0;
    return dummyByte;
  }
  return m_pBuf[i];
}

// ----------------------------------------------------------- construction

CStr::CStr() : m_pBuf(nullptr), m_length(0), m_capacity(0) { allocate(1); }

// The text starts empty; only the capacity follows the request, and anything below 1 is raised to
// 1.
CStr::CStr(CStrRoom room) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  allocate(room.bytes < 1 ? 1 : room.bytes);
}

CStr::CStr(const char* text) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  if (!text) {
    allocate(1);
    return;
  }
  int n = clampLength(std::strlen(text));
  allocate(n + 1);
  std::memcpy(m_pBuf, text, static_cast<size_t>(n));
  m_length = n;
}

// A literal nullptr would otherwise match several pointer constructors equally well and not
// compile.
CStr::CStr(std::nullptr_t) : CStr() {}

CStr::CStr(const char* text, ConvertKind kind) : CStr(text) { convert(kind); }

// Takes the length as given, so NUL bytes inside the data are kept and count towards m_length.
CStr::CStr(const void* bytes, size_t length) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  if (!bytes) {
    allocate(1);
    return;
  }
  int n = clampLength(length);
  allocate(n + 1);
  std::memcpy(m_pBuf, bytes, static_cast<size_t>(n));
  m_length = n;
}

CStr::CStr(const CStr& other) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  allocate(other.m_length + 1);
  std::memcpy(m_pBuf, other.m_pBuf, static_cast<size_t>(other.m_length));
  m_length = other.m_length;
}

// Copies the bytes from dwStart up to, but not including, end. For "abcdef", 2 and 4 give "cd", 2
// and 10 are cut to "cdef", and a start of 6 or more gives the empty text.
CStr::CStr(const CStr& source, int dwStart, int end) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  CSTR_ASSERT(dwStart >= 0 && end >= 0);
  CSTR_ASSERT(dwStart < end);
  if (source.m_length == 0 || dwStart >= source.m_length) {
    allocate(1);
    return;
  }
  if (end > source.m_length) end = source.m_length;
  int n = end - dwStart;
  allocate(n + 1);
  std::memcpy(m_pBuf, source.m_pBuf + dwStart, static_cast<size_t>(n));
  m_length = n;
}

// Keeps the part of the source that the pattern matched, from start up to end. No match, a null
// pattern or an empty match leaves the text empty.
CStr::CStr(const CStr& source, const char* pattern) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  int end = -1;
  int start = pattern ? patternFind(source.m_pBuf, pattern, &end) : -1;
  if (start < 0 || end <= start) {
    allocate(1);
    return;
  }
  int n = end - start;
  allocate(n + 1);
  std::memcpy(m_pBuf, source.m_pBuf + start, static_cast<size_t>(n));
  m_length = n;
}

CStr::CStr(const std::u16string& units) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  allocate(1);
  if (!units.empty()) setFromUtf16(units.data(), units.size());
}

// The first unit is the count of the units behind it, so no terminator is looked for. The one-byte
// buffer allocated first stays in place for a null or zero-length text.
CStr::CStr(const UniChar* lengthPrefixed) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  allocate(1);
  if (lengthPrefixed && lengthPrefixed[0] > 0) setFromUtf16(lengthPrefixed + 1, lengthPrefixed[0]);
}

// Catches a literal 0, which is an exact match for int; any other number fails the assertion.
CStr::CStr(int bogus) : m_pBuf(nullptr), m_length(0), m_capacity(0) {
  CSTR_ASSERT(bogus == 0);
  allocate(1);
}

CStr::~CStr() { std::free(m_pBuf); }

// Null empties the text but keeps the buffer. A text inside our own buffer is allowed, since
// setBytes moves it.
CStr& CStr::operator=(const char* text) {
  if (!text) {
    m_length = 0;
    m_pBuf[0] = '\0';
    return *this;
  }
  setBytes(text, clampLength(std::strlen(text)));
  return *this;
}

CStr& CStr::operator=(const CStr& other) {
  if (this == &other) return *this;
  setBytes(other.m_pBuf, other.m_length);
  return *this;
}

// With release the buffer is replaced by one sized for the new text, which gives back the room of
// a formerly long one; without it the capacity stays or grows. The conversion runs last, on the
// assigned text.
CStr& CStr::assign(const char* text, int kind, bool release) {
  if (release) {
    // The text may lie in the buffer being released: keep a copy first.
    CStr copy(text);
    std::free(m_pBuf);
    m_pBuf = nullptr;
    allocate(copy.m_length + 1);
    std::memcpy(m_pBuf, copy.m_pBuf, static_cast<size_t>(copy.m_length));
    m_length = copy.m_length;
  } else {
    *this = text;
  }
  return convert(kind);
}

// The first byte holds the length, so at most 255 bytes follow, and they need no terminator.
CStr& CStr::assignPascal(const unsigned char* pascalStr) {
  if (!pascalStr) strAssertFailed(__FILE__, __LINE__, "&pascalStr[1]");
  CStr copy(pascalStr + 1, pascalStr[0]);
  return *this = copy;
}

// ----------------------------------------------------------------- access

int CStr::toInt() const {
  errno = 0;
  long v = std::strtol(m_pBuf, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Reduces strcmp's result, of which just the sign is defined, to -1, 0 or 1.
int CStr::compare(const char* pszStr) const {
  CSTR_ASSERT(pszStr);
  int c = std::strcmp(m_pBuf, pszStr);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool operator==(const char* text, const CStr& str) { return str == text; }
bool operator!=(const char* text, const CStr& str) { return str != text; }

// ---------------------------------------------------------------- finding

int CStr::find(const char* pszStr) const {
  CSTR_ASSERT(pszStr);
  const char* p = std::strstr(m_pBuf, pszStr);
  return p ? static_cast<int>(p - m_pBuf) : -1;
}

// Searches m_length bytes and so looks past a NUL inside the text, which the strstr searches do
// not. The NUL itself is never reported.
int CStr::find(char ch) const {
  if (ch == '\0') return -1;
  const void* p = std::memchr(m_pBuf, ch, static_cast<size_t>(m_length));
  return p ? static_cast<int>(static_cast<const char*>(p) - m_pBuf) : -1;
}

bool CStr::contains(const char* text) const { return find(text) >= 0; }

bool CStr::contains(char ch) const { return find(ch) >= 0; }

// Counts matches that do not overlap: "aaaa" holds "aa" twice. An empty search text has to be
// turned away first, since a step of 0 would find the same place forever.
int CStr::count(int startPos, const char* pszStr) const {
  CSTR_ASSERT(startPos >= 0 && pszStr);
  size_t step = std::strlen(pszStr);
  if (step == 0 || startPos >= m_length) return 0;
  int n = 0;
  for (const char* p = std::strstr(m_pBuf + startPos, pszStr); p; p = std::strstr(p + step, pszStr)) ++n;
  return n;
}

// nth starts at 1 and matches do not overlap: in "abcabc" the second "abc" is at 3.
int CStr::findNth(int nth, const char* pszStr) const {
  CSTR_ASSERT(nth > 0 && pszStr);
  size_t step = std::strlen(pszStr);
  if (step == 0) return -1;
  for (const char* p = std::strstr(m_pBuf, pszStr); p; p = std::strstr(p + step, pszStr)) {
    if (--nth == 0) return static_cast<int>(p - m_pBuf);
  }
  return -1;
}

// Steps over whole matches from the left, so "aa" in "aaa" is reported at 0; reverseFind tries
// every position from the end and reports 1.
int CStr::findLast(const char* pszStr) const {
  CSTR_ASSERT(pszStr);
  size_t step = std::strlen(pszStr);
  if (step == 0) return -1;
  int last = -1;
  for (const char* p = std::strstr(m_pBuf, pszStr); p; p = std::strstr(p + step, pszStr)) {
    last = static_cast<int>(p - m_pBuf);
  }
  return last;
}

int CStr::findLast(char ch) const {
  if (ch == '\0') return -1;
  for (int i = m_length - 1; i >= 0; --i) {
    if (m_pBuf[i] == ch) return i;
  }
  return -1;
}

int CStr::reverseFind(const char* str, int stepLimit) const {
  CSTR_ASSERT(str);
  size_t n = std::strlen(str);
  // stepLimit counts the steps back from the last byte, so one more position than that is tried:
  // length 10 and limit 3 try 9, 8, 7 and 6. The wider type keeps the subtraction from
  // overflowing, and for an empty text the loop does not run.
  long long lowest = static_cast<long long>(m_length) - 1 - stepLimit;
  if (lowest < 0) lowest = 0;
  for (long long p = m_length - 1; p >= lowest; --p) {
    if (std::strncmp(m_pBuf + p, str, n) == 0) return static_cast<int>(p);
  }
  return -1;
}

int CStr::reverseFind(char ch, int stepLimit) const {
  if (ch == '\0') return -1;
  long long lowest = static_cast<long long>(m_length) - 1 - stepLimit;
  if (lowest < 0) lowest = 0;
  for (long long p = m_length - 1; p >= lowest; --p) {
    if (m_pBuf[p] == ch) return static_cast<int>(p);
  }
  return -1;
}

// ---------------------------------------------------------------- editing

CStr& CStr::insertBytes(int pos, const char* bytes, int length) {
  if (length <= 0) return *this;
  // Written as a subtraction because adding the two lengths first could overflow.
  CSTR_ASSERT(length <= MaxRequest - 1 - m_length);
  int total = m_length + length;
  if (total + 1 > m_capacity || overlaps(bytes, m_pBuf, m_capacity)) {
    // Rebuild from copies: the new text may come from our own buffer.
    CStr head(m_pBuf, static_cast<size_t>(pos));
    CStr middle(bytes, static_cast<size_t>(length));
    CStr tail(m_pBuf + pos, static_cast<size_t>(m_length - pos));
    reserveDiscard(total + 1);
    std::memcpy(m_pBuf, head.m_pBuf, static_cast<size_t>(head.m_length));
    std::memcpy(m_pBuf + pos, middle.m_pBuf, static_cast<size_t>(length));
    std::memcpy(m_pBuf + pos + length, tail.m_pBuf, static_cast<size_t>(tail.m_length));
  } else {
    // The tail is moved before the new bytes overwrite its place; memmove is needed because its
    // old and new ranges can overlap.
    std::memmove(m_pBuf + pos + length, m_pBuf + pos, static_cast<size_t>(m_length - pos));
    std::memcpy(m_pBuf + pos, bytes, static_cast<size_t>(length));
  }
  m_length = total;
  m_pBuf[m_length] = '\0';
  return *this;
}

CStr& CStr::append(const char* pszStr) {
  CSTR_ASSERT(pszStr);
  return insertBytes(m_length, pszStr, clampLength(std::strlen(pszStr)));
}

CStr& CStr::append(const CStr& text) { return insertBytes(m_length, text.m_pBuf, text.m_length); }

CStr& CStr::operator+=(const char* text) { return append(text); }

CStr& CStr::operator+=(const CStr& text) { return append(text); }

// A NUL is ignored, as it would end the text early. An empty string with a capacity of 17 first
// grows at length 15, with a request of 18 that gives 34.
CStr& CStr::appendChar(char ch) {
  if (ch == '\0') return *this;
  // Grows by exactly one request when the byte and its terminator would reach
  // the capacity, so a string grown byte by byte reallocates every 16 bytes.
  if (m_length + 2 >= m_capacity) reserveKeep(m_length + 3);
  m_pBuf[m_length++] = ch;
  m_pBuf[m_length] = '\0';
  return *this;
}

CStr& CStr::operator+=(char ch) {
  CSTR_ASSERT(ch);
  return appendChar(ch);
}

CStr& CStr::prepend(const char* pszStr) {
  CSTR_ASSERT(pszStr);
  return insertBytes(0, pszStr, clampLength(std::strlen(pszStr)));
}

// A position equal to the length appends; one beyond it leaves the text unchanged.
CStr& CStr::insert(int dwPos, const char* pszStr) {
  CSTR_ASSERT(dwPos >= 0 && pszStr);
  if (dwPos > m_length) return *this;
  return insertBytes(dwPos, pszStr, clampLength(std::strlen(pszStr)));
}

CStr& CStr::erase(int pos, int len) {
  CSTR_ASSERT(pos >= 0 && len >= 0);
  if (pos >= m_length || len == 0) return *this;
  // Compares with what is left instead of adding pos and len, which could overflow. On "abcdef",
  // erase(4, 10) is cut to two bytes and leaves "abcd".
  if (len > m_length - pos) len = m_length - pos;
  std::memmove(m_pBuf + pos, m_pBuf + pos + len, static_cast<size_t>(m_length - pos - len));
  m_length -= len;
  m_pBuf[m_length] = '\0';
  return *this;
}

// Replaces non-overlapping matches from startPos on, in two passes: count() gives the final size,
// then the text is rebuilt from a copy. Inserted text is not searched again, so a new text that
// contains the old one does not loop.
CStr& CStr::replace(int startPos, const char* pszOld, const char* pszNew) {
  CSTR_ASSERT(startPos >= 0 && pszOld && pszNew);
  size_t oldLen = std::strlen(pszOld);
  if (startPos >= m_length || oldLen == 0) return *this;
  int occurrences = count(startPos, pszOld);
  if (occurrences == 0) return *this;
  // Copies first: the texts may point into this string's own buffer.
  CStr source(*this);
  CStr oldText(pszOld);
  CStr newText(pszNew);
  // "a-b-c" with "-" replaced by "--" needs 5 + 2 * (2 - 1) = 7 bytes. The product is taken in
  // long long because it can exceed an int before the assertion sees it.
  long long total = static_cast<long long>(m_length) +
                    static_cast<long long>(occurrences) * (newText.m_length - oldText.m_length);
  CSTR_ASSERT(total < MaxRequest);
  // The buffer may stay the same one, in which case the output overwrites the old text; reading
  // from source keeps that harmless.
  reserveDiscard(static_cast<int>(total) + 1);
  char* out = m_pBuf;
  std::memcpy(out, source.m_pBuf, static_cast<size_t>(startPos));
  out += startPos;
  const char* p = source.m_pBuf + startPos;
  for (const char* hit = std::strstr(p, oldText.m_pBuf); hit; hit = std::strstr(p, oldText.m_pBuf)) {
    std::memcpy(out, p, static_cast<size_t>(hit - p));
    out += hit - p;
    std::memcpy(out, newText.m_pBuf, static_cast<size_t>(newText.m_length));
    out += newText.m_length;
    p = hit + oldText.m_length;
  }
  size_t rest = std::strlen(p);
  std::memcpy(out, p, rest);
  out += rest;
  m_length = static_cast<int>(out - m_pBuf);
  m_pBuf[m_length] = '\0';
  return *this;
}

CStr& CStr::replace(const char* pszOld, const char* pszNew) {
  CSTR_ASSERT(pszOld && pszNew);
  return replace(0, pszOld, pszNew);
}

CStr& CStr::remove(const char* text) {
  if (!text || !*text) return *this;
  return replace(0, text, "");
}

CStr& CStr::replaceChar(char oldChar, char newChar) {
  // Writing a NUL would end the text for the strstr searches while m_length still counted the
  // rest.
  CSTR_ASSERT(oldChar && newChar);
  for (int i = 0; i < m_length; ++i) {
    if (m_pBuf[i] == oldChar) m_pBuf[i] = newChar;
  }
  return *this;
}

CStr& CStr::truncate(int n) {
  // A negative count (say, a position that was not found) leaves the text.
  if (n >= 0 && n < m_length) {
    m_length = n;
    m_pBuf[n] = '\0';
  }
  return *this;
}

// Cuts to at most n bytes without splitting a UTF-8 character: "a" followed by the two bytes of an
// accented letter, cut to 2, leaves "a".
CStr& CStr::truncateAtCharacter(int n) {
  if (n < 0 || n >= m_length) return *this;
  return truncate(static_cast<int>(utf8CutLength(m_pBuf, static_cast<size_t>(m_length), static_cast<size_t>(n))));
}

// Changes ASCII letters alone, whatever the locale; bytes of multi-byte UTF-8 characters lie above
// that range and stay intact.
CStr& CStr::makeLower() {
  for (int i = 0; i < m_length; ++i) {
    if (m_pBuf[i] >= 'A' && m_pBuf[i] <= 'Z') m_pBuf[i] = static_cast<char>(m_pBuf[i] - 'A' + 'a');
  }
  return *this;
}

CStr& CStr::makeUpper() {
  for (int i = 0; i < m_length; ++i) {
    if (m_pBuf[i] >= 'a' && m_pBuf[i] <= 'z') m_pBuf[i] = static_cast<char>(m_pBuf[i] - 'a' + 'A');
  }
  return *this;
}

namespace {
bool isTrimByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // Blank and the control bytes below it, NUL excepted; UTF-8 bytes from 128 up are kept.
  return u >= 1 && u <= 32;
}
}  // namespace

CStr& CStr::trimLeft() {
  int i = 0;
  while (i < m_length && isTrimByte(m_pBuf[i])) ++i;
  return erase(0, i);
}

CStr& CStr::trimRight() {
  int n = m_length;
  while (n > 0 && isTrimByte(m_pBuf[n - 1])) --n;
  m_length = n;
  m_pBuf[n] = '\0';
  return *this;
}

CStr& CStr::trim() {
  // Trimming the end first leaves fewer bytes for trimLeft to move.
  trimRight();
  return trimLeft();
}

// ------------------------------------------------------------------ other

int CStr::copyTo(char* buf, int size) const {
  CSTR_ASSERT(buf);
  if (size < 1) return 0;
  int n = m_length < size - 1 ? m_length : size - 1;
  std::memcpy(buf, m_pBuf, static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

// Counts separators plus one, so "a,b," has three fields, while split returns two items for it; an
// empty text has none.
int CStr::countFields(char separator) const {
  if (m_length == 0) return 0;
  int n = 1;
  for (int i = 0; i < m_length; ++i) {
    if (m_pBuf[i] == separator) ++n;
  }
  return n;
}

// Returns a new list that the string does not keep. Empty fields between separators become empty
// items, so "a,,b" gives three; nothing is added for an empty rest after the last separator.
TList<CStr>* CStr::split(char separator) const {
  TList<CStr>* list = new TList<CStr>();
  int fieldStart = 0;
  for (int i = 0; i < m_length; ++i) {
    if (m_pBuf[i] != separator) continue;
    list->addTail(new CStr(m_pBuf + fieldStart, static_cast<size_t>(i - fieldStart)));
    fieldStart = i + 1;
  }
  if (fieldStart < m_length) {
    list->addTail(new CStr(m_pBuf + fieldStart, static_cast<size_t>(m_length - fieldStart)));
  }
  return list;
}

std::u16string CStr::createCFString() const {
  // The leading :: is needed because the member's own name hides the free function. A failed
  // conversion gives the empty text.
  std::optional<std::u16string> u = ::createCFString(m_pBuf, true);
  return u ? *u : std::u16string();
}

// Writes no terminator, so the returned count is the only mark of the end. With room for 2 units,
// a letter followed by a surrogate pair gives 1.
int CStr::getUniChars(UniChar* units, int max) const {
  if (!units || max <= 0) return 0;
  std::u16string u = createCFString();
  int n = static_cast<int>(u.size()) < max ? static_cast<int>(u.size()) : max;
  // Never end on the first half of a surrogate pair whose second half was cut.
  if (n > 0 && n < static_cast<int>(u.size()) && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
  std::memcpy(units, u.data(), static_cast<size_t>(n) * sizeof(UniChar));
  return n;
}

// ------------------------------------------------------------------ format

CStr& CStr::format(const char* fmt, ...) {
  CSTR_ASSERT(fmt);
  va_list args;
  va_start(args, fmt);
  formatV(fmt, args);
  va_end(args);
  return *this;
}

CStr& CStr::formatV(const char* fmt, va_list args) {
  CSTR_ASSERT(fmt);
  // The room is the format's length plus 513 bytes for what the arguments add and the terminator.
  int room = clampLength(std::strlen(fmt) + 513);
  // Formatted into a buffer of its own, so that an argument may be this
  // string's own text.
  std::unique_ptr<char[]> out(new char[static_cast<size_t>(room)]());
  va_list copy;
  // Formatting consumes the list it is given; the copy leaves the caller's args untouched.
  va_copy(copy, args);
  strFormatV(out.get(), room, fmt, copy);
  va_end(copy);
  reserveDiscard(room);
  // Provides the terminator as well, since the copy below takes just the m_length bytes.
  std::memset(m_pBuf, 0, static_cast<size_t>(m_capacity));
  m_length = static_cast<int>(std::strlen(out.get()));
  std::memcpy(m_pBuf, out.get(), static_cast<size_t>(m_length));
  return *this;
}

// ----------------------------------------------------------------- convert

CStr& CStr::convert(int kind, const char* charset) {
  if (!m_pBuf) return *this;
  std::string result;
  // The converted text is built in result, so the source stays intact while it is read; when
  // strConvert returns false the string keeps its text.
  if (!strConvert(kind, charset, m_pBuf, m_length, m_capacity, result)) return *this;
  setBytes(result.data(), clampLength(result.size()));
  return *this;
}
