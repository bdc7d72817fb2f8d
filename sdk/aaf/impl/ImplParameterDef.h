/*
 * Declares a definition that adds a value type and display units to the usual identity. Initialize
 * must run before a parameter can use it, because ImplParameter::setParameterDef refuses a
 * definition that is uninitialized or has no type.
 */
#pragma once
// A parameter definition: the type of the values of the parameter.

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplTypeDef;

class ImplParameterDef : public ImplDefObject, public IAAFParameterDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplParameterDef(OmSession* session) : ImplDefObject(session) {}

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription, IAAFTypeDef* pType) override;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(SetDisplayUnits)(aafCharacter_constptr pDisplayUnits) override;
  AAFMETHOD(GetDisplayUnits)(aafCharacter* pDisplayUnits, aafUInt32 bufSize) override;
  AAFMETHOD(GetDisplayUnitsBufLen)(aafUInt32* pLen) override;

  // Internal access without an interface query; may return null, so callers check it.
  ImplTypeDef* type() const;

 protected:
  void* queryInterface(REFIID riid) override;
};
