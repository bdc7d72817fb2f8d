/*
 * Answers requests for IAAFPhysicalDescriptor and leaves other interface ids to
 * ImplEssenceDescriptor.
 */
#include "sdk/aaf/impl/ImplPhysicalDescriptor.h"

void* ImplPhysicalDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPhysicalDescriptor) return static_cast<IAAFPhysicalDescriptor*>(this);
  return ImplEssenceDescriptor::queryInterface(riid);
}
