/*
 * Declares an object with no fields of its own: its state is a stored property. Callers initialize
 * it once, ask for the value's length, then read into a buffer they supply.
 */
#pragma once
// KLV data: a key and opaque value bytes.

#include "sdk/aaf/impl/ImplObject.h"

class ImplKLVData : public ImplObject, public IAAFKLVData {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplKLVData(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(Initialize)(aafUID_t key, aafUInt32 length, aafDataBuffer_t pValue) override;
  AAFMETHOD(GetKey)(aafUID_t* pKey) override;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) override;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) override;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
