/*
 * Holds (code, bytes) pairs that callers fill through AddFormatSpecifier and read back by code or
 * by position. Lookups walk the list from the front. Both readers keep one rule: the caller's
 * buffer must take the whole value, otherwise the answer is AAFRESULT_SMALLBUF and nothing is
 * written.
 */
#include "sdk/aaf/essence/ImplEssenceFormat.h"

#include <cstring>

void* ImplEssenceFormat::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEssenceFormat) return static_cast<IAAFEssenceFormat*>(this);
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFEssenceFormat*>(this));
  return nullptr;
}

HRESULT ImplEssenceFormat::AddFormatSpecifier(aafUID_constref code, aafInt32 valueSize,
                                              aafDataBuffer_t value) {
  // A null value is accepted only with size 0, which stores an empty value. The check must come
  // before the range below is built from the pointer and size.
  if ((!value && valueSize) || valueSize < 0) return AAFRESULT_NULL_PARAM;
  std::vector<uint8_t> bytes(value, value + valueSize);
  for (auto& s : _specifiers)
    if (s.first == code) {
      // Replacing in place keeps the entry's index and keeps each code single, so the first match
      // in a lookup is the only one.
      s.second = bytes;
      return AAFRESULT_SUCCESS;
    }
  _specifiers.emplace_back(code, bytes);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceFormat::GetFormatSpecifier(aafUID_constref code, aafInt32 valueSize,
                                              aafDataBuffer_t value, aafInt32* bytesRead) {
  if (!value || !bytesRead) return AAFRESULT_NULL_PARAM;
  for (const auto& s : _specifiers)
    if (s.first == code) {
      if (size_t(valueSize) < s.second.size()) return AAFRESULT_SMALLBUF;
      // An empty vector's data() may be null, so memcpy is skipped; the call still succeeds with 0
      // bytes read.
      if (!s.second.empty()) std::memcpy(value, s.second.data(), s.second.size());
      *bytesRead = aafInt32(s.second.size());
      return AAFRESULT_SUCCESS;
    }
  return AAFRESULT_FORMAT_NOT_FOUND;
}

HRESULT ImplEssenceFormat::NumFormatSpecifiers(aafInt32* n) {
  if (!n) return AAFRESULT_NULL_PARAM;
  *n = aafInt32(_specifiers.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceFormat::GetIndexedFormatSpecifier(aafInt32 index, aafUID_t* code,
                                                     aafInt32 valueSize, aafDataBuffer_t value,
                                                     aafInt32* bytesRead) {
  if (!code || !value || !bytesRead) return AAFRESULT_NULL_PARAM;
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (index < 0 || size_t(index) >= _specifiers.size()) return AAFRESULT_BADINDEX;
  const auto& s = _specifiers[size_t(index)];
  if (size_t(valueSize) < s.second.size()) return AAFRESULT_SMALLBUF;
  *code = s.first;
  if (!s.second.empty()) std::memcpy(value, s.second.data(), s.second.size());
  *bytesRead = aafInt32(s.second.size());
  return AAFRESULT_SUCCESS;
}
