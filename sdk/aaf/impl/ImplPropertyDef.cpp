/*
 * Holds what describes one property and answers queries from plain fields. Filling it in through
 * set also touches the session, which supplies the ordinal and is told that the local id is in
 * use. Until then there is no type, and a request for it fails.
 */
#include "sdk/aaf/impl/ImplPropertyDef.h"

#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmSession.h"

void* ImplPropertyDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPropertyDef) return static_cast<IAAFPropertyDef*>(this);
  return ImplMetaDefinition::queryInterface(riid);
}

// Fills in the whole definition in one go. Each call takes a fresh ordinal from the session, so
// repeating it changes the ordinal even if the arguments are the same. The type and owner are
// stored as given, without taking a reference.
void ImplPropertyDef::set(const aafUID_t& id, const std::wstring& name, ImplTypeDef* type,
                          uint16_t pid, bool optional, bool unique, ImplClassDef* owner,
                          bool builtin) {
  setIdentity(id, name, builtin);
  _type = type;
  _pid = pid;
  _optional = optional;
  _unique = unique;
  _owner = owner;
  _ordinal = _session->nextOrdinal();
  // Tells the session that this local id is taken.
  _session->usePid(pid);
}

HRESULT ImplPropertyDef::GetTypeDef(IAAFTypeDef** ppTypeDef) {
  if (!ppTypeDef) return AAFRESULT_NULL_PARAM;
  if (!_type) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(_type, IID_IAAFTypeDef, reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplPropertyDef::GetIsOptional(aafBoolean_t* pIsOptional) {
  if (!pIsOptional) return AAFRESULT_NULL_PARAM;
  *pIsOptional = _optional ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplPropertyDef::GetIsUniqueIdentifier(aafBoolean_t* pIsUniqueIdentifier) {
  if (!pIsUniqueIdentifier) return AAFRESULT_NULL_PARAM;
  *pIsUniqueIdentifier = _unique ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplPropertyDef::GetLocalID(aafUInt16* pLocalID) {
  if (!pLocalID) return AAFRESULT_NULL_PARAM;
  *pLocalID = _pid;
  return AAFRESULT_SUCCESS;
}
