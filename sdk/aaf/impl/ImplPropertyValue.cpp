/*
 * Carries a value together with its type, apart from the object it came from. The session is held
 * by a counted reference for as long as the value exists, while the type is a plain pointer.
 */
#include "sdk/aaf/impl/ImplPropertyValue.h"

#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplTypeDef.h"

// The type must not be null, as the session is taken from it.
ImplPropertyValue::ImplPropertyValue(ImplTypeDef* type, const OmValue& value)
    : _session(type->session()), _type(type), _value(value) {}

void* ImplPropertyValue::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPropertyValue) return static_cast<IAAFPropertyValue*>(this);
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFPropertyValue*>(this));
  return nullptr;
}

HRESULT ImplPropertyValue::GetType(IAAFTypeDef** ppTypeDef) {
  return omQueryInterface(_type, IID_IAAFTypeDef, reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplPropertyValue::IsDefinedType(aafBoolean_t* pIsDefined) {
  if (!pIsDefined) return AAFRESULT_NULL_PARAM;
  *pIsDefined = kAAFTrue;
  return AAFRESULT_SUCCESS;
}
