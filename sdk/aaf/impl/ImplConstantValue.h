/*
 * Joins the parameter base to the constant value interface; a value can be set only once the
 * parameter's type is known, which Initialize sees to.
 */
#pragma once
// A parameter with one value for the whole operation.

#include "sdk/aaf/impl/ImplParameter.h"

class ImplConstantValue : public ImplParameter, public IAAFConstantValue {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplConstantValue(OmSession* session) : ImplParameter(session) {}

  AAFMETHOD(Initialize)(IAAFParameterDef* pParameterDef, aafUInt32 valueSize,
                        aafDataBuffer_t pValue) override;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) override;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) override;
  // Overridden just to forward to ImplParameter, which otherwise wouldn't implement the
  // interface's method of the same name.
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
