#pragma once

#include <cstdarg>
#include <cstdio>

#include "share/RootObject.h"
#include "share/str/CStr.h"

// A small text writer over a stdio stream with optional indentation (two
// blanks per level). When its file cannot be opened it collects the text in
// memory instead, so that a writer never has to test the stream before each
// call.
class TextStream : public RootObject {
 public:
  // Opens the path for writing, truncating it. The path is copied.
  explicit TextStream(const char* path);
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  // Closes a file that is still open.
  ~TextStream() override;

  // With a file: the formatted write's count (negative on error). Without:
  // the formatted text is appended to getText(); returns its length.
  int vprintf(const char* format, va_list args);
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // With indentation on, two blanks per level first, then as printf; returns
  // the bytes of both.
  int printfIndented(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // With a file: writes count bytes and returns how many were written.
  // Without: appends them to getText() and returns count.
  int write(const void* bytes, int count);
  // Closes the file and forgets it: the close result, -1 when there is none.
  int close();

  FILE* getFile() const { return m_file; }
  void setIndentEnabled(bool on) { m_indentEnabled = on; }
  bool isIndentEnabled() const { return m_indentEnabled; }
  const CStr& getPath() const { return m_path; }
  // What was collected while there was no file.
  const CStr& getText() const { return m_text; }

 private:
  FILE* m_file;
  bool m_indentEnabled;
  CStr m_path;
  CStr m_text;
};
