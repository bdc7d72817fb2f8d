/*
 * Wraps one input segment with the three settings of a pulldown. The settings are stored as
 * integers and converted to their enumeration or frame type on the way out. They have defaults
 * from the start, while the input segment must be set by the caller.
 */
#include "sdk/aaf/impl/ImplPulldown.h"

void* ImplPulldown::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPulldown) return static_cast<IAAFPulldown*>(this);
  return ImplSegment::queryInterface(riid);
}

// Writes all three settings, so their getters have a value to read before any setter is called:
// two-three pulldown, tape to film speed, phase frame 0.
void ImplPulldown::initDefaults() {
  setInt(PID_Pulldown_PulldownKind, kAAFTwoThreePD);
  setInt(PID_Pulldown_PulldownDirection, kAAFTapeToFilmSpeed);
  setInt(PID_Pulldown_PhaseFrame, 0);
}

HRESULT ImplPulldown::GetInputSegment(IAAFSegment** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* s = child(PID_Pulldown_InputSegment);
  // The defaults include no input, so this is the result until SetInputSegment succeeds.
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(s, IID_IAAFSegment, reinterpret_cast<void**>(pp));
}

HRESULT ImplPulldown::SetInputSegment(IAAFSegment* p) {
  auto* s = implCast<ImplSegment>(p);
  if (!s) return AAFRESULT_NULL_PARAM;
  return setChild(PID_Pulldown_InputSegment, s);
}

HRESULT ImplPulldown::GetPulldownKind(aafPulldownKind_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // The integer is read at 64 bits and then narrowed to the enumeration. The initial 0 keeps the
  // output defined when the read fails, so callers should check the result before using it. The
  // direction and phase getters work the same way.
  int64_t v = 0;
  AAFRESULT r = getInt(PID_Pulldown_PulldownKind, &v);
  *p = aafPulldownKind_t(v);
  return r;
}
HRESULT ImplPulldown::SetPulldownKind(aafPulldownKind_t k) { return setInt(PID_Pulldown_PulldownKind, k); }

HRESULT ImplPulldown::GetPulldownDirection(aafPulldownDir_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  AAFRESULT r = getInt(PID_Pulldown_PulldownDirection, &v);
  *p = aafPulldownDir_t(v);
  return r;
}
HRESULT ImplPulldown::SetPulldownDirection(aafPulldownDir_t d) {
  return setInt(PID_Pulldown_PulldownDirection, d);
}

HRESULT ImplPulldown::GetPhaseFrame(aafPhaseFrame_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  AAFRESULT r = getInt(PID_Pulldown_PhaseFrame, &v);
  *p = aafPhaseFrame_t(v);
  return r;
}
HRESULT ImplPulldown::SetPhaseFrame(aafPhaseFrame_t f) { return setInt(PID_Pulldown_PhaseFrame, f); }
