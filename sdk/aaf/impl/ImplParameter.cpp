/*
 * Links a parameter to its definition by id and resolves that id through the dictionary whenever
 * it is needed. The type of the value is found by one more step, from the definition to its type.
 * Nothing is cached here, so both lookups need the dictionary to be reachable.
 */
#include "sdk/aaf/impl/ImplParameter.h"

#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplParameterDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"

void* ImplParameter::queryInterface(REFIID riid) {
  if (riid == IID_IAAFParameter) return static_cast<IAAFParameter*>(this);
  return ImplObject::queryInterface(riid);
}

// Returns null if there is no dictionary, no stored id, or no matching definition. Callers must
// test the result.
ImplParameterDef* ImplParameter::parameterDef() const {
  aafUID_t id;
  ImplDictionary* d = dictionary();
  if (!d || getPod(PID_Parameter_Definition, &id)) return nullptr;
  return implCast<ImplParameterDef>(d->findDefinition(PID_Dictionary_ParameterDefinitions, id));
}

ImplTypeDef* ImplParameter::valueType() const {
  ImplParameterDef* p = parameterDef();
  return p ? p->type() : nullptr;
}

// The definition must be initialized and have a type, or valueType could not work later. It is
// registered before its id is stored, so that the id can be found in the dictionary. The pointer
// def must not be null; it is filled once registration has been tried, even if that failed, so
// rely on the returned result.
AAFRESULT ImplParameter::setParameterDef(IAAFParameterDef* pParameterDef, ImplParameterDef** def) {
  auto* p = implCast<ImplParameterDef>(pParameterDef);
  if (!p) return AAFRESULT_NULL_PARAM;
  if (!p->isInitialized() || !p->type()) return AAFRESULT_NOT_INITIALIZED;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  AAFRESULT r = d->ensureRegistered(p);
  if (!r) r = setPod(PID_Parameter_Definition, p->id());
  *def = p;
  return r;
}

HRESULT ImplParameter::GetParameterDefinition(IAAFParameterDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplParameterDef* p = parameterDef();
  if (!p) return AAFRESULT_OBJECT_NOT_FOUND;
  return omQueryInterface(p, IID_IAAFParameterDef, reinterpret_cast<void**>(pp));
}

HRESULT ImplParameter::GetTypeDefinition(IAAFTypeDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplTypeDef* t = valueType();
  if (!t) return AAFRESULT_OBJECT_NOT_FOUND;
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(pp));
}
