/*
 * Declares the common part of operation group parameters: access to the definition and, through
 * it, to the value type. Derived classes attach the definition with setParameterDef.
 */
#pragma once
// A parameter of an operation group, named by its parameter definition.

#include "sdk/aaf/impl/ImplObject.h"

class ImplParameterDef;
class ImplTypeDef;

class ImplParameter : public ImplObject, public IAAFParameter {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplParameter(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(GetParameterDefinition)(IAAFParameterDef** ppParmDef) override;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) override;

  ImplParameterDef* parameterDef() const;
  // Null when the definition cannot be resolved or has no type.
  ImplTypeDef* valueType() const;

 protected:
  void* queryInterface(REFIID riid) override;
  AAFRESULT setParameterDef(IAAFParameterDef* pParameterDef, ImplParameterDef** def);
};
