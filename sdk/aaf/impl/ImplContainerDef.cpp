/*
 * Adds one flag to the common definition object, telling whether the essence is identified, and
 * stores it as an integer property.
 */
#include "sdk/aaf/impl/ImplContainerDef.h"

void* ImplContainerDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFContainerDef) return static_cast<IAAFContainerDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

HRESULT ImplContainerDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                     aafCharacter_constptr pDescription) {
  return initializeDef(id, pName, pDescription);
}

HRESULT ImplContainerDef::EssenceIsIdentified(aafBoolean_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  AAFRESULT r = getInt(PID_ContainerDefinition_EssenceIsIdentified, &v);
  // An absent flag is an error, not false, and the output is left untouched.
  if (r) return r;
  *p = v ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplContainerDef::SetEssenceIsIdentified(aafBoolean_t essenceIsIdentified) {
  // Normalizes the flag, so any nonzero input is stored as 1.
  return setInt(PID_ContainerDefinition_EssenceIsIdentified, essenceIsIdentified ? 1 : 0);
}
