/*
 * Resolves the locator's own interface before the inherited ones and stores an empty URL as
 * default; Initialize changes nothing and reports success.
 */
#include "sdk/aaf/impl/ImplNetworkLocator.h"

void* ImplNetworkLocator::queryInterface(REFIID riid) {
  if (riid == IID_IAAFNetworkLocator) return static_cast<IAAFNetworkLocator*>(this);
  return ImplLocator::queryInterface(riid);
}

void ImplNetworkLocator::initDefaults() {
  const aafCharacter empty[1] = {0};
  setString(PID_NetworkLocator_URLString, empty);
}

HRESULT ImplNetworkLocator::Initialize() { return AAFRESULT_SUCCESS; }
