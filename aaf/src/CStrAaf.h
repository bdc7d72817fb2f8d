#pragma once

#include "sdk/aaf/AAFTypes.h"
#include "share/str/CStr.h"

// A CStr with a cached wide (UTF-32, 4-byte) copy for the AAF library.
class CStrAaf : public CStr {
 public:
  CStrAaf();
  CStrAaf(const CStr& text);
  CStrAaf(const char* text);
  CStrAaf(const CStrAaf& other);
  CStrAaf& operator=(const CStrAaf& other);
  ~CStrAaf() override;

  // A new wide copy of 4 x capacity + 8 characters, zero-filled, holding the
  // text (the part before a malformed UTF-8 sequence); owned by the object
  // and valid until the next call or the object's end.
  aafCharacter* wide();
  // Converts the text into a buffer of `size` wide characters (zero-filled
  // first; at most size - 1 characters, so the terminator always fits).
  // Returns utf8ToUtf32's result: the characters written with the
  // terminator, size - 1 when the text was cut, -1 for malformed UTF-8.
  int toWide(aafCharacter* buffer, int size);
  // Replaces the text with the UTF-8 form of the first `count` characters of
  // `wide` (fewer when a zero comes first); returns the new length.
  int setWide(const aafCharacter* wide, int count);

 private:
  aafCharacter* _wide;
};
