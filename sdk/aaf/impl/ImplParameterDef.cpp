/*
 * Ties a parameter definition to the type of its values and keeps an optional text for display
 * units. The type is stored as a weak key, not as a pointer, and is looked up in the session on
 * each request.
 */
#include "sdk/aaf/impl/ImplParameterDef.h"

#include "sdk/aaf/impl/ImplTypeDef.h"

void* ImplParameterDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFParameterDef) return static_cast<IAAFParameterDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

// Needs a name and an initialized type from the same session. The session rule follows from the
// weak key: type() resolves it only in this object's own session, so a type from another one might
// not be found. The key is written only after the identity has been set.
HRESULT ImplParameterDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                     aafCharacter_constptr pDescription, IAAFTypeDef* pType) {
  auto* t = implCast<ImplTypeDef>(pType);
  if (!t || !pName) return AAFRESULT_NULL_PARAM;
  if (t->session() != session() || !t->initialized()) return AAFRESULT_INVALID_OBJ;
  AAFRESULT r = initializeDef(id, pName, pDescription);
  if (!r) r = setWeakKey(PID_ParameterDefinition_Type, t->auid());
  return r;
}

// Gives null both when no key is stored and when the session finds no type for it;
// GetTypeDefinition reports either as not initialized.
ImplTypeDef* ImplParameterDef::type() const {
  aafUID_t key;
  if (getWeakKey(PID_ParameterDefinition_Type, &key)) return nullptr;
  return session()->typeDef(key);
}

HRESULT ImplParameterDef::GetTypeDefinition(IAAFTypeDef** ppTypeDef) {
  if (!ppTypeDef) return AAFRESULT_NULL_PARAM;
  ImplTypeDef* t = type();
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplParameterDef::SetDisplayUnits(aafCharacter_constptr pDisplayUnits) {
  return setString(PID_ParameterDefinition_DisplayUnits, pDisplayUnits);
}

HRESULT ImplParameterDef::GetDisplayUnits(aafCharacter* pDisplayUnits, aafUInt32 bufSize) {
  return copyString(PID_ParameterDefinition_DisplayUnits, pDisplayUnits, bufSize);
}

HRESULT ImplParameterDef::GetDisplayUnitsBufLen(aafUInt32* pLen) {
  return stringBufLen(PID_ParameterDefinition_DisplayUnits, pLen);
}
