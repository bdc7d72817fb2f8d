/*
 * Implements an effect applied to segments as a thin layer over the property store of the base
 * object: the operation is a definition reference, the rendering a single child, and the inputs
 * and parameters are child collections. Initialize must supply the operation. Inputs are ordered
 * and addressed by index, whereas parameters are found by comparing definition ids. Getters check
 * the output pointer first, then the stored object, and hand out interfaces through
 * omQueryInterface.
 */
#include "sdk/aaf/impl/ImplOperationGroup.h"

#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplOperationDef.h"
#include "sdk/aaf/impl/ImplParameter.h"
#include "sdk/aaf/impl/ImplSourceReference.h"

// The cast to the interface base matters because the class has several bases, and the void pointer
// must address the one the caller asked for. Other ids go up the chain to ImplSegment.
void* ImplOperationGroup::queryInterface(REFIID riid) {
  if (riid == IID_IAAFOperationGroup) return static_cast<IAAFOperationGroup*>(this);
  return ImplSegment::queryInterface(riid);
}

// The operation is checked before anything is written, so a null one leaves the group untouched. A
// zero result means success, hence the tests on !r: the operation is set only once the component
// part has succeeded.
HRESULT ImplOperationGroup::Initialize(IAAFDataDef* pDataDef, aafLength_t length,
                                       IAAFOperationDef* operationDef) {
  if (!operationDef) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = initializeComponent(pDataDef, &length);
  if (!r) r = SetOperationDefinition(operationDef);
  return r;
}

HRESULT ImplOperationGroup::GetOperationDefinition(IAAFOperationDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = definition(PID_OperationGroup_Operation);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFOperationDef, reinterpret_cast<void**>(pp));
}

// The interface pointer must resolve to an ImplOperationDef; if implCast gives nothing, the stored
// reference stays as it was.
HRESULT ImplOperationGroup::SetOperationDefinition(IAAFOperationDef* p) {
  auto* d = implCast<ImplOperationDef>(p);
  if (!d) return AAFRESULT_NULL_PARAM;
  return setDefinition(PID_OperationGroup_Operation, d);
}

// Initialize stores no rendering, so a group can lack one; that case is reported as a property
// that is not present.
HRESULT ImplOperationGroup::GetRender(IAAFSourceReference** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* r = child(PID_OperationGroup_Rendering);
  if (!r) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(r, IID_IAAFSourceReference, reinterpret_cast<void**>(pp));
}

HRESULT ImplOperationGroup::SetRender(IAAFSourceReference* p) {
  auto* s = implCast<ImplSourceReference>(p);
  if (!s) return AAFRESULT_NULL_PARAM;
  return setChild(PID_OperationGroup_Rendering, s);
}

// The group keeps no time warp flag of its own. It finds its operation definition and passes the
// question on, so the answer follows the definition, and without a definition there is no answer
// to give.
HRESULT ImplOperationGroup::IsATimeWarp(aafBoolean_t* b) {
  if (!b) return AAFRESULT_NULL_PARAM;
  auto* d = implCast<ImplOperationDef>(definition(PID_OperationGroup_Operation));
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return d->IsTimeWarp(b);
}

HRESULT ImplOperationGroup::GetBypassOverride(aafUInt32* p) {
  return getPod(PID_OperationGroup_BypassOverride, p);
}
HRESULT ImplOperationGroup::SetBypassOverride(aafUInt32 v) {
  return setPod(PID_OperationGroup_BypassOverride, v);
}

HRESULT ImplOperationGroup::CountSourceSegments(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_OperationGroup_InputSegments));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplOperationGroup::CountParameters(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_OperationGroup_Parameters));
  return AAFRESULT_SUCCESS;
}

// Keeps the parameters unique by definition id. The new parameter must already carry its
// definition, since the id is the key; without one it is refused as not initialized. For example,
// with ids A and B stored, adding another B returns AAFRESULT_DUPLICATE_DEFINITION and adding C
// appends it.
HRESULT ImplOperationGroup::AddParameter(IAAFParameter* pParameter) {
  auto* p = implCast<ImplParameter>(pParameter);
  if (!p) return AAFRESULT_NULL_PARAM;
  aafUID_t id;
  if (p->getPod(PID_Parameter_Definition, &id)) return AAFRESULT_NOT_INITIALIZED;
  for (const OmRef<ImplObject>& o : children(PID_OperationGroup_Parameters)) {
    aafUID_t other;
    // getPod returns zero on success, so other is compared only after it has been filled; a stored
    // parameter without an id cannot match.
    if (!o->getPod(PID_Parameter_Definition, &other) && other == id)
      return AAFRESULT_DUPLICATE_DEFINITION;
  }
  return appendChild(PID_OperationGroup_Parameters, p);
}

HRESULT ImplOperationGroup::InsertInputSegmentAt(aafUInt32 index, IAAFSegment* pSegment) {
  auto* s = implCast<ImplSegment>(pSegment);
  if (!s) return AAFRESULT_NULL_PARAM;
  return insertChild(PID_OperationGroup_InputSegments, index, s);
}

// The current count serves as the insertion index: with three inputs at 0 to 2, the new one goes
// in at 3. The null check is left to InsertInputSegmentAt.
HRESULT ImplOperationGroup::AppendInputSegment(IAAFSegment* pSegment) {
  return InsertInputSegmentAt(aafUInt32(childCount(PID_OperationGroup_InputSegments)), pSegment);
}

HRESULT ImplOperationGroup::PrependInputSegment(IAAFSegment* pSegment) {
  return InsertInputSegmentAt(0, pSegment);
}

HRESULT ImplOperationGroup::GetInputSegmentAt(aafUInt32 index, IAAFSegment** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* s = childAt(PID_OperationGroup_InputSegments, index);
  // No child at this position is reported as a bad index, so callers can tell it from a missing
  // property.
  if (!s) return AAFRESULT_BADINDEX;
  return omQueryInterface(s, IID_IAAFSegment, reinterpret_cast<void**>(pp));
}

HRESULT ImplOperationGroup::RemoveInputSegmentAt(aafUInt32 index) {
  return removeChild(PID_OperationGroup_InputSegments, index);
}

// The static_cast relies on AddParameter, which lets only an ImplParameter into the collection.
// The list is gathered first and then handed to the enumerator, and an empty collection gives an
// empty list.
HRESULT ImplOperationGroup::GetParameters(IEnumAAFParameters** ppEnum) {
  std::vector<IAAFParameter*> items;
  for (ImplObject* o : childList(PID_OperationGroup_Parameters))
    items.push_back(static_cast<ImplParameter*>(o));
  return omMakeEnumerator<IEnumAAFParameters, IAAFParameter>(IID_IEnumAAFParameters, items, ppEnum);
}

// Scans the parameters in turn and stops at the first whose definition id equals argID.
// AddParameter refuses duplicates, so the first match is the one wanted.
HRESULT ImplOperationGroup::LookupParameter(aafArgIDType_constref argID, IAAFParameter** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  for (const OmRef<ImplObject>& o : children(PID_OperationGroup_Parameters)) {
    aafUID_t id;
    if (!o->getPod(PID_Parameter_Definition, &id) && id == argID)
      return omQueryInterface(o.get(), IID_IAAFParameter, reinterpret_cast<void**>(pp));
  }
  return AAFRESULT_PROP_NOT_PRESENT;
}
