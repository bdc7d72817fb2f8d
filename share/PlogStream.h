#pragma once

#include <cstdarg>
#include <cstdio>

// One log file of the diagnostic log, plain or scrambled. Every stream
// registers itself with the process-wide registry when it is made and
// leaves it when it is destroyed; plog finds streams by their FILE*.
//
// Scrambling: every byte of a line but the control bytes (0 to 31) and 127
// is replaced by another such byte: with S the 223 byte values 32 to 126 and
// 128 to 255 in ascending order, the byte S[i] becomes S[(i + k) mod 223],
// k being the key byte at the key position. A tab is written as the byte 8
// and is not scrambled; other control bytes pass as they are, so the file
// keeps its lines and no scrambled byte can be taken for a line end or a
// terminator. The key position advances with every scrambled byte and runs
// from 0 to the key's length inclusive (the step at the length adds 0), so
// one cycle is length + 1 steps. A backspace in a line reads back as a tab.
class PlogStream {
 public:
  // Opens the path with the mode. The key is the setting "logscramblekey"
  // (empty: kDefaultLogScrambleKey) unless one is given.
  PlogStream(const char* path, const char* mode, bool scrambled, const char* key = nullptr);
  virtual ~PlogStream();
  PlogStream(const PlogStream&) = delete;
  PlogStream& operator=(const PlogStream&) = delete;

  // Writes one formatted text: plain streams as it is; scrambled streams
  // at most 1022 bytes of it (longer texts are cut), scrambled.
  virtual int vprintf(const char* format, va_list args);
  // Reads one line (at most 1023 bytes; CR, LF and CR LF end it and are
  // stored as LF), unscrambled; -1 at the end of the file. When an
  // unscrambled line does not begin like a line of the log, every key phase
  // is tried on it and the first that gives such a line is kept. Copies at
  // most size - 1 bytes and a terminator; returns the count copied.
  virtual int readLine(char* buffer, int size);
  virtual FILE* getFile() const { return m_file; }

  bool isScrambled() const { return m_scrambled; }
  int getKeyPosition() const { return m_keyPosition; }

  // The registered stream that writes to the handle, or null.
  static PlogStream* find(FILE* handle);

 private:
  void unscramble(unsigned char* bytes, int count, int* position) const;

  FILE* m_file;
  int m_keyPosition;
  bool m_scrambled;
  char m_key[64];
  int m_keyLength;
};

// The built-in scrambling key, the default of the setting "logscramblekey".
extern const char* const kDefaultLogScrambleKey;

// Whether a line begins as the lines of the log do ("\n", "   ", ">> ",
// "-- ", "++ ", "** ", "***", "---", or two tabs and a line with a blank).
bool plogLooksLikeLine(const char* line, int length);
