/*
 * Implements operation definitions on the inherited property list. The data definition and the
 * parameter definitions are weak references: the objects live in the dictionary, and the operation
 * keeps their identifiers. The parameter list is one byte string of 16-byte keys laid end to end,
 * which AddParameterDef extends and the enumerating, counting and lookup methods read. Adding,
 * enumerating and looking up parameters need a session with a dictionary, while counting does not.
 */
#include "sdk/aaf/impl/ImplOperationDef.h"

#include <cstring>

#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplParameterDef.h"

namespace {

// Steps through whole keys: 32 bytes give two, and a tail shorter than 16 bytes is ignored. An
// absent property gives an empty list.
std::vector<aafUID_t> keysOf(const OmBytes* b) {
  std::vector<aafUID_t> keys;
  if (!b) return keys;
  for (size_t i = 0; i + 16 <= b->size(); i += 16) {
    aafUID_t k;
    std::memcpy(&k, b->data() + i, 16);
    keys.push_back(k);
  }
  return keys;
}

}  // namespace

void* ImplOperationDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFOperationDef) return static_cast<IAAFOperationDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

HRESULT ImplOperationDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                     aafCharacter_constptr pDescription) {
  return initializeDef(id, pName, pDescription);
}

HRESULT ImplOperationDef::GetDataDef(IAAFDataDef** ppDataDef) {
  if (!ppDataDef) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = definition(PID_OperationDefinition_DataDefinition);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFDataDef, reinterpret_cast<void**>(ppDataDef));
}

HRESULT ImplOperationDef::SetDataDef(IAAFDataDef* pDataDef) {
  auto* d = implCast<ImplDataDef>(pDataDef);
  if (!d) return AAFRESULT_NULL_PARAM;
  // Also registers the definition with the dictionary when it is not there yet.
  return setDefinition(PID_OperationDefinition_DataDefinition, d);
}

HRESULT ImplOperationDef::IsTimeWarp(aafBoolean_t* b) {
  if (!b) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  AAFRESULT r = getInt(PID_OperationDefinition_IsTimeWarp, &v);
  *b = v ? kAAFTrue : kAAFFalse;
  // An absent property reads as false and counts as success, because v is still 0; other errors
  // are passed on.
  return r == AAFRESULT_PROP_NOT_PRESENT ? AAFRESULT_SUCCESS : r;
}

HRESULT ImplOperationDef::SetIsTimeWarp(aafBoolean_t isTimeWarp) {
  // Reduces every non-zero argument to 1, so the stored value is 0 or 1.
  return setInt(PID_OperationDefinition_IsTimeWarp, isTimeWarp ? 1 : 0);
}

HRESULT ImplOperationDef::GetCategory(aafUID_t* pValue) {
  return getPod(PID_OperationDefinition_OperationCategory, pValue);
}

HRESULT ImplOperationDef::SetCategory(aafUID_constref value) {
  return setPod(PID_OperationDefinition_OperationCategory, value);
}

HRESULT ImplOperationDef::GetNumberInputs(aafInt32* pNumberInputs) {
  return getPod(PID_OperationDefinition_NumberInputs, pNumberInputs);
}

HRESULT ImplOperationDef::SetNumberInputs(aafInt32 numberInputs) {
  return setPod(PID_OperationDefinition_NumberInputs, numberInputs);
}

HRESULT ImplOperationDef::GetBypass(aafUInt32* pBypass) {
  return getPod(PID_OperationDefinition_Bypass, pBypass);
}

HRESULT ImplOperationDef::SetBypass(aafUInt32 bypass) {
  return setPod(PID_OperationDefinition_Bypass, bypass);
}

HRESULT ImplOperationDef::AddParameterDef(IAAFParameterDef* pParameterDef) {
  auto* p = implCast<ImplParameterDef>(pParameterDef);
  if (!p) return AAFRESULT_NULL_PARAM;
  // The identifier is what gets stored, so the definition must have one before it can be added.
  if (!p->isInitialized()) return AAFRESULT_NOT_INITIALIZED;
  aafUID_t id = p->id();
  const OmBytes* b = bytes(PID_OperationDefinition_ParametersDefined);
  for (size_t i = 0; b && i + 16 <= b->size(); i += 16)
    if (std::memcmp(b->data() + i, &id, 16) == 0) return AAFRESULT_DUPLICATE_DEFINITION;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  // Registered before its key is listed, so that the key can be resolved; a failure leaves the
  // list unchanged.
  AAFRESULT r = d->ensureRegistered(p);
  if (r) return r;
  // Works on a copy, so the stored list stays whole if setBytes refuses the longer one. For a
  // property stored as kData that happens at 4096 keys, which take 65536 bytes, one more than the
  // limit.
  OmBytes v = b ? *b : OmBytes();
  const uint8_t* k = reinterpret_cast<const uint8_t*>(&id);
  v.insert(v.end(), k, k + 16);
  return setBytes(PID_OperationDefinition_ParametersDefined, std::move(v));
}

HRESULT ImplOperationDef::GetParameterDefs(IEnumAAFParameterDefs** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  std::vector<IAAFParameterDef*> items;
  // Keys that the dictionary does not resolve are skipped, so the enumerator can hold fewer items
  // than CountParameterDefs reports.
  for (const aafUID_t& k : keysOf(bytes(PID_OperationDefinition_ParametersDefined)))
    if (auto* p = implCast<ImplParameterDef>(d->findDefinition(PID_Dictionary_ParameterDefinitions, k)))
      items.push_back(p);
  return omMakeEnumerator<IEnumAAFParameterDefs, IAAFParameterDef>(IID_IEnumAAFParameterDefs,
                                                                   items, ppEnum);
}

// Counts the stored keys without resolving them, so no dictionary is needed.
HRESULT ImplOperationDef::CountParameterDefs(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_OperationDefinition_ParametersDefined);
  *pResult = aafUInt32(b ? b->size() / 16 : 0);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplOperationDef::LookupParameterDef(aafUID_constref parameterDefId,
                                             IAAFParameterDef** ppParameterDef) {
  if (!ppParameterDef) return AAFRESULT_NULL_PARAM;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  // The keys are read where they are stored, without a list of them.
  const OmBytes* b = bytes(PID_OperationDefinition_ParametersDefined);
  // The identifier must be in this operation's own list first: a parameter that is in the
  // dictionary but was not added here is reported as not found.
  for (size_t i = 0; b && i + 16 <= b->size(); i += 16)
    if (std::memcmp(b->data() + i, &parameterDefId, 16) == 0)
      if (ImplDefObject* p = d->findDefinition(PID_Dictionary_ParameterDefinitions, parameterDefId))
        return omQueryInterface(p, IID_IAAFParameterDef, reinterpret_cast<void**>(ppParameterDef));
  return AAFRESULT_OBJECT_NOT_FOUND;
}
