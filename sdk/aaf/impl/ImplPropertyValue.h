#pragma once
// A property value handed to a caller: a type and a value in stored form.
// GetPropertyValue gives a copy of the object's value; SetPropertyValue
// copies a value back into the object.

#include "sdk/aaf/impl/ImplUnknown.h"
#include "sdk/aaf/om/OmRef.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmValue.h"

class ImplTypeDef;

class ImplPropertyValue : public ImplUnknown, public IAAFPropertyValue {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  ImplPropertyValue(ImplTypeDef* type, const OmValue& value);

  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(IsDefinedType)(aafBoolean_t* pIsDefined) override;

  ImplTypeDef* type() const { return _type; }
  OmValue& value() { return _value; }
  const OmValue& value() const { return _value; }

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  OmRef<OmSession> _session;
  ImplTypeDef* _type;
  OmValue _value;
};
