#include "share/PlogStream.h"

#include <cstring>

#include "share/Settings.h"
#include "share/TList.h"

const char* const kDefaultLogScrambleKey = "Tarnwick Vantrel log key 7";

namespace {

TList<PlogStream>& registry() {
  static TList<PlogStream> streams;
  return streams;
}

bool findByFile(PlogStream* s, void* file) {
  return s->getFile() == static_cast<FILE*>(file);
}

// The 223 byte values that scrambled bytes are taken from: 32 to 126 and
// 128 to 255.
constexpr int kSetSize = 223;

bool scrambles(unsigned char b) {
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
  if (path && mode) m_file = std::fopen(path, mode);
  registry().addTail(this);
}

PlogStream::~PlogStream() {
  registry().remove(this);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

PlogStream* PlogStream::find(FILE* handle) {
  if (!handle) return nullptr;
  return registry().find(findByFile, handle);
}

int PlogStream::vprintf(const char* format, va_list args) {
  if (!m_file || !format) return 0;
  if (!m_scrambled) return std::vfprintf(m_file, format, args);
  char buffer[1023];
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) return 0;
  if (n > int(sizeof buffer) - 1) n = int(sizeof buffer) - 1;
  // Each key byte as a step within the set, taken once per line.
  int steps[sizeof m_key + 1];
  for (int p = 0; p <= m_keyLength; ++p) {
    steps[p] = p < m_keyLength ? static_cast<unsigned char>(m_key[p]) % kSetSize : 0;
  }
  int pos = m_keyPosition;
  for (int i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(buffer[i]);
    if (b == '\t') {
      buffer[i] = 8;
    } else if (scrambles(b)) {
      int j = indexOf(b) + steps[pos];
      if (j >= kSetSize) j -= kSetSize;
      buffer[i] = static_cast<char>(byteAt(j));
      pos = pos >= m_keyLength ? 0 : pos + 1;
    }
  }
  m_keyPosition = pos;
  return int(std::fwrite(buffer, 1, size_t(n), m_file));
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
