/*
 * Keeps a definition's identity and description in plain members and copies them out to callers'
 * buffers. setIdentity has to run before the identifier or name can be read, while the description
 * is optional and tracked by its own flag. Reference hooks act on the session, not on the
 * definition.
 */
#include "sdk/aaf/impl/ImplMetaDefinition.h"

#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmText.h"

void* ImplMetaDefinition::queryInterface(REFIID riid) {
  if (riid == IID_IAAFMetaDefinition) return static_cast<IAAFMetaDefinition*>(this);
  // The cast goes through one fixed interface, because COM expects the same IUnknown pointer from
  // an object on each query.
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFMetaDefinition*>(this));
  return nullptr;
}

// Paired with lastReference, which gives back the session reference taken here; an unbalanced pair
// would leak the session or release it early.
void ImplMetaDefinition::firstReference() { _session->AddRef(); }

void ImplMetaDefinition::lastReference() { _session->Release(); }

void ImplMetaDefinition::setIdentity(const aafUID_t& id, const std::wstring& name, bool builtin) {
  _auid = id;
  _name = name;
  _builtin = builtin;
  _initialized = true;
}

HRESULT ImplMetaDefinition::GetAUID(aafUID_t* pAuid) {
  if (!pAuid) return AAFRESULT_NULL_PARAM;
  if (!_initialized) return AAFRESULT_NOT_INITIALIZED;
  *pAuid = _auid;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMetaDefinition::GetName(aafCharacter* pName, aafUInt32 bufSize) {
  if (!_initialized) return AAFRESULT_NOT_INITIALIZED;
  return omCopyWide(_name, pName, bufSize);
}

HRESULT ImplMetaDefinition::GetNameBufLen(aafUInt32* pBufSize) {
  if (!pBufSize) return AAFRESULT_NULL_PARAM;
  *pBufSize = omWideBufLen(_name);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMetaDefinition::SetDescription(aafCharacter_constptr pDescription) {
  if (!pDescription) return AAFRESULT_NULL_PARAM;
  _description = omWide(pDescription);
  _hasDescription = true;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMetaDefinition::GetDescription(aafCharacter* pDescription, aafUInt32 bufSize) {
  // A description that was never set is reported as absent, but one set to an empty string counts
  // as present.
  if (!_hasDescription) return AAFRESULT_PROP_NOT_PRESENT;
  return omCopyWide(_description, pDescription, bufSize);
}

HRESULT ImplMetaDefinition::GetDescriptionBufLen(aafUInt32* pBufSize) {
  if (!pBufSize) return AAFRESULT_NULL_PARAM;
  if (!_hasDescription) return AAFRESULT_PROP_NOT_PRESENT;
  *pBufSize = omWideBufLen(_description);
  return AAFRESULT_SUCCESS;
}
