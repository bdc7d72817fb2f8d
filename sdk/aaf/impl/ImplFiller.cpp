/*
 * Sets up a filler from its data definition and length, using the shared component initializer.
 */
#include "sdk/aaf/impl/ImplFiller.h"

void* ImplFiller::queryInterface(REFIID riid) {
  if (riid == IID_IAAFFiller) return static_cast<IAAFFiller*>(this);
  return ImplSegment::queryInterface(riid);
}

HRESULT ImplFiller::Initialize(IAAFDataDef* pDataDef, aafLength_t length) {
  return initializeComponent(pDataDef, &length);
}
