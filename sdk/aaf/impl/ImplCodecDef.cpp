/*
 * Stores a codec definition's essence kinds as one byte property, a run of 16-byte data definition
 * ids laid end to end, and its file descriptor class as a weak key. AddEssenceKind grows the run,
 * while the support test, the count and the enumeration read it back in steps of 16. Ids become
 * objects again through the dictionary, and the class key through the session, so those two
 * getters depend on the target being known there.
 */
#include "sdk/aaf/impl/ImplCodecDef.h"

#include <cstring>

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"

void* ImplCodecDef::queryInterface(REFIID riid) {
  // The cast selects the interface's own subobject; under multiple inheritance its address can
  // differ from that of the whole object, and a void* can't be adjusted later.
  if (riid == IID_IAAFCodecDef) return static_cast<IAAFCodecDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

// Writes an empty list, so that the property is there before the first kind is added and the count
// is 0.
void ImplCodecDef::initDefaults() { setBytes(PID_CodecDefinition_DataDefinitions, {}); }

HRESULT ImplCodecDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                 aafCharacter_constptr pDescription) {
  return initializeDef(id, pName, pDescription);
}

HRESULT ImplCodecDef::IsEssenceKindSupported(IAAFDataDef* pEssenceKind, aafBoolean_t* pIsSupported) {
  if (!pEssenceKind || !pIsSupported) return AAFRESULT_NULL_PARAM;
  auto* d = implCast<ImplDataDef>(pEssenceKind);
  if (!d) return AAFRESULT_INVALID_OBJ;
  aafUID_t kind = d->id();
  *pIsSupported = kAAFFalse;
  const OmBytes* b = bytes(PID_CodecDefinition_DataDefinitions);
  // The bound admits whole ids alone: 40 bytes give two ids and the last 8 are ignored. Without
  // the property the loop is skipped and the answer stays false.
  for (size_t i = 0; b && i + 16 <= b->size(); i += 16) {
    aafUID_t k;
    std::memcpy(&k, b->data() + i, 16);
    // The direction matters: a codec listing picture also supports picture with matte, but one
    // listing picture with matte doesn't support plain picture.
    if (ImplDataDef::convertsTo(kind, k)) *pIsSupported = kAAFTrue;
  }
  return AAFRESULT_SUCCESS;
}

HRESULT ImplCodecDef::AddEssenceKind(IAAFDataDef* pEssenceKind) {
  auto* d = implCast<ImplDataDef>(pEssenceKind);
  if (!d) return AAFRESULT_NULL_PARAM;
  if (!d->isInitialized()) return AAFRESULT_NOT_INITIALIZED;
  ImplDictionary* dict = dictionary();
  if (!dict) return AAFRESULT_NOT_OPEN;
  // Registration comes before the id is stored, because GetEssenceKinds looks the ids up in the
  // dictionary.
  AAFRESULT r = dict->ensureRegistered(d);
  if (r) return r;
  const OmBytes* b = bytes(PID_CodecDefinition_DataDefinitions);
  OmBytes v = b ? *b : OmBytes();
  aafUID_t id = d->id();
  // Duplicates are found by exact bytes, not by family, so a legacy picture id and the current one
  // can both be listed.
  for (size_t i = 0; i + 16 <= v.size(); i += 16)
    if (std::memcmp(v.data() + i, &id, 16) == 0) return AAFRESULT_DUPLICATE_DEFINITION;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(&id);
  v.insert(v.end(), k, k + 16);
  return setBytes(PID_CodecDefinition_DataDefinitions, std::move(v));
}

HRESULT ImplCodecDef::CountEssenceKinds(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_CodecDefinition_DataDefinitions);
  *pResult = b ? aafUInt32(b->size() / 16) : 0;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplCodecDef::GetEssenceKinds(IEnumAAFDataDefs** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  ImplDictionary* dict = dictionary();
  if (!dict) return AAFRESULT_NOT_OPEN;
  std::vector<IAAFDataDef*> items;
  const OmBytes* b = bytes(PID_CodecDefinition_DataDefinitions);
  for (size_t i = 0; b && i + 16 <= b->size(); i += 16) {
    aafUID_t k;
    std::memcpy(&k, b->data() + i, 16);
    // An id that the dictionary can't resolve is skipped, so the enumerator may hold fewer items
    // than CountEssenceKinds reports.
    if (auto* d = implCast<ImplDataDef>(dict->findDefinition(PID_Dictionary_DataDefinitions, k)))
      items.push_back(d);
  }
  return omMakeEnumerator<IEnumAAFDataDefs, IAAFDataDef>(IID_IEnumAAFDataDefs, items, ppEnum);
}

HRESULT ImplCodecDef::AreThereFlavours(aafBoolean_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplCodecDef::GetFileDescriptorClass(IAAFClassDef** ppClass) {
  if (!ppClass) return AAFRESULT_NULL_PARAM;
  aafUID_t key;
  AAFRESULT r = getWeakKey(PID_CodecDefinition_FileDescriptorClass, &key);
  if (r) return r;
  ImplClassDef* c = session()->classDef(key);
  if (!c) return AAFRESULT_OBJECT_NOT_FOUND;
  return omQueryInterface(c, IID_IAAFClassDef, reinterpret_cast<void**>(ppClass));
}

HRESULT ImplCodecDef::SetFileDescriptorClass(IAAFClassDef* pClass) {
  auto* c = implCast<ImplClassDef>(pClass);
  if (!c) return AAFRESULT_NULL_PARAM;
  // Only the class's id is stored and GetFileDescriptorClass resolves it in this object's session,
  // so a class of another session is refused.
  if (c->session() != session()) return AAFRESULT_INVALID_OBJ;
  if (!c->isA(kAAFClassID_FileDescriptor)) return AAFRESULT_NOT_IN_CLASS;
  return setWeakKey(PID_CodecDefinition_FileDescriptorClass, c->auid());
}
