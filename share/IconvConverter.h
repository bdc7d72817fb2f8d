#pragma once

#include <cstddef>
#include <string>

// One character-set conversion pair of the platform's iconv, opened once and
// reused. "MacRoman" is accepted as the name of the platform's "MACINTOSH"
// charset. "UTF8-mac" (the Mac's decomposed UTF-8) on either side is done
// with Unicode normalisation: as a source it is composed (NFC), as a target
// the text is decomposed (NFD); both leave U+2000 to U+2FFF, U+F900 to U+FAFF
// and U+2F800 to U+2FAFF alone, as the Mac's file system does.
//
// Results are sized from the input and grow as needed, so a conversion never
// overflows. Input that is invalid in the source charset is replaced (U+FFFD
// when the target is UTF-8, else "?") and counted; unconvertible characters
// are transliterated by the target's "//TRANSLIT".
class IconvConverter {
 public:
  IconvConverter(const char* from, const char* to);
  ~IconvConverter();
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  // Closes the descriptor; later conversions behave as if it never opened.
  void close();
  // Whether the platform opened the pair.
  bool isOpen() const;

  // Converts a NUL-terminated text into a new heap buffer (released by the
  // caller with free()) holding the NUL-terminated result. Returns the count
  // of irreversible conversions and replacements, or -1 when there is no
  // descriptor: the result is then a copy of the source (made valid UTF-8,
  // with U+FFFD for invalid bytes, when the target is UTF-8).
  long convert(const char* source, char** result);
  long convert(const char* source, size_t length, char** result);
  // The same with the result's length in bytes (a target such as UTF-16
  // puts NUL bytes inside the text).
  long convert(const char* source, size_t length, char** result, size_t* resultLength);
  // The same for UTF-16LE / UTF-32LE units (the converter's source charset)
  // that end at the first zero unit; without a descriptor the result is the
  // empty text.
  long convertUtf16(const char16_t* units, char** result);
  long convertUtf16(const char16_t* units, size_t count, char** result);
  long convertUtf32(const char32_t* units, char** result);
  long convertUtf32(const char32_t* units, size_t count, char** result);

 private:
  long run(const char* in, size_t inLength, size_t unit, char** result, size_t* resultLength = nullptr);

  void* m_descriptor;     // iconv_t, or null when the pair did not open
  int m_normalise;        // 0 none, 1 compose the source, 2 decompose the result
  int m_macRoman;         // 1 UTF-8 to MacRoman, 2 MacRoman to UTF-8 (table fixes)
  bool m_toUtf8;          // the target is UTF-8 (replacement U+FFFD)
};
