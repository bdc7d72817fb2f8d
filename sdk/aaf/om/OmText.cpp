/*
 * Converts text between wide strings, UTF-16, stored little-endian bytes and UTF-8. Wide strings
 * are the middle form: stored bytes are read into UTF-16 and from there to wide, and
 * omStoredString goes the other way round. omStoreString goes straight from a caller's text to
 * bytes, so it must keep to the same surrogate and replacement rules as omUtf16.
 */
#include "sdk/aaf/om/OmText.h"

#include "sdk/aaf/AAFResult.h"

namespace {

// The values 0xD800 to 0xDFFF are halves of UTF-16 pairs, not characters of their own.
bool validCodePoint(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::wstring omWide(const aafCharacter* text, size_t maxUnits) {
  std::wstring s;
  if (!text) return s;
  // The count is tested first, so a buffer of maxUnits units without a terminator is not read past
  // its end.
  for (size_t i = 0; i < maxUnits && text[i]; ++i) s += text[i];
  return s;
}

std::wstring omWideFromAscii(const char* text) {
  std::wstring s;
  // The uint8_t cast keeps bytes above 0x7F from turning negative where char is signed.
  for (const char* p = text; p && *p; ++p) s += wchar_t(uint8_t(*p));
  return s;
}

std::u16string omUtf16(const std::wstring& text) {
  std::u16string u;
  u.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = uint32_t(wc);
    if (!validCodePoint(c)) c = 0xFFFD;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give
      // 0xDE00.
      c -= 0x10000;
      u += char16_t(0xD800 + (c >> 10));
      u += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      u += char16_t(c);
    }
  }
  return u;
}

std::u16string omUtf16FromAscii(const char* text) { return omUtf16(omWideFromAscii(text)); }

std::wstring omWideFromUtf16(const char16_t* units, size_t count) {
  std::wstring s;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    // A high half counts only with a low half right after it; a half on its own, even as the last
    // unit, becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    s += wchar_t(c);
  }
  return s;
}

namespace {

template <class Bytes>
void appendStoredString(Bytes& out, const std::u16string& text) {
  for (char16_t c : text) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

// The text must be non-null and terminated. The first pass counts units by the rule the second
// writes them by, so the buffer fits exactly: the letter A and U+1F600 make 3 units, or 8 bytes
// with the terminator.
void omStoreString(const aafCharacter* text, OmBytes& out) {
  size_t count = 0, units = 0;
  for (; text[count]; ++count) {
    uint32_t c = uint32_t(text[count]);
    units += validCodePoint(c) && c >= 0x10000 ? 2 : 1;
  }
  out.resize(2 * units + 2);  // the terminator's two zeros at the end
  uint8_t* o = out.data();
  auto put = [&o](uint32_t unit) {
    o[0] = uint8_t(unit);
    o[1] = uint8_t(unit >> 8);
    o += 2;
  };
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = uint32_t(text[i]);
    if (!validCodePoint(c)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  o[0] = 0;
  o[1] = 0;
}

void omAppendStoredString(std::vector<uint8_t>& out, const std::u16string& text) {
  appendStoredString(out, text);
}

void omAppendStoredString(OmBytes& out, const std::u16string& text) { appendStoredString(out, text); }

std::vector<uint8_t> omStoredString(const std::wstring& text) {
  std::vector<uint8_t> out;
  omAppendStoredString(out, omUtf16(text));
  return out;
}

std::wstring omWideFromStored(const uint8_t* bytes, size_t size) {
  std::u16string u;
  // An odd last byte cannot form a unit and is ignored.
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = char16_t(bytes[i] | bytes[i + 1] << 8);
    if (!c) break;
    u += c;
  }
  return omWideFromUtf16(u.data(), u.size());
}

AAFRESULT omCopyWide(const std::wstring& text, aafCharacter* buffer, aafUInt32 bufSize) {
  if (!buffer) return AAFRESULT_NULL_PARAM;
  // The size is in bytes, not characters: a two-character text needs 3 * 4 = 12.
  if (bufSize < omWideBufLen(text)) return AAFRESULT_SMALLBUF;
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = 0;
  return AAFRESULT_SUCCESS;
}

aafUInt32 omWideBufLen(const std::wstring& text) {
  return aafUInt32((text.size() + 1) * sizeof(aafCharacter));
}

std::string omUtf8(const std::wstring& text) {
  std::string s;
  for (wchar_t wc : text) {
    uint32_t c = uint32_t(wc);
    if (!validCodePoint(c)) c = 0xFFFD;
    if (c < 0x80) {
      s += char(c);
    } else if (c < 0x800) {
      s += char(0xC0 | c >> 6);
      s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC, for example, becomes the bytes E2 82 AC.
      s += char(0xE0 | c >> 12);
      s += char(0x80 | ((c >> 6) & 0x3F));
      s += char(0x80 | (c & 0x3F));
    } else {
      s += char(0xF0 | c >> 18);
      s += char(0x80 | ((c >> 12) & 0x3F));
      s += char(0x80 | ((c >> 6) & 0x3F));
      s += char(0x80 | (c & 0x3F));
    }
  }
  return s;
}
