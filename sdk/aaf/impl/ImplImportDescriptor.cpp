/*
 * Answers queries for the import descriptor interface and leaves others to the physical
 * descriptor; initialization stores nothing.
 */
#include "sdk/aaf/impl/ImplImportDescriptor.h"

void* ImplImportDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFImportDescriptor) return static_cast<IAAFImportDescriptor*>(this);
  return ImplPhysicalDescriptor::queryInterface(riid);
}

HRESULT ImplImportDescriptor::Initialize() { return AAFRESULT_SUCCESS; }
