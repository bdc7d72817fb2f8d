#include "share/str/StrConvert.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "share/IconvConverter.h"
#include "share/TextConvert.h"
#include "share/str/ConvertKind.h"

namespace {

// The converters of the conversion kinds, opened on first use. They live as
// long as the process (never destroyed), so that code running while the
// program ends (a log closing, say) can still convert.
struct StartupConverters {
  IconvConverter utf8ToMacRoman{"UTF-8", "MacRoman//TRANSLIT"};
  IconvConverter macUtf8ToUtf8{"UTF8-mac", "UTF-8//TRANSLIT"};
  IconvConverter macRomanToUtf8{"MacRoman", "UTF-8//TRANSLIT"};
  IconvConverter utf8ToLocale{"UTF-8", "//TRANSLIT"};
  IconvConverter localeToUtf8{"", "UTF-8//TRANSLIT"};
  IconvConverter utf8ToWinAnsi{"UTF-8", "MS-ANSI//TRANSLIT"};
  IconvConverter winAnsiToUtf8{"MS-ANSI", "UTF-8//TRANSLIT"};
  IconvConverter utf16ToUtf8{"UTF-16LE", "UTF-8//TRANSLIT"};
  IconvConverter utf32ToUtf8{"UTF-32LE", "UTF-8//TRANSLIT"};
};

StartupConverters& startup() {
  static StartupConverters* converters = new StartupConverters;
  return *converters;
}

// The charset named last, a copy of its name, and its two converters.
struct NamedCharset {
  std::string name;
  std::unique_ptr<IconvConverter> fromCharset;  // charset to UTF-8
  std::unique_ptr<IconvConverter> toCharset;    // UTF-8 to charset//TRANSLIT
};

NamedCharset& named() {
  static NamedCharset* cache = new NamedCharset;
  return *cache;
}

// The cached converters for a charset name, made when the name differs from
// the one named last.
NamedCharset& namedFor(const char* charset) {
  NamedCharset& cache = named();
  if (!cache.fromCharset || cache.name != charset) {
    cache.fromCharset.reset();
    cache.toCharset.reset();
    cache.name = charset;
    cache.fromCharset.reset(new IconvConverter(charset, "UTF-8"));
    cache.toCharset.reset(new IconvConverter("UTF-8", (cache.name + "//TRANSLIT").c_str()));
  }
  return cache;
}

// The result keeps every byte the converter wrote: a target such as
// UTF-16 puts NUL bytes inside the text.
bool runIconv(IconvConverter& converter, const char* buf, int length, std::string& out) {
  char* result = nullptr;
  size_t resultLength = 0;
  converter.convert(buf, static_cast<size_t>(length), &result, &resultLength);
  if (!result) return false;
  out.assign(result, resultLength);
  std::free(result);
  return true;
}

template <class Routine>
bool runEscape(int room, Routine routine, std::string& out) {
  std::unique_ptr<char[]> dst(new char[static_cast<size_t>(room)]);
  int n = routine(dst.get(), room);
  out.assign(dst.get(), static_cast<size_t>(n));
  return true;
}

// The units at the start of the buffer, up to the first zero unit, never
// past the text's bytes (rounded up to whole units) nor the buffer.
template <class Unit>
std::basic_string<Unit> unitsOf(const char* buf, int length, int capacity) {
  const size_t size = sizeof(Unit);
  size_t bytes = static_cast<size_t>(length) + size - 1;
  size_t limit = bytes / size;
  size_t room = static_cast<size_t>(capacity) / size;
  if (limit > room) limit = room;
  std::basic_string<Unit> units;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(buf);
  for (size_t i = 0; i < limit; ++i) {
    unsigned long v = 0;
    for (size_t b = 0; b < size; ++b) v |= static_cast<unsigned long>(p[i * size + b]) << (8 * b);
    if (v == 0) break;
    units.push_back(static_cast<Unit>(v));
  }
  return units;
}

bool isAscii(const char* buf, int length) {
  for (int i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(buf[i]) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool charsetOpens(const char* charset) {
  if (!charset || !*charset) return false;
  return namedFor(charset).toCharset->isOpen();
}

bool strConvert(int kind, const char* charset, const char* buf, int length, int capacity, std::string& out) {
  bool haveName = charset && *charset;
  NamedCharset* cache = haveName ? &namedFor(charset) : nullptr;
  StartupConverters& s = startup();
  // A call that names a charset uses its converters when the platform opened
  // them; every other call uses the converters of the table.
  auto toNamed = [&](IconvConverter& fallback) -> IconvConverter& {
    return cache && cache->toCharset->isOpen() ? *cache->toCharset : fallback;
  };
  auto fromNamed = [&](IconvConverter& fallback) -> IconvConverter& {
    return cache && cache->fromCharset->isOpen() ? *cache->fromCharset : fallback;
  };
  switch (kind) {
    case ConvertUtf8ToMacRoman:
      return runIconv(toNamed(s.utf8ToMacRoman), buf, length, out);
    case ConvertMacUtf8ToUtf8:
      // Plain ASCII is the same in both forms: nothing to compose.
      if (isAscii(buf, length)) {
        out.assign(buf, strnlen(buf, static_cast<size_t>(length)));
        return true;
      }
      return runIconv(s.macUtf8ToUtf8, buf, length, out);
    case ConvertMacRomanToUtf8:
      return runIconv(fromNamed(s.macRomanToUtf8), buf, length, out);
    case ConvertUtf8ToLocale:
      return runIconv(toNamed(s.utf8ToLocale), buf, length, out);
    case ConvertLocaleToUtf8:
      return runIconv(fromNamed(s.localeToUtf8), buf, length, out);
    case ConvertUtf8ToWinAnsi:
      return runIconv(toNamed(s.utf8ToWinAnsi), buf, length, out);
    case ConvertWinAnsiToUtf8:
      return runIconv(fromNamed(s.winAnsiToUtf8), buf, length, out);
    case ConvertUtf16ToUtf8: {
      std::u16string units = unitsOf<char16_t>(buf, length, capacity);
      char* result = nullptr;
      s.utf16ToUtf8.convertUtf16(units.data(), units.size(), &result);
      out.assign(result ? result : "");
      std::free(result);
      return true;
    }
    case ConvertUtf32ToUtf8: {
      std::u32string units = unitsOf<char32_t>(buf, length, capacity);
      char* result = nullptr;
      s.utf32ToUtf8.convertUtf32(units.data(), units.size(), &result);
      out.assign(result ? result : "");
      std::free(result);
      return true;
    }
    case ConvertXmlEscape:
      if (length == 0) return false;
      return runEscape(escapeXmlRoom(length), [&](char* d, int n) { return escapeXml(buf, d, n); }, out);
    case ConvertXmlUnescape:
      if (length == 0) return false;
      return runEscape(length + 1, [&](char* d, int n) { return unescapeXml(buf, d, n); }, out);
    case ConvertUrlEscape:
      if (length == 0) return false;
      return runEscape(escapeUrlRoom(length), [&](char* d, int n) { return escapeUrl(buf, d, n); }, out);
    case ConvertUrlUnescape:
      if (length == 0) return false;
      return runEscape(length + 1, [&](char* d, int n) { return unescapeUrl(buf, d, n); }, out);
    case ConvertCUnescape:
      if (length == 0) return false;
      return runEscape(length + 1, [&](char* d, int n) { return cEscape(d, n, buf, false); }, out);
    case ConvertCEscape:
      if (length == 0) return false;
      return runEscape(cEscapeRoom(length), [&](char* d, int n) { return cEscape(d, n, buf, true); }, out);
    default:
      return false;
  }
}
