/*
 * Exposes the interpolation definition interface and hands identifier, name and description to the
 * shared definition initializer, returning its result unchanged.
 */
#include "sdk/aaf/impl/ImplInterpolationDef.h"

void* ImplInterpolationDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFInterpolationDef) return static_cast<IAAFInterpolationDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

HRESULT ImplInterpolationDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                         aafCharacter_constptr pDescription) {
  return initializeDef(id, pName, pDescription);
}
