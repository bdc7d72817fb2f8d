/*
 * Implements an ordered list of segments on one strong-reference property. Append and prepend both
 * reduce to InsertSegmentAt, so the interface cast and insertChild's checks on session, container
 * and class apply to every way of adding one.
 */
#include "sdk/aaf/impl/ImplNestedScope.h"

#include "sdk/aaf/impl/ImplEnumerator.h"

void* ImplNestedScope::queryInterface(REFIID riid) {
  if (riid == IID_IAAFNestedScope) return static_cast<IAAFNestedScope*>(this);
  return ImplSegment::queryInterface(riid);
}

void ImplNestedScope::initDefaults() { setEmptyCollection(PID_NestedScope_Slots); }

HRESULT ImplNestedScope::InsertSegmentAt(aafUInt32 index, IAAFSegment* pSegment) {
  auto* s = implCast<ImplSegment>(pSegment);
  if (!s) return AAFRESULT_NULL_PARAM;
  return insertChild(PID_NestedScope_Slots, index, s);
}

HRESULT ImplNestedScope::AppendSegment(IAAFSegment* pSegment) {
  // The count is a valid insert position: with three segments the new one goes in at index 3.
  return InsertSegmentAt(aafUInt32(childCount(PID_NestedScope_Slots)), pSegment);
}

HRESULT ImplNestedScope::PrependSegment(IAAFSegment* pSegment) { return InsertSegmentAt(0, pSegment); }

HRESULT ImplNestedScope::RemoveSegmentAt(aafUInt32 index) {
  return removeChild(PID_NestedScope_Slots, index);
}

HRESULT ImplNestedScope::CountSegments(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(childCount(PID_NestedScope_Slots));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplNestedScope::GetSegmentAt(aafUInt32 index, IAAFSegment** ppSegment) {
  if (!ppSegment) return AAFRESULT_NULL_PARAM;
  ImplObject* s = childAt(PID_NestedScope_Slots, index);
  if (!s) return AAFRESULT_BADINDEX;
  return omQueryInterface(s, IID_IAAFSegment, reinterpret_cast<void**>(ppSegment));
}

HRESULT ImplNestedScope::GetSegments(IEnumAAFSegments** ppEnum) {
  std::vector<IAAFSegment*> items;
  // static_cast makes no run-time check, so this relies on the property holding nothing but
  // ImplSegment objects; InsertSegmentAt casts before it inserts for that reason.
  for (ImplObject* o : childList(PID_NestedScope_Slots)) items.push_back(static_cast<ImplSegment*>(o));
  return omMakeEnumerator<IEnumAAFSegments, IAAFSegment>(IID_IEnumAAFSegments, items, ppEnum);
}
