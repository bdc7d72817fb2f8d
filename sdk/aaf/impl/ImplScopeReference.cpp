/*
 * Stores a reference as two numbers, the scope and the slot, both relative. Neither is checked
 * against an actual scope here.
 */
#include "sdk/aaf/impl/ImplScopeReference.h"

void* ImplScopeReference::queryInterface(REFIID riid) {
  if (riid == IID_IAAFScopeReference) return static_cast<IAAFScopeReference*>(this);
  return ImplSegment::queryInterface(riid);
}

HRESULT ImplScopeReference::Initialize(IAAFDataDef* pDataDef, aafUInt32 relativeScope,
                                       aafUInt32 relativeSlot) {
  // Passes no length, unlike a sequence, which starts at zero. Each later write runs only if the
  // one before succeeded, so an error stops the chain and is returned.
  AAFRESULT r = initializeComponent(pDataDef, nullptr);
  if (!r) r = setPod(PID_ScopeReference_RelativeScope, relativeScope);
  if (!r) r = setPod(PID_ScopeReference_RelativeSlot, relativeSlot);
  return r;
}

HRESULT ImplScopeReference::GetRelativeScope(aafUInt32* p) {
  return getPod(PID_ScopeReference_RelativeScope, p);
}
HRESULT ImplScopeReference::GetRelativeSlot(aafUInt32* p) {
  return getPod(PID_ScopeReference_RelativeSlot, p);
}
