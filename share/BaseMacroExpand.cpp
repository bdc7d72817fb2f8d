/*
 * Replaces macros in place in a line that lives in a caller's fixed buffer. expand asks findMacro
 * for the first table row whose text occurs in the line, builds that row's value, lets
 * replaceFirst splice it in and then calls itself for the next macro. getFileName and getFilePath
 * both answer from m_work, so a pointer from one must be used before the other is called.
 */
#include "share/BaseMacroExpand.h"

#include <cstring>

#include "share/TextConvert.h"
#include "share/WallClock.h"

const BaseMacroExpand::Macro BaseMacroExpand::kBaseMacroTable[] = {
    {"$(DATE)", 0}, {"$(PRODNAME)", 1}, {"$(FILENAME)", 2}, {"$(FILEPATH)", 3}};

void BaseMacroExpand::setClock(time_t fixed) { setWallClock(fixed); }

const char* BaseMacroExpand::dateText() {
  static char buffer[64];
  time_t now = wallClockNow();
  struct tm local;
  localtime_r(&now, &local);
  char* text = asctime_r(&local, buffer);
  return text ? text : "";
}

CStr BaseMacroExpand::escapeText(const char* text) {
  CStr s(text ? text : "");
  s.convert(ConvertXmlEscape);
  // This comes after the XML escape, which would otherwise rewrite the "&" of "&#36;" itself.
  s.replace("$", "&#36;");
  return s;
}

void BaseMacroExpand::setFile(const DFile& file) {
  m_file = file;
}

const char* BaseMacroExpand::getFileName() {
  m_work = m_file.isEmpty() ? "" : m_file.leafName(nullptr);
  return m_work.getString();
}

const char* BaseMacroExpand::getFilePath() {
  if (m_file.isEmpty()) {
    m_work = "";
    return m_work.getString();
  }
  m_work = m_file.parentPath(PathKindPosix);
  if (m_work.isEmpty() || m_work[m_work.getLength() - 1] != '/') m_work.append("/");
  return m_work.getString();
}

bool BaseMacroExpand::findMacro(const char* line, int* index, const Macro* table, int rows) {
  if (!table) {
    table = kBaseMacroTable;
    rows = int(sizeof kBaseMacroTable / sizeof kBaseMacroTable[0]);
  }
  for (int i = 0; i < rows; ++i) {
    if (std::strstr(line, table[i].text)) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

bool BaseMacroExpand::replaceFirst(char* line, int size, const char* macro, const char* value) {
  char* at = std::strstr(line, macro);
  if (!at || !value) return false;
  size_t lineLength = std::strlen(line);
  size_t macroLength = std::strlen(macro);
  size_t valueLength = std::strlen(value);
  size_t result = lineLength - macroLength + valueLength;
  // With a size of 10 the new text may have 8 characters. Testing size < 2 first keeps size - 2
  // from turning into a huge unsigned number.
  if (size < 2 || result > size_t(size - 2)) return false;
  // The two ranges can overlap, hence memmove; the + 1 carries the terminating zero along.
  std::memmove(at + valueLength, at + macroLength, lineLength - size_t(at - line) - macroLength + 1);
  std::memcpy(at, value, valueLength);
  return true;
}

bool BaseMacroExpand::expand(char* line, int size, int depth) {
  if (depth > 10) return false;
  int index = 0;
  if (!findMacro(line, &index, nullptr, 0)) return false;
  const Macro& m = kBaseMacroTable[index];
  CStr value;
  switch (m.id) {
    case 0: value = dateText(); break;
    case 1: value = escapeText(getProductName()); break;
    case 2: value = escapeText(getFileName()); break;
    case 3: value = escapeText(getFilePath()); break;
    default: break;
  }
  replaceFirst(line, size, m.text, value.getString());
  // The call is virtual, so a derived object starts again at its own level with its own table.
  expand(line, size, depth + 1);
  return true;
}
