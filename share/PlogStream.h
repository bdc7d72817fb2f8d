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
//
// A stream opened for writing ("w" or "a" modes) on a regular file writes
// through a shared mapping of the file: its pages are the file's own in the
// system's cache, so every line is in the file as soon as it is written,
// however the process ends (a crash, an abort, a kill), and no line costs a
// system call. The file grows in large steps of zero bytes ahead of the
// text and is cut to the text's length when the stream is closed, so a log
// read while it is written, or left by a process that was killed, ends in
// zero bytes after its last line: the log's readers stop at the first zero
// byte, and the writer never writes one (a zero byte in a line is left out).
// Opening a log to append cuts such zero bytes first. Where the file cannot
// be mapped (not a regular file, no room on the disk for the next step) the
// stream writes through its FILE* and flushes every line.
class PlogStream {
 public:
  // Opens the path with the mode. The key is the setting "logscramblekey"
  // (empty: kDefaultLogScrambleKey) unless one is given.
  PlogStream(const char* path, const char* mode, bool scrambled, const char* key = nullptr);
  virtual ~PlogStream();
  PlogStream(const PlogStream&) = delete;
  PlogStream& operator=(const PlogStream&) = delete;

  // Writes one formatted text: plain streams as it is; scrambled streams
  // at most 1022 bytes of it (longer texts are cut), scrambled. Returns
  // the count of bytes written.
  virtual int vprintf(const char* format, va_list args);
  // Reads one line (at most 1023 bytes; CR, LF and CR LF end it and are
  // stored as LF), unscrambled; -1 at the end of the file or at a zero
  // byte (the end of a log that is still written or was left by a killed
  // process), which also ends a line read up to it. When an
  // unscrambled line does not begin like a line of the log, every key phase
  // is tried on it and the first that gives such a line is kept. Copies at
  // most size - 1 bytes and a terminator; returns the count copied.
  virtual int readLine(char* buffer, int size);
  virtual FILE* getFile() const { return m_file; }

  // Makes what vprintf wrote reach the file: nothing to do for a mapped
  // file (its pages are the file), a flush of the FILE* otherwise.
  void flush();

  bool isScrambled() const { return m_scrambled; }
  int getKeyPosition() const { return m_keyPosition; }

  // The registered stream that writes to the handle, or null.
  static PlogStream* find(FILE* handle);

 private:
  void unscramble(unsigned char* bytes, int count, int* position) const;
  // The registry's test of a stream for find (its own file, without a call
  // through getFile).
  static bool writesTo(PlogStream* s, void* file);
  // Opens the file for writing through the mapping (or, failing that, as
  // fopen would).
  void openForWriting(const char* path, const char* mode, bool append);
  // Room for at least n bytes at the text's end in the mapping; null when
  // the file cannot take them (the stream then writes through its FILE*).
  char* reserve(size_t n);
  // Unmaps the file and cuts it to the text's length; the FILE* writes on
  // from there.
  void stopMapping();

  FILE* m_file;
  int m_keyPosition;
  bool m_scrambled;
  char m_key[64];
  int m_keyLength;
  // What the byte b becomes at key position p: m_scramble[p * 256 + b]
  // (built for scrambled streams only).
  unsigned char* m_scramble = nullptr;

  // The mapped file: its descriptor (-1 when the stream writes through its
  // FILE*), the window mapped and the file offset it starts at, the length
  // of the text and of the file (the text and the zero bytes ahead of it).
  int m_fd = -1;
  char* m_map = nullptr;
  size_t m_mapOffset = 0;
  size_t m_mapLength = 0;
  size_t m_length = 0;
  size_t m_allocated = 0;
};

// The built-in scrambling key, the default of the setting "logscramblekey".
extern const char* const kDefaultLogScrambleKey;

// Whether a line begins as the lines of the log do ("\n", "   ", ">> ",
// "-- ", "++ ", "** ", "***", "---", or two tabs and a line with a blank).
bool plogLooksLikeLine(const char* line, int length);
