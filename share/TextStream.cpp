/*
 * Sends formatted and raw text to an open stdio file or, when there is none, to m_text; each
 * output call tests m_file anew, so output after close() collects in memory. The printf routines
 * go through vprintf, whose in-memory path ends in write.
 */
#include "share/TextStream.h"

#include <cstring>
#include <vector>

TextStream::TextStream(const char* path)
    : m_file(path && *path ? std::fopen(path, "w") : nullptr), m_indentEnabled(false), m_path(path) {}

TextStream::~TextStream() { close(); }

int TextStream::vprintf(const char* format, va_list args) {
  if (!format) return 0;
  if (m_file) return std::vfprintf(m_file, format, args);
  // Collected in memory: the whole text, however long.
  va_list again;
  // The first vsnprintf consumes args, so the second pass over a long text needs its own copy.
  va_copy(again, args);
  char small[1024];
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  // The count leaves out the terminator: 1023 bytes still fit here, 1024 go to the heap buffer.
  if (static_cast<size_t>(n) < sizeof small) {
    write(small, n);
  } else {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    write(big.data(), n);
  }
  va_end(again);
  return n;
}

int TextStream::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int TextStream::printfIndented(int level, const char* format, ...) {
  int blanks = 0;
  if (m_indentEnabled && level > 0) {
    static const char kBlanks[] = "                                                                ";
    const long long room = static_cast<long long>(sizeof kBlanks) - 1;
    // Long indents go out in pieces of at most room blanks; the long long product keeps a large
    // level from overflowing.
    for (long long left = 2LL * level; left > 0; left -= room) {
      int n = write(kBlanks, static_cast<int>(left < room ? left : room));
      if (n < 0) return n;
      blanks += n;
    }
  }
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n < 0 ? n : blanks + n;
}

int TextStream::write(const void* bytes, int count) {
  if (!bytes || count <= 0) return 0;
  if (m_file) return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), m_file));
  m_text.append(CStr(bytes, static_cast<size_t>(count)));
  return count;
}

int TextStream::close() {
  if (!m_file) return -1;
  int result = std::fclose(m_file);
  m_file = nullptr;
  return result;
}
