#pragma once
// A control point of a varying value: a time (a fraction of the operation's
// length), a value of the parameter's type and an edit hint.

#include "sdk/aaf/impl/ImplObject.h"

class ImplControlPoint : public ImplObject, public IAAFControlPoint {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplControlPoint(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(Initialize)(IAAFVaryingValue* pVaryingValue, aafRational_constref time,
                        aafUInt32 valueSize, aafDataBuffer_t pValue) override;
  AAFMETHOD(GetTime)(aafRational_t* pTime) override;
  AAFMETHOD(GetEditHint)(aafEditHint_t* pEditHint) override;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) override;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) override;
  AAFMETHOD(SetTime)(aafRational_t time) override;
  AAFMETHOD(SetEditHint)(aafEditHint_t editHint) override;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) override;

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  AAFRESULT setValueOfType(const class ImplTypeDef* type, aafUInt32 valueSize,
                           aafDataBuffer_t pValue);
};
