/*
 * Adds the IAAFSegment answer; ImplComponent handles the rest.
 */
#include "sdk/aaf/impl/ImplSegment.h"

void* ImplSegment::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSegment) return static_cast<IAAFSegment*>(this);
  return ImplComponent::queryInterface(riid);
}
