#include "share/PlogStream.h"

#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TList.h"

const char* const kDefaultLogScrambleKey = "Tarnwick Vantrel log key 7";

namespace {

TList<PlogStream>& registry() {
  static TList<PlogStream> streams;
  return streams;
}

// The 223 byte values that scrambled bytes are taken from: 32 to 126 and
// 128 to 255.
constexpr int kSetSize = 223;

constexpr bool scrambles(unsigned char b) {
  return b >= 32 && b != 127;
}

int indexOf(unsigned char b) {
  return b < 127 ? b - 32 : b - 33;
}

unsigned char byteAt(int i) {
  return static_cast<unsigned char>(i < 95 ? i + 32 : i + 33);
}

unsigned char unshift(unsigned char b, int k) {
  return byteAt((indexOf(b) - k % kSetSize + kSetSize) % kSetSize);
}

const char* const kLinePrefixes[] = {"\n", "   ", ">> ", "-- ", "++ ", "** ", "***", "---"};

// How far a byte moves the key position's row of the scrambling table: one
// row (256 entries) for a byte that is scrambled, none for the others.
struct RowSteps {
  unsigned short step[256];
  constexpr RowSteps() : step() {
    for (int b = 0; b < 256; ++b) step[b] = scrambles(static_cast<unsigned char>(b)) ? 256 : 0;
  }
};
constexpr RowSteps kRowSteps;
constexpr const unsigned short* kRowStep = kRowSteps.step;

// Scrambled lines are cut to this many bytes.
constexpr int kLongestScrambledLine = 1022;

// The mapped file grows by kFirstStep, then by its own length, at most by
// kLargestStep at a time; the window mapped at a time is kWindow long (the
// address space only: pages are the file's, made as they are written).
constexpr size_t kFirstStep = 64 * 1024;
constexpr size_t kLargestStep = 4 * 1024 * 1024;
constexpr size_t kWindow = 16 * 1024 * 1024;

size_t pageSize() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

size_t roundUp(size_t n, size_t unit) {
  return (n + unit - 1) / unit * unit;
}

// A line whose format holds only plain conversions ("%s", "%d", "%i",
// "%u", "%x", "%c", "%%", each of them but "%c" also with "l" or "ll"), as
// vsnprintf writes it, into `out` of `size` bytes: the text's length, or -1
// (nothing promised of `out` or `args`) for any other format, a null text
// or a line that does not fit, which vsnprintf is then asked for.
int formatPlain(char* out, size_t size, const char* format, va_list args) {
  size_t n = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      if (n + 1 >= size) return -1;
      out[n++] = *f;
      continue;
    }
    ++f;
    int longs = 0;
    while (*f == 'l' && longs < 2) {
      ++longs;
      ++f;
    }
    char digits[24];
    size_t count = 0;
    const char* text = nullptr;
    switch (*f) {
      case '%':
        if (longs) return -1;
        text = "%";
        count = 1;
        break;
      case 's':
        if (longs) return -1;
        text = va_arg(args, const char*);
        if (!text) return -1;
        count = std::strlen(text);
        break;
      case 'c':
        if (longs) return -1;
        digits[0] = static_cast<char>(va_arg(args, int));
        text = digits;
        count = 1;
        break;
      case 'd':
      case 'i': {
        long long value = longs == 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int);
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        char* end = digits + sizeof digits;
        char* p = digitsBefore(end, magnitude);
        if (value < 0) *--p = '-';
        text = p;
        count = static_cast<size_t>(end - p);
        break;
      }
      case 'u':
      case 'x': {
        unsigned long long value = longs == 2   ? va_arg(args, unsigned long long)
                                   : longs == 1 ? va_arg(args, unsigned long)
                                                : va_arg(args, unsigned int);
        char* end = digits + sizeof digits;
        char* p = digitsBefore(end, value, *f == 'u' ? 10 : 16);
        text = p;
        count = static_cast<size_t>(end - p);
        break;
      }
      default:
        return -1;
    }
    if (n + count >= size) return -1;
    std::memcpy(out + n, text, count);
    n += count;
  }
  out[n] = '\0';
  return static_cast<int>(n);
}

// Leaves the zero bytes out of a text (the readers take one for the end of
// the log); returns the new count.
int withoutZeroBytes(char* text, int n) {
  if (!std::memchr(text, 0, size_t(n))) return n;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i]) text[kept++] = text[i];
  }
  return kept;
}

// The length of a file of the given size without the zero bytes at its end
// (left there by a log whose writer was killed).
off_t lengthWithoutZeroTail(int fd, off_t size) {
  char block[8192];
  off_t end = size;
  while (end > 0) {
    off_t from = end > off_t(sizeof block) ? end - off_t(sizeof block) : 0;
    ssize_t got = pread(fd, block, size_t(end - from), from);
    if (got != end - from) return size;
    for (ssize_t i = got; i > 0; --i) {
      if (block[i - 1]) return from + i;
    }
    end = from;
  }
  return 0;
}

}  // namespace

bool plogLooksLikeLine(const char* line, int length) {
  for (const char* p : kLinePrefixes) {
    int n = int(std::strlen(p));
    if (length >= n && std::memcmp(line, p, n) == 0) return true;
  }
  // A hex-dump row: two tabs, then a line that holds a blank.
  if (length >= 2 && line[0] == '\t' && line[1] == '\t') {
    return std::memchr(line + 2, ' ', length - 2) != nullptr;
  }
  return false;
}

PlogStream::PlogStream(const char* path, const char* mode, bool scrambled, const char* key)
    : m_file(nullptr), m_keyPosition(0), m_scrambled(scrambled), m_keyLength(0) {
  const char* k = key && *key ? key : getSettingLogScrambleKey();
  if (!k || !*k) k = kDefaultLogScrambleKey;
  std::strncpy(m_key, k, sizeof m_key - 1);
  m_key[sizeof m_key - 1] = 0;
  m_keyLength = int(std::strlen(m_key));
  if (m_scrambled) {
    m_scramble = new unsigned char[size_t(m_keyLength + 1) * 256];
    for (int p = 0; p <= m_keyLength; ++p) {
      int step = p < m_keyLength ? static_cast<unsigned char>(m_key[p]) % kSetSize : 0;
      unsigned char* row = m_scramble + p * 256;
      for (int b = 0; b < 256; ++b) {
        unsigned char c = static_cast<unsigned char>(b);
        if (c == '\t') row[b] = 8;
        else if (!scrambles(c)) row[b] = c;
        else row[b] = byteAt((indexOf(c) + step) % kSetSize);
      }
    }
  }
  if (path && mode) {
    if (mode[0] == 'w' || mode[0] == 'a') openForWriting(path, mode, mode[0] == 'a');
    else m_file = std::fopen(path, mode);
  }
  registry().addTail(this);
}

PlogStream::~PlogStream() {
  registry().remove(this);
  stopMapping();
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  delete[] m_scramble;
}

void PlogStream::openForWriting(const char* path, const char* mode, bool append) {
  int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) {
    // Such as a file that may be written but not read: no mapping.
    m_file = std::fopen(path, mode);
    return;
  }
  m_file = fdopen(fd, mode);
  if (!m_file) {
    ::close(fd);
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (append) {
    // Other processes may append to the same file: a log opened to append
    // writes through its FILE*, after the zero bytes of a killed writer
    // are cut from the end.
    off_t length = lengthWithoutZeroTail(fd, st.st_size);
    if (length != st.st_size && ftruncate(fd, length) != 0) {
      // The zero bytes stay; the readers stop at them.
    }
    return;
  }
  m_fd = fd;
}

char* PlogStream::reserve(size_t n) {
  if (m_fd < 0) return nullptr;
  const size_t need = m_length + n;
  if (need > m_allocated) {
    size_t step = m_allocated < kFirstStep ? kFirstStep : m_allocated < kLargestStep ? m_allocated : kLargestStep;
    size_t to = m_allocated + step;
    if (to < need) to = roundUp(need, kFirstStep);
    if (posix_fallocate(m_fd, off_t(m_allocated), off_t(to - m_allocated)) != 0) {
      stopMapping();
      return nullptr;
    }
    m_allocated = to;
  }
  if (!m_map || need > m_mapOffset + m_mapLength) {
    if (m_map) munmap(m_map, m_mapLength);
    m_map = nullptr;
    const size_t offset = m_length / pageSize() * pageSize();
    size_t length = roundUp(need - offset, pageSize());
    if (length < kWindow) length = kWindow;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, off_t(offset));
    if (p == MAP_FAILED) {
      stopMapping();
      return nullptr;
    }
    m_map = static_cast<char*>(p);
    m_mapOffset = offset;
    m_mapLength = length;
  }
  return m_map + (m_length - m_mapOffset);
}

void PlogStream::stopMapping() {
  if (m_fd < 0) return;
  if (m_map) munmap(m_map, m_mapLength);
  m_map = nullptr;
  if (m_allocated != m_length && ftruncate(m_fd, off_t(m_length)) != 0) {
    // The zero bytes stay; the readers stop at them.
  }
  if (m_file) std::fseek(m_file, long(m_length), SEEK_SET);
  m_fd = -1;
}

void PlogStream::flush() {
  if (m_file && m_fd < 0) std::fflush(m_file);
}

bool PlogStream::writesTo(PlogStream* s, void* file) {
  return s->m_file == static_cast<FILE*>(file);
}

PlogStream* PlogStream::find(FILE* handle) {
  if (!handle) return nullptr;
  return registry().find(writesTo, handle);
}

int PlogStream::vprintf(const char* format, va_list args) {
  if (!m_file || !format) return 0;
  char line[1024];
  char* text = line;
  std::unique_ptr<char[]> longLine;
  va_list again;
  va_copy(again, args);
  va_list plain;
  va_copy(plain, args);
  int n = formatPlain(line, sizeof line, format, plain);
  va_end(plain);
  if (n < 0) n = std::vsnprintf(line, sizeof line, format, args);
  if (m_scrambled) {
    if (n > kLongestScrambledLine) n = kLongestScrambledLine;
  } else if (n >= int(sizeof line)) {
    longLine.reset(new char[size_t(n) + 1]);
    n = std::vsnprintf(longLine.get(), size_t(n) + 1, format, again);
    text = longLine.get();
  }
  va_end(again);
  if (n <= 0) return 0;
  n = withoutZeroBytes(text, n);
  char* out = reserve(size_t(n));
  if (m_scrambled) {
    char* to = out ? out : text;
    // The row of the key position; a scrambled byte moves to the next row.
    const unsigned char* row = m_scramble + m_keyPosition * 256;
    const unsigned char* const last = m_scramble + m_keyLength * 256;
    for (int i = 0; i < n; ++i) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      to[i] = static_cast<char>(row[b]);
      row += kRowStep[b];
      if (row > last) row = m_scramble;
    }
    m_keyPosition = int(row - m_scramble) / 256;
  } else if (out) {
    std::memcpy(out, text, size_t(n));
  }
  if (out) {
    m_length += size_t(n);
    return n;
  }
  return int(std::fwrite(text, 1, size_t(n), m_file));
}

void PlogStream::unscramble(unsigned char* bytes, int count, int* position) const {
  int pos = *position;
  for (int i = 0; i < count; ++i) {
    unsigned char b = bytes[i];
    if (b == 8) {
      bytes[i] = '\t';
    } else if (scrambles(b)) {
      int k = pos < m_keyLength ? static_cast<unsigned char>(m_key[pos]) : 0;
      pos = pos >= m_keyLength ? 0 : pos + 1;
      bytes[i] = unshift(b, k);
    }
  }
  *position = pos;
}

int PlogStream::readLine(char* buffer, int size) {
  if (!m_file || !buffer || size <= 0) return -1;
  unsigned char raw[1024];
  int n = 0;
  int c = 0;
  bool any = false;
  while (n < 1023 && (c = std::fgetc(m_file)) != EOF) {
    if (c == 0) break;  // the end of a log that is written or was cut short
    any = true;
    if (c == '\r') {
      int next = std::fgetc(m_file);
      if (next != '\n' && next != EOF) std::ungetc(next, m_file);
      raw[n++] = '\n';
      break;
    }
    raw[n++] = static_cast<unsigned char>(c);
    if (c == '\n') break;
  }
  if (!any) return -1;
  unsigned char line[1024];
  std::memcpy(line, raw, size_t(n));
  if (m_scrambled) {
    int pos = m_keyPosition;
    unscramble(line, n, &pos);
    if (!plogLooksLikeLine(reinterpret_cast<char*>(line), n)) {
      for (int phase = 0; phase <= m_keyLength; ++phase) {
        unsigned char trial[1024];
        std::memcpy(trial, raw, size_t(n));
        int p = phase;
        unscramble(trial, n, &p);
        if (plogLooksLikeLine(reinterpret_cast<char*>(trial), n)) {
          std::memcpy(line, trial, size_t(n));
          pos = p;
          break;
        }
      }
    }
    m_keyPosition = pos;
  }
  int copied = n < size - 1 ? n : size - 1;
  std::memset(buffer, 0, size_t(size));
  std::memcpy(buffer, line, size_t(copied));
  return copied;
}
