/*
 * Keeps key and value together in one byte property, whose presence also marks the object as
 * initialized. Initialize has to come first and is refused once that property exists; afterwards
 * SetValue can replace the value, but the key stays. The other methods treat fewer than 17 stored
 * bytes as not initialized.
 */
#include "sdk/aaf/impl/ImplKLVData.h"

#include <cstring>

// The value is stored as an opaque value: 'L', the key, then the bytes.
void* ImplKLVData::queryInterface(REFIID riid) {
  if (riid == IID_IAAFKLVData) return static_cast<IAAFKLVData*>(this);
  return ImplObject::queryInterface(riid);
}

HRESULT ImplKLVData::Initialize(aafUID_t key, aafUInt32 length, aafDataBuffer_t pValue) {
  if (!pValue && length) return AAFRESULT_NULL_PARAM;
  if (has(PID_KLVData_Value)) return AAFRESULT_ALREADY_INITIALIZED;
  std::vector<uint8_t> v;
  v.push_back(0x4C);
  const uint8_t* k = reinterpret_cast<const uint8_t*>(&key);
  // Takes the key's 16 bytes in memory order; GetKey copies them back the same way, so neither
  // side swaps bytes.
  v.insert(v.end(), k, k + 16);
  if (length) v.insert(v.end(), pValue, pValue + length);
  return setBytes(PID_KLVData_Value, std::move(v));
}

HRESULT ImplKLVData::GetKey(aafUID_t* pKey) {
  if (!pKey) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_KLVData_Value);
  if (!b || b->size() < 17) return AAFRESULT_NOT_INITIALIZED;
  std::memcpy(pKey, b->data() + 1, 16);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplKLVData::GetValue(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) {
  if (!pValue || !bytesRead) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_KLVData_Value);
  if (!b || b->size() < 17) return AAFRESULT_NOT_INITIALIZED;
  // The 17 byte prefix is not part of the value: 22 stored bytes give n = 5, and a 4 byte buffer
  // is refused before anything is copied.
  size_t n = b->size() - 17;
  if (valueSize < n) return AAFRESULT_SMALLBUF;
  if (n) std::memcpy(pValue, b->data() + 17, n);
  *bytesRead = aafUInt32(n);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplKLVData::GetValueBufLen(aafUInt32* pLen) {
  if (!pLen) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_KLVData_Value);
  if (!b || b->size() < 17) return AAFRESULT_NOT_INITIALIZED;
  *pLen = aafUInt32(b->size() - 17);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplKLVData::SetValue(aafUInt32 valueSize, aafDataBuffer_t pValue) {
  if (!pValue && valueSize) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_KLVData_Value);
  if (!b || b->size() < 17) return AAFRESULT_NOT_INITIALIZED;
  // Carries the prefix over so the key survives the replacement; a size of 0 leaves just these 17
  // bytes, an empty value.
  std::vector<uint8_t> v(b->begin(), b->begin() + 17);
  if (valueSize) v.insert(v.end(), pValue, pValue + valueSize);
  return setBytes(PID_KLVData_Value, std::move(v));
}
