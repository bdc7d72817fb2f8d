/*
 * Formats printf-style text into a caller's fixed-size buffer. A format without the extra
 * conversions goes to vsnprintf whole. Otherwise a loop walks the format, copies literal text,
 * writes the extra conversions itself and hands each remaining conversion to a helper, which
 * formats it alone with snprintf. Loop and helper advance the same va_list, so arguments have to
 * be taken strictly in format order. On that path the pieces go through one bounded writer, which
 * drops what does not fit and is terminated last.
 */
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "share/str/CStr.h"

namespace {

// Byte counts as text: the first row whose quotient is above 1.0 is used;
// the last row writes the count itself.
struct SizeSuffix {
  int shift;
  const char* suffix;
  int decimals;
};
// Largest unit first, because the scan stops at the first match. The row with shift 0 must stay
// last: it ends the scan and guarantees that some text is written.
const SizeSuffix SizeSuffixTable[] = {
    {30, "GB", 2},
    {20, "MB", 1},
    {10, "KB", 1},
    {0, "", 0},
};

// Writes into out[0 .. size-1), keeping room for the terminator.
class BoundedOut {
 public:
  // Needs size >= 1. From then on 0 <= m_pos <= size - 1 holds, so finish() has a byte left for
  // the terminator even when the text was cut.
  BoundedOut(char* out, int size) : m_out(out), m_size(size), m_pos(0) {}
  void put(const char* text, size_t n) {
    // With size 8 and 5 bytes written, room is 2: a longer piece is cut to 2 bytes, and later
    // pieces add nothing.
    size_t room = static_cast<size_t>(m_size - 1 - m_pos);
    if (n > room) n = room;
    std::memcpy(m_out + m_pos, text, n);
    m_pos += static_cast<int>(n);
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void finish() { m_out[m_pos] = '\0'; }

 private:
  char* m_out;
  int m_size;
  int m_pos;
};

void formatByteCount(BoundedOut& out, unsigned long long count) {
  char text[64];
  for (const SizeSuffix& row : SizeSuffixTable) {
    if (row.shift == 0) {
      // Only counts up to 1024 get here, so the narrowing to int loses nothing.
      std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<unsigned>(count & 0xFFFFFFFFu)));
      break;
    }
    double q = static_cast<double>(count) / static_cast<double>(1ULL << row.shift);
    // The comparison is strict, so an exact unit stays in the smaller one: 1024 gives "1024", 1536
    // gives "1.5KB" and 1048576 gives "1024.0KB".
    if (q > 1.0) {
      std::snprintf(text, sizeof text, "%1.*f%s", row.decimals, q, row.suffix);
      break;
    }
  }
  out.put(text);
}

// Whether the format holds one of the extra conversions.
bool hasExtraConversion(const char* fmt) {
  // Only the character right after '%' counts, so "%8.2F" is not an extra conversion. Stepping
  // onto that character also consumes the second '%' of "%%", so "%%K" is literal text.
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == 'K' || *p == 'G' || *p == 'F') return true;
    if (*p == '\0') break;
  }
  return false;
}

// One conversion with its value, and the width and precision that '*' took.
template <class T>
std::string formatOne(const char* spec, int stars, const int* star, T value) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  auto run = [&](char* buf, size_t size) {
    if (stars == 2) return std::snprintf(buf, size, spec, star[0], star[1], value);
    if (stars == 1) return std::snprintf(buf, size, spec, star[0], value);
    return std::snprintf(buf, size, spec, value);
  };
  // The first run only measures; the second writes into a string of n + 1 bytes, whose terminator
  // is then trimmed off. An error or an empty result gives the empty string.
  int n = run(nullptr, 0);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n) + 1, '\0');
  run(&text[0], text.size());
  text.resize(static_cast<size_t>(n));
  return text;
#pragma GCC diagnostic pop
}

// One ordinary conversion inside a format that also holds an extra one: the
// conversion text is copied into spec, its argument consumed by its type and
// formatted alone. Returns the format position after the conversion.
const char* formatOrdinary(BoundedOut& out, const char* p, va_list& args) {
  const char* start = p;  // at '%'
  // The flag loop needs its test of *p, since strchr also finds the terminator and would let the
  // scan run past the end.
  ++p;
  while (*p && std::strchr("-+ #0'", *p)) ++p;
  // Holds the '*' values in argument order, width before precision, both taken before the value
  // itself. For "%.*f" the precision is star[0] and stars is 1.
  int star[2] = {0, 0};
  int stars = 0;
  if (*p == '*') {
    star[stars++] = va_arg(args, int);
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      star[stars++] = va_arg(args, int);
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') ++p;
    }
  }
  int longs = 0;
  bool half = false, longDouble = false, sizeT = false, intmax = false, ptrdiff = false;
  for (;; ++p) {
    if (*p == 'l') ++longs;
    else if (*p == 'h') half = true;
    else if (*p == 'L' || *p == 'q') longDouble = true;
    else if (*p == 'z') sizeT = true;
    else if (*p == 'j') intmax = true;
    else if (*p == 't') ptrdiff = true;
    else break;
  }
  char conv = *p;
  // The format ended inside a conversion, as with a trailing '%': its text is written literally,
  // and the returned position at the terminator ends the caller's loop.
  if (conv == '\0') {
    out.put(start, static_cast<size_t>(p - start));
    return p;
  }
  ++p;
  char spec[64];
  size_t specLen = static_cast<size_t>(p - start);
  if (specLen >= sizeof spec) {
    out.put(start, specLen);
    return p;
  }
  std::memcpy(spec, start, specLen);
  spec[specLen] = '\0';
  std::string text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  switch (conv) {
    case 'd':
    case 'i':
      if (longs >= 2 || intmax) text = formatOne(spec, stars, star, va_arg(args, long long));
      else if (longs == 1 || sizeT || ptrdiff) text = formatOne(spec, stars, star, va_arg(args, long));
      else text = formatOne(spec, stars, star, va_arg(args, int));
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (longs >= 2 || intmax) text = formatOne(spec, stars, star, va_arg(args, unsigned long long));
      else if (longs == 1 || sizeT || ptrdiff) text = formatOne(spec, stars, star, va_arg(args, unsigned long));
      else text = formatOne(spec, stars, star, va_arg(args, unsigned));
      break;
    case 'c':
      if (longs) text = formatOne(spec, stars, star, va_arg(args, wint_t));
      else text = formatOne(spec, stars, star, va_arg(args, int));
      break;
    case 's':
      if (longs) {
        const wchar_t* w = va_arg(args, const wchar_t*);
        text = formatOne(spec, stars, star, w ? w : L"(null)");
      } else {
        const char* s = va_arg(args, const char*);
        // Passing null to %s is undefined in snprintf, hence the substitute text.
        text = formatOne(spec, stars, star, s ? s : "(null)");
      }
      break;
    case 'p':
      text = formatOne(spec, stars, star, va_arg(args, void*));
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (longDouble) text = formatOne(spec, stars, star, va_arg(args, long double));
      else text = formatOne(spec, stars, star, va_arg(args, double));
      break;
    case 'n':
      // Writing through an argument pointer is not offered: consumed, ignored.
      (void)va_arg(args, void*);
      break;
    default:
      // Not a conversion: the text is kept as it stands.
      text.assign(spec, specLen);
      break;
  }
#pragma GCC diagnostic pop
  (void)half;
  out.put(text.data(), text.size());
  return p;
}

}  // namespace

void strFormatV(char* out, int size, const char* fmt, va_list args) {
  if (!out || size <= 0) return;
  if (!fmt) {
    out[0] = '\0';
    return;
  }
  if (!hasExtraConversion(fmt)) {
    std::vsnprintf(out, static_cast<size_t>(size), fmt, args);
    return;
  }
  // The extra conversions are written by this scan, bounded by the size like
  // the platform's formatter; ordinary conversions beside them are formatted
  // one by one.
  BoundedOut o(out, size);
  va_list ap;
  // A va_list parameter may be an array decayed to a pointer, which cannot bind to the va_list& of
  // formatOrdinary; the local copy can.
  va_copy(ap, args);
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
      o.put(p, n);
      p += n;
      continue;
    }
    char c = p[1];
    if (c == '%') {
      o.put("%", 1);
      p += 2;
    } else if (c == 'K') {
      formatByteCount(o, va_arg(ap, unsigned long long));
      p += 2;
    } else if (c == 'G') {
      unsigned long long v = va_arg(ap, unsigned long long);
      char text[32];
      // High half first: 0x100000002 gives "0x00000001 0x00000002".
      std::snprintf(text, sizeof text, "0x%08x 0x%08x", static_cast<unsigned>(v >> 32),
                    static_cast<unsigned>(v & 0xFFFFFFFFu));
      o.put(text);
      p += 2;
    } else if (c == 'F') {
      // The largest double takes 309 digits before the point, so sign, point and six decimals
      // still fit.
      char text[512];
      std::snprintf(text, sizeof text, "%lf", va_arg(ap, double));
      o.put(text);
      p += 2;
    } else {
      // Also takes an 'F' with flags, width or precision, such as "%8.2F", which keeps them.
      p = formatOrdinary(o, p, ap);
    }
  }
  va_end(ap);
  o.finish();
}

// Arguments are read by the type the format implies, without a check: %K and %G take 64 bits, so a
// caller has to widen a plain int first.
void strFormat(char* out, int size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  strFormatV(out, size, fmt, args);
  va_end(args);
}
