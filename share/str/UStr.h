#pragma once

#include "share/str/CStr.h"

// A UTF-16 copy of a CStr of at most 256 units, for file-system calls. The
// units are zero-filled; a text of 256 units or more fills the buffer without
// a terminator, and a longer text is cut (never inside a surrogate pair).
class UStr {
 public:
  static const int MaxUnits = 256;

  UStr();
  explicit UStr(const CStr& text);
  virtual ~UStr();

  const UniChar* getUniChars() const { return m_units; }
  int getLength() const { return m_length; }

 private:
  UniChar m_units[MaxUnits];
  int m_length;
};
