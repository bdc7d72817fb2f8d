/*
 * Serves one path interface for two kinds of locator by picking the stored property from the
 * object's runtime class on each call.
 */
#include "sdk/aaf/impl/ImplLocator.h"

#include "sdk/aaf/impl/ImplClassDef.h"

void* ImplLocator::queryInterface(REFIID riid) {
  if (riid == IID_IAAFLocator) return static_cast<IAAFLocator*>(this);
  return ImplObject::queryInterface(riid);
}

// A locator that is not a text locator is treated as a network locator.
uint16_t ImplLocator::pathPid() const {
  return classDef()->isA(kAAFClassID_TextLocator) ? PID_TextLocator_Name
                                                  : PID_NetworkLocator_URLString;
}

HRESULT ImplLocator::SetPath(aafCharacter_constptr p) { return setString(pathPid(), p); }
HRESULT ImplLocator::GetPath(aafCharacter* p, aafUInt32 n) { return copyString(pathPid(), p, n); }
HRESULT ImplLocator::GetPathBufLen(aafUInt32* p) { return stringBufLen(pathPid(), p); }
