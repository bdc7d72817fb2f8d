/*
 * Pairs a property definition with a value and hands each out as an interface. The definition is
 * held by a manual reference count, and the value is wrapped in a new object on each request.
 */
#include "sdk/aaf/impl/ImplProperty.h"

#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplPropertyValue.h"
#include "sdk/aaf/impl/ImplTypeDef.h"

// The plain pointer needs this AddRef, matched by the Release in the destructor. The definition
// must not be null.
ImplProperty::ImplProperty(ImplPropertyDef* def, const OmValue& value) : _def(def), _value(value) {
  _def->AddRef();
}

ImplProperty::~ImplProperty() { _def->Release(); }

void* ImplProperty::queryInterface(REFIID riid) {
  if (riid == IID_IAAFProperty) return static_cast<IAAFProperty*>(this);
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFProperty*>(this));
  return nullptr;
}

HRESULT ImplProperty::GetDefinition(IAAFPropertyDef** ppPropDef) {
  return omQueryInterface(_def, IID_IAAFPropertyDef, reinterpret_cast<void**>(ppPropDef));
}

HRESULT ImplProperty::GetValue(IAAFPropertyValue** ppValue) {
  // Tested before the allocation, so a null output pointer never leaves a new object without an
  // owner.
  if (!ppValue) return AAFRESULT_NULL_PARAM;
  auto* pv = new ImplPropertyValue(_def->type(), _value);
  return omQueryInterface(pv, IID_IAAFPropertyValue, reinterpret_cast<void**>(ppValue));
}
