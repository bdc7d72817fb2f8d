/*
 * Stores a transition's cut point as a property and its operation group as a child object.
 * Initialize sets the component part, the cut point and the group in that order and stops at the
 * first error.
 */
#include "sdk/aaf/impl/ImplTransition.h"

#include "sdk/aaf/impl/ImplOperationGroup.h"

void* ImplTransition::queryInterface(REFIID riid) {
  if (riid == IID_IAAFTransition) return static_cast<IAAFTransition*>(this);
  return ImplComponent::queryInterface(riid);
}

HRESULT ImplTransition::Initialize(IAAFDataDef* pDataDef, aafLength_t length,
                                   aafPosition_t cutPoint, IAAFOperationGroup* op) {
  // Tested up front so that a missing group leaves the transition unchanged.
  if (!op) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = initializeComponent(pDataDef, &length);
  if (!r) r = SetCutPoint(cutPoint);
  if (!r) r = SetOperationGroup(op);
  return r;
}

HRESULT ImplTransition::GetCutPoint(aafPosition_t* p) { return getPod(PID_Transition_CutPoint, p); }
HRESULT ImplTransition::SetCutPoint(aafPosition_t c) { return setPod(PID_Transition_CutPoint, c); }

HRESULT ImplTransition::GetOperationGroup(IAAFOperationGroup** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* g = child(PID_Transition_OperationGroup);
  // The out pointer is left as it was when no group is stored.
  if (!g) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(g, IID_IAAFOperationGroup, reinterpret_cast<void**>(pp));
}

HRESULT ImplTransition::SetOperationGroup(IAAFOperationGroup* p) {
  auto* g = implCast<ImplOperationGroup>(p);
  // Also reached when the interface does not belong to an ImplOperationGroup.
  if (!g) return AAFRESULT_NULL_PARAM;
  return setChild(PID_Transition_OperationGroup, g);
}
