#include "share/IconvConverter.h"

#include <iconv.h>
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "share/TextConvert.h"

namespace {

const char ReplacementUtf8[] = "\xEF\xBF\xBD";

// The charset part of an iconv name ("UTF-8//TRANSLIT" gives "UTF-8").
std::string charsetOf(const char* name) {
  std::string s(name ? name : "");
  size_t slash = s.find("//");
  return slash == std::string::npos ? s : s.substr(0, slash);
}

std::string suffixOf(const char* name) {
  std::string s(name ? name : "");
  size_t slash = s.find("//");
  return slash == std::string::npos ? std::string() : s.substr(slash);
}

bool isMacUtf8(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF8-mac") == 0 || strcasecmp(charset.c_str(), "UTF-8-MAC") == 0;
}

bool isUtf8(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// The platform's name for a charset the program names otherwise.
std::string platformName(const std::string& charset) {
  if (strcasecmp(charset.c_str(), "MacRoman") == 0 || strcasecmp(charset.c_str(), "x-mac-roman") == 0) {
    return "MACINTOSH";
  }
  return charset;
}

// Composition and decomposition as the Mac's decomposed UTF-8 does them:
// the ranges that its file system leaves alone are not normalised (so that,
// for instance, CJK compatibility ideographs survive a round trip).
class MacNormaliser {
 public:
  // Never destroyed, like the converters that use it.
  static const MacNormaliser& get() {
    static const MacNormaliser* n = new MacNormaliser;
    return *n;
  }
  bool ready() const { return m_compose && m_decompose; }
  // UTF-8 in, UTF-8 out; invalid input bytes become U+FFFD.
  std::string apply(const char* text, size_t n, bool compose) const {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text, static_cast<int32_t>(n)));
    UErrorCode ec = U_ZERO_ERROR;
    icu::UnicodeString r;
    (compose ? m_compose : m_decompose)->normalize(u, r, ec);
    std::string out;
    if (U_FAILURE(ec)) r = u;
    r.toUTF8String(out);
    return out;
  }

 private:
  MacNormaliser() {
    UErrorCode ec = U_ZERO_ERROR;
    m_set = new icu::UnicodeSet(UNICODE_STRING_SIMPLE("[^\\u2000-\\u2FFF\\uF900-\\uFAFF\\U0002F800-\\U0002FAFF]"), ec);
    if (U_FAILURE(ec)) return;
    m_set->freeze();
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(ec);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(ec);
    if (U_FAILURE(ec)) return;
    m_compose = new icu::FilteredNormalizer2(*nfc, *m_set);
    m_decompose = new icu::FilteredNormalizer2(*nfd, *m_set);
  }
  icu::UnicodeSet* m_set = nullptr;
  icu::FilteredNormalizer2* m_compose = nullptr;
  icu::FilteredNormalizer2* m_decompose = nullptr;
};

// A copy of UTF-8 input with every byte outside a well-formed sequence
// replaced by U+FFFD.
std::string sanitisedUtf8(const char* text, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    int len = utf8Decode(text + i, static_cast<int>(n - i), nullptr);
    if (len > 0) {
      out.append(text + i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
    } else {
      out.append(ReplacementUtf8);
      ++i;
    }
  }
  return out;
}

bool isMacRoman(const std::string& charset) {
  return strcasecmp(charset.c_str(), "MACINTOSH") == 0 || strcasecmp(charset.c_str(), "MAC") == 0 ||
         strcasecmp(charset.c_str(), "CSMACINTOSH") == 0;
}

// The platform's MacRoman table differs from the Mac's own in two places:
// 0xC6 is U+2206 (increment) and 0xF0 U+F8FF (the Apple logo) on the Mac,
// U+0394 and U+E01E in the platform's table. Texts are mapped around it.
const char* const MacRomanFixes[][2] = {
    {"\xE2\x88\x86", "\xCE\x94"},      // U+2206 / U+0394
    {"\xEF\xA3\xBF", "\xEE\x80\x9E"},  // U+F8FF / U+E01E
};

void replaceAll(std::string& s, const char* from, const char* to) {
  size_t fromLen = std::strlen(from), toLen = std::strlen(to);
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + toLen)) {
    s.replace(at, fromLen, to);
  }
}

char* heapCopy(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

}  // namespace

IconvConverter::IconvConverter(const char* from, const char* to)
    : m_descriptor(nullptr), m_normalise(0), m_macRoman(0), m_toUtf8(false) {
  std::string fromSet = charsetOf(from);
  std::string toSet = charsetOf(to);
  std::string toSuffix = suffixOf(to);
  if (isMacUtf8(fromSet)) {
    m_normalise = 1;
    fromSet = "UTF-8";
  }
  if (isMacUtf8(toSet)) {
    m_normalise = m_normalise ? 0 : 2;  // decomposed to decomposed: none
    toSet = "UTF-8";
  }
  if (m_normalise && !MacNormaliser::get().ready()) return;
  m_toUtf8 = isUtf8(toSet);
  if (isUtf8(fromSet) && isMacRoman(platformName(toSet))) m_macRoman = 1;
  if (m_toUtf8 && isMacRoman(platformName(fromSet))) m_macRoman = 2;
  std::string fromName = platformName(fromSet) + suffixOf(from);
  std::string toName = platformName(toSet) + toSuffix;
  iconv_t cd = iconv_open(toName.c_str(), fromName.c_str());
  if (cd != reinterpret_cast<iconv_t>(-1)) m_descriptor = cd;
}

IconvConverter::~IconvConverter() { close(); }

void IconvConverter::close() {
  if (m_descriptor) iconv_close(static_cast<iconv_t>(m_descriptor));
  m_descriptor = nullptr;
}

bool IconvConverter::isOpen() const { return m_descriptor != nullptr; }

long IconvConverter::run(const char* in, size_t inLength, size_t unit, char** result, size_t* resultLength) {
  *result = nullptr;
  if (resultLength) *resultLength = 0;
  std::string composed;
  if (m_normalise == 1) {
    composed = MacNormaliser::get().apply(in, inLength, true);
    in = composed.data();
    inLength = composed.size();
  }
  std::string mapped;
  if (m_macRoman == 1) {
    mapped.assign(in, inLength);
    for (const auto& fix : MacRomanFixes) replaceAll(mapped, fix[0], fix[1]);
    in = mapped.data();
    inLength = mapped.size();
  }
  iconv_t cd = static_cast<iconv_t>(m_descriptor);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Room from the input: four bytes a unit cover every target this program
  // names; the buffer grows when a charset needs more.
  std::string out(inLength * 4 + 16, '\0');
  size_t used = 0;
  long irreversible = 0;
  char* inp = const_cast<char*>(in);
  size_t inLeft = inLength;
  const char* replacement = m_toUtf8 ? ReplacementUtf8 : "?";
  while (inLeft > 0) {
    char* outp = &out[used];
    size_t outLeft = out.size() - used;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    int err = errno;
    used = out.size() - outLeft;
    if (r != static_cast<size_t>(-1)) {
      irreversible += static_cast<long>(r);
      continue;
    }
    if (err == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // Invalid (EILSEQ) or truncated (EINVAL) input: one replacement for the
    // offending unit, then go on; never hand back unconverted bytes.
    size_t rlen = std::strlen(replacement);
    if (out.size() - used < rlen) out.resize(out.size() * 2 + 16);
    std::memcpy(&out[used], replacement, rlen);
    used += rlen;
    ++irreversible;
    size_t skip = unit < inLeft ? unit : inLeft;
    inp += skip;
    inLeft -= skip;
  }
  // The closing shift sequence of stateful targets.
  for (;;) {
    char* outp = &out[used];
    size_t outLeft = out.size() - used;
    size_t r = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    int err = errno;
    used = out.size() - outLeft;
    if (r == static_cast<size_t>(-1) && err == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    break;
  }
  out.resize(used);
  if (m_macRoman == 2) {
    for (const auto& fix : MacRomanFixes) replaceAll(out, fix[1], fix[0]);
  }
  if (m_normalise == 2) out = MacNormaliser::get().apply(out.data(), out.size(), false);
  *result = heapCopy(out);
  if (*result && resultLength) *resultLength = out.size();
  return *result ? irreversible : -1;
}

long IconvConverter::convert(const char* source, char** result) {
  return convert(source, source ? std::strlen(source) : 0, result);
}

long IconvConverter::convert(const char* source, size_t length, char** result) {
  return convert(source, length, result, nullptr);
}

long IconvConverter::convert(const char* source, size_t length, char** result, size_t* resultLength) {
  if (resultLength) *resultLength = 0;
  if (!result) return -1;
  if (!source) source = "";
  if (!m_descriptor) {
    // The pair did not open: the text stays as it is, but never as invalid
    // UTF-8 where UTF-8 is promised.
    std::string copy = m_toUtf8 ? sanitisedUtf8(source, length) : std::string(source, length);
    *result = heapCopy(copy);
    if (*result && resultLength) *resultLength = copy.size();
    return -1;
  }
  return run(source, length, 1, result, resultLength);
}

long IconvConverter::convertUtf16(const char16_t* units, char** result) {
  size_t n = 0;
  if (units) {
    while (units[n]) ++n;
  }
  return convertUtf16(units, n, result);
}

long IconvConverter::convertUtf16(const char16_t* units, size_t count, char** result) {
  if (!result) return -1;
  if (!m_descriptor || !units) {
    *result = heapCopy(std::string());
    return -1;
  }
  // The units are handed over as little-endian bytes, whatever the host order.
  std::string bytes(count * 2, '\0');
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return run(bytes.data(), bytes.size(), 2, result);
}

long IconvConverter::convertUtf32(const char32_t* units, char** result) {
  size_t n = 0;
  if (units) {
    while (units[n]) ++n;
  }
  return convertUtf32(units, n, result);
}

long IconvConverter::convertUtf32(const char32_t* units, size_t count, char** result) {
  if (!result) return -1;
  if (!m_descriptor || !units) {
    *result = heapCopy(std::string());
    return -1;
  }
  std::string bytes(count * 4, '\0');
  for (size_t i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) bytes[4 * i + static_cast<size_t>(b)] = static_cast<char>((units[i] >> (8 * b)) & 0xFF);
  }
  return run(bytes.data(), bytes.size(), 4, result);
}
