/*
 * Holds the mob id and slot id that a reference points to, each as one property read and written
 * directly. Nothing here checks that the mob or slot exists.
 */
#include "sdk/aaf/impl/ImplSourceReference.h"

void* ImplSourceReference::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSourceReference) return static_cast<IAAFSourceReference*>(this);
  return ImplSegment::queryInterface(riid);
}

// The slot id starts at 0, while the source mob id gets no default here.
void ImplSourceReference::initDefaults() { setPod(PID_SourceReference_SourceMobSlotID, aafUInt32(0)); }

HRESULT ImplSourceReference::GetSourceID(aafMobID_t* p) { return getPod(PID_SourceReference_SourceID, p); }
HRESULT ImplSourceReference::SetSourceID(aafMobID_constref id) {
  return setPod(PID_SourceReference_SourceID, id);
}
HRESULT ImplSourceReference::GetSourceMobSlotID(aafSlotID_t* p) {
  return getPod(PID_SourceReference_SourceMobSlotID, p);
}
HRESULT ImplSourceReference::SetSourceMobSlotID(aafSlotID_t id) {
  return setPod(PID_SourceReference_SourceMobSlotID, id);
}
