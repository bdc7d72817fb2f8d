#pragma once
// One present property of an object, as its property enumerator gives it:
// the definition and a copy of the value.

#include "sdk/aaf/impl/ImplUnknown.h"
#include "sdk/aaf/om/OmValue.h"

class ImplPropertyDef;

class ImplProperty : public ImplUnknown, public IAAFProperty {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  ImplProperty(ImplPropertyDef* def, const OmValue& value);

  AAFMETHOD(GetDefinition)(IAAFPropertyDef** ppPropDef) override;
  AAFMETHOD(GetValue)(IAAFPropertyValue** ppValue) override;

 protected:
  ~ImplProperty() override;
  void* queryInterface(REFIID riid) override;

 private:
  ImplPropertyDef* _def;
  OmValue _value;
};
