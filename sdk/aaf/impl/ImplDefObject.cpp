/*
 * Stores a definition's identifier, name and description as properties of the object rather than
 * in members of its own. The presence of the identifier property is what marks a definition as
 * initialized: initializeDef sets it once, and isInitialized and GetAUID report on it. The name
 * and description can be replaced at any time through their setters.
 */
#include "sdk/aaf/impl/ImplDefObject.h"

void* ImplDefObject::queryInterface(REFIID riid) {
  if (riid == IID_IAAFDefObject) return static_cast<IAAFDefObject*>(this);
  return ImplObject::queryInterface(riid);
}

aafUID_t ImplDefObject::id() const {
  aafUID_t id{};
  getPod(PID_DefinitionObject_Identification, &id);
  return id;
}

bool ImplDefObject::isInitialized() const { return has(PID_DefinitionObject_Identification); }

// The null check on the name comes before anything is written, so that refusal leaves the object
// untouched. A null description is allowed and leaves that property absent.
AAFRESULT ImplDefObject::initializeDef(aafUID_constref id, aafCharacter_constptr pName,
                                       aafCharacter_constptr pDescription) {
  if (!pName) return AAFRESULT_NULL_PARAM;
  if (isInitialized()) return AAFRESULT_ALREADY_INITIALIZED;
  AAFRESULT r = setPod(PID_DefinitionObject_Identification, id);
  if (!r) r = setString(PID_DefinitionObject_Name, pName);
  if (!r && pDescription) r = setString(PID_DefinitionObject_Description, pDescription);
  return r;
}

HRESULT ImplDefObject::GetAUID(aafUID_t* pAuid) {
  if (!pAuid) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = getPod(PID_DefinitionObject_Identification, pAuid);
  // A missing identifier means that initializeDef has not run, so the general property error
  // becomes the more telling one; other errors pass through unchanged.
  return r == AAFRESULT_PROP_NOT_PRESENT ? AAFRESULT_NOT_INITIALIZED : r;
}

HRESULT ImplDefObject::SetName(aafCharacter_constptr pName) {
  return setString(PID_DefinitionObject_Name, pName);
}

HRESULT ImplDefObject::GetName(aafCharacter* pName, aafUInt32 bufSize) {
  return copyString(PID_DefinitionObject_Name, pName, bufSize);
}

HRESULT ImplDefObject::GetNameBufLen(aafUInt32* pBufSize) {
  return stringBufLen(PID_DefinitionObject_Name, pBufSize);
}

HRESULT ImplDefObject::SetDescription(aafCharacter_constptr pDescription) {
  return setString(PID_DefinitionObject_Description, pDescription);
}

HRESULT ImplDefObject::GetDescription(aafCharacter* pDescription, aafUInt32 bufSize) {
  return copyString(PID_DefinitionObject_Description, pDescription, bufSize);
}

HRESULT ImplDefObject::GetDescriptionBufLen(aafUInt32* pBufSize) {
  return stringBufLen(PID_DefinitionObject_Description, pBufSize);
}
