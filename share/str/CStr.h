#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "share/str/ConvertKind.h"
#include "share/str/StrAssert.h"

template <class T>
class TList;

// One UTF-16 code unit, as file-system names and the platform's strings use.
using UniChar = char16_t;

// Room for the capacity constructor: CStr buf(CStrRoom{1024}) is an empty
// string with room for 1024 bytes (the terminator counts).
struct CStrRoom {
  int bytes;
};

// The program's 8-bit string: an owned, NUL-terminated byte string that holds
// UTF-8 by convention (and, while it is being converted, MacRoman, Windows
// ANSI, UTF-16LE or UTF-32LE bytes).
//
// Storage: a heap buffer that is never null, the length before the
// terminator and the capacity allocated. A request for n bytes that exceeds
// the capacity allocates exactly n + 16 bytes (no doubling); shrinking never
// reallocates. Positions are byte indexes from 0; an absent result is -1.
// Null texts, negative positions and other precondition violations end the
// process through CSTR_ASSERT; ordinary input (empty strings, positions past
// the end, empty matches) is always accepted.
class CStr {
 public:
  // Construction and assignment.
  CStr();
  explicit CStr(CStrRoom room);                  // empty, room for n bytes (n < 1 counts as 1)
  CStr(const char* text);                        // copy; null gives the empty string
  CStr(std::nullptr_t);                          // the empty string
  CStr(const char* text, ConvertKind kind);      // copy, then convert(kind)
  CStr(const void* bytes, size_t length);        // exactly length bytes; null gives empty
  CStr(const CStr& other);
  CStr(const CStr& source, int start, int end);  // substring [start, end), end clipped
  CStr(const CStr& source, const char* pattern); // first match of a glob or small regex
  explicit CStr(const std::u16string& units);    // UTF-8 of UTF-16 text
  explicit CStr(const UniChar* lengthPrefixed);  // first unit = count of the units that follow
  CStr(int bogus);                               // guard: a literal 0 gives the empty string
  virtual ~CStr();

  CStr& operator=(const char* text);
  CStr& operator=(const CStr& other);
  // Optionally releases the buffer first, copies the text, then converts it.
  CStr& assign(const char* text, int kind = ConvertNone, bool release = false);
  // A Pascal string: the first byte is the count of the bytes that follow.
  CStr& assignPascal(const unsigned char* pascalStr);

  // Access.
  int getLength() const { return m_length; }
  int getCapacity() const { return m_capacity; }
  const char* getString() const { return m_pBuf; }
  operator const char*() const { return m_pBuf; }
  bool isEmpty() const { return m_length == 0; }
  // The byte at i for 0 <= i < length, else a shared dummy byte (reset to 0
  // on every such access), so out-of-range writes change nothing.
  // (A template so that every integer type matches it better than the
  // built-in subscript through the conversion to const char*.)
  template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
  char& operator[](I i) { return at(inRange(i) ? static_cast<int>(i) : -1); }
  template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
  char operator[](I i) const { return inRange(i) ? m_pBuf[static_cast<int>(i)] : '\0'; }
  int toInt() const;                         // decimal value, atoi rules, clamped to int
  int compare(const char* text) const;       // byte-wise: -1, 0 or 1
  bool operator==(const char* text) const { return compare(text) == 0; }
  bool operator!=(const char* text) const { return compare(text) != 0; }
  bool operator==(const CStr& other) const { return compare(other.m_pBuf) == 0; }
  bool operator!=(const CStr& other) const { return compare(other.m_pBuf) != 0; }

  // Finding: byte-wise and case-sensitive.
  int find(const char* text) const;
  int find(char ch) const;
  bool contains(const char* text) const;
  bool contains(char ch) const;
  int count(int startPos, const char* text) const;  // non-overlapping, from startPos
  int findNth(int nth, const char* text) const;     // nth (1-based) non-overlapping occurrence
  int findLast(const char* text) const;             // last of a non-overlapping left-to-right scan
  int findLast(char ch) const;
  // Tries the start positions length-1, length-2, ... (at most stepLimit + 1
  // of them, never below 0) and returns the first one where the text occurs.
  int reverseFind(const char* text, int stepLimit = 0x7FFFFFFF) const;
  int reverseFind(char ch, int stepLimit = 0x7FFFFFFF) const;

  // Editing; each returns the string itself.
  CStr& append(const char* text);
  CStr& append(const CStr& text);
  CStr& operator+=(const char* text);
  CStr& operator+=(const CStr& text);
  CStr& appendChar(char ch);
  CStr& operator+=(char ch);  // a NUL byte is refused
  CStr& prepend(const char* text);
  CStr& insert(int pos, const char* text);  // before pos; past the length: unchanged
  CStr& erase(int pos, int count);          // clipped to the end
  CStr& replace(int startPos, const char* oldText, const char* newText);
  CStr& replace(const char* oldText, const char* newText);
  CStr& remove(const char* text);
  CStr& replaceChar(char oldChar, char newChar);
  CStr& truncate(int n);  // 0 <= n < length cuts to n bytes, otherwise unchanged
  // Cuts UTF-8 text to at most n bytes (0 <= n), never inside a character.
  CStr& truncateAtCharacter(int n);
  CStr& makeLower();      // ASCII letters only
  CStr& makeUpper();
  CStr& trimLeft();       // bytes 1 to 32
  CStr& trimRight();
  CStr& trim();

  // Other.
  // Copies min(length, size - 1) bytes and a terminator; returns the bytes
  // copied. A size below 1 writes nothing.
  int copyTo(char* buf, int size) const;
  int countFields(char separator) const;  // 0 for the empty string, else 1 + separators
  // The fields between separators as a new list owned by the caller; an
  // empty last field is dropped ('a,,b' gives 'a', '', 'b'; 'a,' gives 'a').
  TList<CStr>* split(char separator) const;
  // UTF-16 units of the text (UTF-8, or MacRoman when the text is not valid
  // UTF-8), at most max of them, no terminator; a surrogate pair is never cut.
  int getUniChars(UniChar* units, int max) const;
  // The text as UTF-16 (UTF-8 first, MacRoman when that fails): this
  // platform's counterpart of a CoreFoundation string.
  std::u16string createCFString() const;

  // printf-style formatting with the extra conversions %K (an unsigned 64-bit
  // byte count as GB, MB or KB), %G (a 64-bit value as two 32-bit hex halves)
  // and %F (a double). The result is at most strlen(fmt) + 512 bytes.
  CStr& format(const char* fmt, ...);
  CStr& formatV(const char* fmt, va_list args);

  // Converts the content in place (see ConvertKind); charset, when given and
  // not empty, names the character set that replaces MacRoman, Windows ANSI
  // or the locale's charset for the 8-bit kinds.
  CStr& convert(int kind, const char* charset = nullptr);

 private:
  template <class I>
  bool inRange(I i) const {
    if constexpr (std::is_signed<I>::value) {
      if (i < 0) return false;
    }
    return static_cast<unsigned long long>(i) < static_cast<unsigned long long>(m_length);
  }
  char& at(int i);
  void allocate(int size);               // a fresh zero-filled buffer of size + 16 bytes
  void reserveDiscard(int size);         // room for size bytes; old content may be lost
  void reserveKeep(int size);            // room for size bytes, content kept
  void setBytes(const char* bytes, int length);
  void setFromUtf16(const UniChar* units, size_t count);
  CStr& insertBytes(int pos, const char* bytes, int length);

  char* m_pBuf;
  int m_length;
  int m_capacity;
};

bool operator==(const char* text, const CStr& str);
bool operator!=(const char* text, const CStr& str);

// The bounded formatter behind CStr::format: writes at most size bytes
// including the terminator into out and always terminates it (size > 0).
// Formats without %K, %G and %F are plain vsnprintf.
void strFormatV(char* out, int size, const char* fmt, va_list args);
void strFormat(char* out, int size, const char* fmt, ...);
