#pragma once

#include <ctime>

#include "share/DFile.h"
#include "share/RootObject.h"

// The macros of the event-log template, $(NAME), replaced in a line held in
// a fixed buffer. This level knows the date, the product name and the
// output file's name and folder: "$(DATE)", "$(PRODNAME)", "$(FILENAME)"
// and "$(FILEPATH)".
//
// Values that come from outside (names of the host's sequence, clips and
// files) are HTML-escaped, with "$" written as "&#36;", so that no value can
// add markup or a macro to the page.
class BaseMacroExpand : public RootObject {
 public:
  // One row of a macro table.
  struct Macro {
    const char* text;
    int id;
  };

  BaseMacroExpand() = default;
  ~BaseMacroExpand() override = default;

  virtual void setFile(const DFile& file);
  // The file's leaf name, and its folder as a POSIX path with a trailing
  // "/" (both as they are, not escaped).
  virtual const char* getFileName();
  virtual const char* getFilePath();
  virtual const char* getProductName() = 0;
  // Replaces the macros of the line (a buffer of size bytes) in place; see
  // the derived classes for the passes. False when it stopped without a
  // macro left to replace at this level.
  virtual bool expand(char* line, int size, int depth);
  // The first row of the table (the base table when null), in row order,
  // whose macro text occurs in the line.
  virtual bool findMacro(const char* line, int* index, const Macro* table, int rows);
  // Replaces the first occurrence of the macro by the value, only when the
  // line then stays within size - 2 bytes; false (line unchanged) otherwise.
  virtual bool replaceFirst(char* line, int size, const char* macro, const char* value);

  // The clock of $(DATE) (the program's wall clock, share/WallClock.h): a
  // fixed time for reproducible pages, or 0 for the real clock.
  static void setClock(time_t fixed);
  // $(DATE): the local date and time in the asctime form, with its line feed.
  static const char* dateText();
  // HTML-escapes a text from outside ("$" as "&#36;").
  static CStr escapeText(const char* text);

 protected:
  DFile m_file;
  CStr m_work;

 private:
  static const Macro kBaseMacroTable[];
};
