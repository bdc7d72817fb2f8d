/*
 * Converts the text held by CStr to and from the AAF library's wide characters; the wide copy is
 * built only on request, and a change of the text does not refresh it.
 */
#include "aaf/src/CStrAaf.h"

#include <cstring>
#include <vector>

#include "share/TextConvert.h"

CStrAaf::CStrAaf() : _wide(nullptr) {}
CStrAaf::CStrAaf(const CStr& text) : CStr(text), _wide(nullptr) {}
CStrAaf::CStrAaf(const char* text) : CStr(text), _wide(nullptr) {}
// The wide buffer is not shared, because both destructors would then delete it.
CStrAaf::CStrAaf(const CStrAaf& other) : CStr(other), _wide(nullptr) {}

CStrAaf& CStrAaf::operator=(const CStrAaf& other) {
  if (this != &other) CStr::operator=(other);
  return *this;
}

CStrAaf::~CStrAaf() { delete[] _wide; }

aafCharacter* CStrAaf::wide() {
  delete[] _wide;
  size_t n = 4 * size_t(getCapacity()) + 8;
  _wide = new aafCharacter[n]();
  utf8ToUtf32(_wide, *this, int(n - 1));
  return _wide;
}

int CStrAaf::toWide(aafCharacter* buffer, int size) {
  if (!buffer || size < 1) return 0;
  // The size counts characters (4 bytes each), the terminator included.
  std::memset(buffer, 0, size_t(size) * sizeof(aafCharacter));
  return utf8ToUtf32(buffer, *this, size - 1);
}

int CStrAaf::setWide(const aafCharacter* wide, int count) {
  if (!wide || count < 0) count = 0;
  // Only the characters given are read, whether or not a zero follows them.
  std::vector<aafCharacter> copy(size_t(count) + 1, 0);
  for (int i = 0; i < count && wide[i]; ++i) copy[size_t(i)] = wide[i];
  // A character takes at most 4 bytes in UTF-8: 10 characters get 4 x 10 + 128 = 168 bytes, the
  // last kept for the terminator.
  size_t room = 4 * size_t(count) + 128;
  std::vector<char> utf8(room, 0);
  utf32ToUtf8(utf8.data(), copy.data(), int(room - 1));
  assign(utf8.data());
  return getLength();
}
