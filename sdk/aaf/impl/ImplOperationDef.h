/*
 * Declares the implementation behind IAAFOperationDef, layered on the identity that ImplDefObject
 * gives a definition. An ImplOperationGroup refers to one of these as its operation and asks it
 * whether the effect is a time warp. Parameter definitions are added one at a time and then
 * counted, enumerated or looked up by id.
 */
#pragma once
// An operation (effect) definition with the parameter definitions it takes.

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplOperationDef : public ImplDefObject, public IAAFOperationDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplOperationDef(OmSession* session) : ImplDefObject(session) {}

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) override;
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppDataDef) override;
  AAFMETHOD(SetDataDef)(IAAFDataDef* pDataDef) override;
  // ImplOperationGroup::IsATimeWarp forwards its caller's pointer here, so the result written is
  // the definition's own flag and not a copy kept in the group.
  AAFMETHOD(IsTimeWarp)(aafBoolean_t* bIsTimeWarp) override;
  AAFMETHOD(SetIsTimeWarp)(aafBoolean_t isTimeWarp) override;
  AAFMETHOD(GetCategory)(aafUID_t* pValue) override;
  AAFMETHOD(SetCategory)(aafUID_constref value) override;
  AAFMETHOD(GetNumberInputs)(aafInt32* pNumberInputs) override;
  AAFMETHOD(SetNumberInputs)(aafInt32 numberInputs) override;
  AAFMETHOD(GetBypass)(aafUInt32* pBypass) override;
  AAFMETHOD(SetBypass)(aafUInt32 bypass) override;
  AAFMETHOD(AddParameterDef)(IAAFParameterDef* pParameterDef) override;
  AAFMETHOD(GetParameterDefs)(IEnumAAFParameterDefs** ppEnum) override;
  AAFMETHOD(CountParameterDefs)(aafUInt32* pResult) override;
  AAFMETHOD(LookupParameterDef)(aafUID_constref parameterDefId,
                                IAAFParameterDef** ppParameterDef) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
