/*
 * Answers plug-in registration calls without doing any registration: the directory and file calls
 * check only that a name was given.
 */
#include "sdk/aaf/impl/ImplPluginManager.h"

void* ImplPluginManager::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPluginManager) return static_cast<IAAFPluginManager*>(this);
  // Goes through IAAFPluginManager so that an IUnknown request yields one fixed pointer, as COM
  // identity requires.
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFPluginManager*>(this));
  return nullptr;
}

HRESULT ImplPluginManager::RegisterSharedPlugins() { return AAFRESULT_SUCCESS; }

HRESULT ImplPluginManager::RegisterPluginDirectory(aafCharacter_constptr pDirectoryName) {
  return pDirectoryName ? AAFRESULT_SUCCESS : AAFRESULT_NULL_PARAM;
}

HRESULT ImplPluginManager::RegisterPluginFile(aafCharacter_constptr pFileName) {
  return pFileName ? AAFRESULT_SUCCESS : AAFRESULT_NULL_PARAM;
}
