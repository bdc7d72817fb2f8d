#pragma once
// A tagged value: a name and an indirect value (comments, attributes).

#include "sdk/aaf/impl/ImplObject.h"

class ImplTypeDef;

class ImplTaggedValue : public ImplObject, public IAAFTaggedValue {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplTaggedValue(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(Initialize)(aafCharacter_constptr pName, IAAFTypeDef* pTypeDef, aafUInt32 valueSize,
                        aafDataBuffer_t pValue) override;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pLen) override;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) override;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) override;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) override;

  // Replaces the value with one of the given type.
  AAFRESULT setValue(const ImplTypeDef* type, const uint8_t* native, aafUInt32 size);

 protected:
  void* queryInterface(REFIID riid) override;
};
