/*
 * Stores the edit rate of an event slot as one property; the remaining slot behaviour comes from
 * ImplMobSlot.
 */
#include "sdk/aaf/impl/ImplEventMobSlot.h"

void* ImplEventMobSlot::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEventMobSlot) return static_cast<IAAFEventMobSlot*>(this);
  return ImplMobSlot::queryInterface(riid);
}

HRESULT ImplEventMobSlot::GetEditRate(aafRational_t* p) { return getPod(PID_EventMobSlot_EditRate, p); }

HRESULT ImplEventMobSlot::SetEditRate(aafRational_t* p) {
  // The rate arrives by pointer and is dereferenced below, so null has to be caught here.
  if (!p) return AAFRESULT_NULL_PARAM;
  return setPod(PID_EventMobSlot_EditRate, *p);
}
