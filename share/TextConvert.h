#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Text conversion routines behind CStr::convert and the program's borders:
// XML, URL and C escapes, UTF-8 / UTF-16 / UTF-32 routines, the UTF-16
// counterparts of CoreFoundation strings and small text helpers.
//
// Every routine that writes into a caller's buffer takes its size in bytes
// and never writes past it; the output is always terminated when size > 0.

// XML escape: the five markup characters become entities; tab, line feed,
// carriage return and DEL become "&#9;", "&#10;", "&#13;", "&#127;"; other
// control bytes, which XML 1.0 forbids, become a blank. Valid UTF-8
// sequences are copied; a byte that is not part of one, and U+FFFE/U+FFFF,
// give U+FFFD, so the output is always well-formed UTF-8. An escape that does
// not fit whole is not started. Returns the bytes written (no terminator).
int escapeXml(const char* src, char* dst, int size);
// The room escapeXml needs for a text of n bytes (terminator included).
int escapeXmlRoom(int n);

// XML unescape: "&amp;", "&quot;", "&lt;", "&gt;", "&apos;" (any case), and
// "&#n;" / "&#xh;" character references, written as UTF-8; a reference to a
// code point that XML does not allow gives U+FFFD, a "&#" without a number a
// blank. Any other "&" and every other byte, "%" included, is copied.
int unescapeXml(const char* src, char* dst, int size);

// URL escape: the bytes 1 to 8, 11, 12, 14 to 32, the characters " # % ; < >
// [ ] \ ^ ` { } | and every byte of a multi-byte UTF-8 sequence become "%XX";
// a byte that starts no UTF-8 sequence becomes "_"; the rest is copied.
int escapeUrl(const char* src, char* dst, int size);
int escapeUrlRoom(int n);
// URL unescape: "%" and two hexadecimal digits give that byte (not "%00",
// which is kept as text); any other "%" is copied as it is.
int unescapeUrl(const char* src, char* dst, int size);

// C escape: encoding writes backspace, tab, line feed and carriage return as
// \b \t \n \r; decoding turns those pairs back. Every other byte, a lone
// backslash included, is copied. Returns the bytes written.
int cEscape(char* dst, int size, const char* src, bool encode);
int cEscapeRoom(int n);

// Length 1 to 4 of the UTF-8 sequence that starts at p, by its lead byte: 0
// when n is 0, p is null or *p is NUL; -1 for a byte that starts none.
int utf8CharLength(const char* p, int n);
// Strict decoding of the sequence at p (at most n bytes): its length, with
// the code point in *cp, or -1 when it is truncated, overlong, a surrogate or
// above U+10FFFF. 0 when n is 0 or *p is NUL.
int utf8Decode(const char* p, int n, uint32_t* cp);
// Whether n bytes at p are well-formed UTF-8.
bool isValidUtf8(const char* p, int n);
// Cutting UTF-8 text to a byte limit without splitting a character: the
// cut backs up over the continuation bytes of the character it would split.
// The byte count of the longest prefix of the length bytes at text that
// holds at most maxBytes bytes and ends on a whole character.
size_t utf8CutLength(const char* text, size_t length, size_t maxBytes);
// That prefix of a NUL-terminated text (null: the empty text).
std::string utf8Prefix(const char* text, size_t maxBytes);
std::string utf8Prefix(const std::string& text, size_t maxBytes);
// Copies that prefix of at most size - 1 bytes of text (null: the empty
// text) into out and terminates it; nothing when size is 0. Returns the
// bytes copied.
size_t copyUtf8Prefix(char* out, size_t size, const char* text);
// Writes 1 to 4 bytes and a NUL into out (5 bytes); -1 (nothing written) for
// a negative value or one of 0x200000 or more.
int encodeUtf8(char* out, long codePoint);

// UTF-32 (wide characters, as the AAF library uses) to UTF-8. With a null
// destination: the bytes needed (1 to 4 by value, 6 above 0x1FFFFF), without
// terminator. Otherwise converts until the zero code point or until the next
// character would not fit in size bytes; surrogates and values above
// U+10FFFF give U+FFFD, negative ones and those above 0x1FFFFF a blank; the
// destination holds size + 1 bytes for the terminator. Returns bytes written.
int utf32ToUtf8(char* dst, const wchar_t* src, int size);
// UTF-8 to UTF-32. With a null destination: the count of code points (a byte
// that is no lead byte counts 6). Otherwise decodes at most max code points;
// -1 on a malformed sequence (bad continuation, truncated, overlong,
// surrogate, above U+10FFFF); when the text ended within max a zero code
// point is written and the count including it is returned, else max.
int utf8ToUtf32(wchar_t* dst, const char* src, int max);

// UTF-16 to UTF-8 into a buffer of size bytes. A null text gives the empty
// text. A text that does not fit is cut at a character boundary; units that
// cannot be converted (unpaired surrogates) are written as ".". Returns the
// bytes written.
int cfStringToCString(const std::u16string* text, char* buf, int size);
// The same into the next of ten static 512-byte buffers used in rotation:
// the text stays valid until ten later calls.
const char* cfStringToTempCString(const std::u16string* text);
// UTF-16 of a text read as UTF-8 then MacRoman (utf8First) or MacRoman then
// UTF-8; nothing for a null text.
std::optional<std::u16string> createCFString(const char* text, bool utf8First);

// The four bytes of a four-character code, most significant first, in one
// static buffer that the next call overwrites.
const char* osTypeToString(uint32_t code);

// Case-blind compares (the platform's tolower, as signed chars): -1, 0, 1.
int strNCaseCompare(const char* a, const char* b, int n);
// -1 when a is shorter than b, else strNCaseCompare over the length of a.
int strCaseCompare(const char* a, const char* b);

// In place: remove the leading or trailing run of ch (a blank means any
// white space). Null and empty texts are returned unchanged.
char* trimLeading(char* text, char ch);
char* trimTrailing(char* text, char ch);

// The part after the last separator; with the slash as separator and none in
// the path, the part after the last backslash; else the whole text.
const char* getLeafName(const char* path, char separator);
