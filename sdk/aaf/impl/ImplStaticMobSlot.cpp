/*
 * Lets a static slot answer for IAAFStaticMobSlot besides the ImplMobSlot interfaces.
 */
#include "sdk/aaf/impl/ImplStaticMobSlot.h"

void* ImplStaticMobSlot::queryInterface(REFIID riid) {
  if (riid == IID_IAAFStaticMobSlot) return static_cast<IAAFStaticMobSlot*>(this);
  return ImplMobSlot::queryInterface(riid);
}
