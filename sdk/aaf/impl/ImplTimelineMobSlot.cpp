/*
 * Stores the edit rate and origin of a timeline slot as properties. The origin starts at 0, but
 * the edit rate gets no default here, so whoever creates the slot has to set it.
 */
#include "sdk/aaf/impl/ImplTimelineMobSlot.h"

void* ImplTimelineMobSlot::queryInterface(REFIID riid) {
  if (riid == IID_IAAFTimelineMobSlot) return static_cast<IAAFTimelineMobSlot*>(this);
  return ImplMobSlot::queryInterface(riid);
}

void ImplTimelineMobSlot::initDefaults() { setPod(PID_TimelineMobSlot_Origin, aafPosition_t(0)); }

// Has no work to do: the default origin comes from initDefaults and the rate from SetEditRate.
HRESULT ImplTimelineMobSlot::Initialize() { return AAFRESULT_SUCCESS; }

HRESULT ImplTimelineMobSlot::GetEditRate(aafRational_t* p) {
  return getPod(PID_TimelineMobSlot_EditRate, p);
}
HRESULT ImplTimelineMobSlot::SetEditRate(aafRational_constref r) {
  return setPod(PID_TimelineMobSlot_EditRate, r);
}
HRESULT ImplTimelineMobSlot::GetOrigin(aafPosition_t* p) { return getPod(PID_TimelineMobSlot_Origin, p); }
HRESULT ImplTimelineMobSlot::SetOrigin(aafPosition_t o) { return setPod(PID_TimelineMobSlot_Origin, o); }
