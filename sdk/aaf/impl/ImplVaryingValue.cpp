/*
 * Keeps the control points of a varying parameter in time order and ties the parameter to its
 * definition and interpolation. Initialize sets both definitions; AddControlPoint then finds each
 * point's place from its time, and the counting, indexed and enumerating methods read the same
 * child list.
 */
#include "sdk/aaf/impl/ImplVaryingValue.h"

#include "sdk/aaf/impl/ImplControlPoint.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplInterpolationDef.h"
#include "sdk/aaf/impl/ImplParameterDef.h"

void* ImplVaryingValue::queryInterface(REFIID riid) {
  if (riid == IID_IAAFVaryingValue) return static_cast<IAAFVaryingValue*>(this);
  return ImplParameter::queryInterface(riid);
}

// Creates the list up front, so that a value without points has an empty list instead of a missing
// property.
void ImplVaryingValue::initDefaults() { setEmptyCollection(PID_VaryingValue_PointList); }

HRESULT ImplVaryingValue::Initialize(IAAFParameterDef* pParameterDef,
                                     IAAFInterpolationDef* pInterpolation) {
  auto* interp = implCast<ImplInterpolationDef>(pInterpolation);
  // Tested before anything is stored, so a missing interpolation leaves the object untouched.
  if (!interp) return AAFRESULT_NULL_PARAM;
  if (has(PID_Parameter_Definition)) return AAFRESULT_ALREADY_INITIALIZED;
  ImplParameterDef* def = nullptr;
  AAFRESULT r = setParameterDef(pParameterDef, &def);
  // Success is zero: the interpolation is set only once the parameter definition has been
  // accepted.
  if (!r) r = setDefinition(PID_VaryingValue_Interpolation, interp);
  return r;
}

HRESULT ImplVaryingValue::AddControlPoint(IAAFControlPoint* pControlPoint) {
  auto* cp = implCast<ImplControlPoint>(pControlPoint);
  if (!cp) return AAFRESULT_NULL_PARAM;
  aafRational_t t{};
  AAFRESULT r = cp->GetTime(&t);
  if (r) return r;
  // Points stay in time order; a point at the time of others comes after them.
  size_t index = 0;
  const std::vector<OmRef<ImplObject>>& points = children(PID_VaryingValue_PointList);
  for (; index < points.size(); ++index) {
    aafRational_t o{};
    static_cast<ImplControlPoint*>(points[index].get())->GetTime(&o);
    // The strict comparison puts equal times in order of arrival: with points at 0/1, 1/2 and 1/1,
    // a new 1/2 passes the first two and goes in at index 2. A zero denominator on either side
    // skips the comparison, which also avoids the division, so a new point with such a time goes
    // to the end.
    if (t.denominator && o.denominator &&
        double(o.numerator) / o.denominator > double(t.numerator) / t.denominator)
      break;
  }
  return insertChild(PID_VaryingValue_PointList, index, cp);
}

HRESULT ImplVaryingValue::GetControlPoints(IEnumAAFControlPoints** ppEnum) {
  std::vector<IAAFControlPoint*> items;
  for (ImplObject* o : childList(PID_VaryingValue_PointList))
    items.push_back(static_cast<ImplControlPoint*>(o));
  return omMakeEnumerator<IEnumAAFControlPoints, IAAFControlPoint>(IID_IEnumAAFControlPoints,
                                                                   items, ppEnum);
}

HRESULT ImplVaryingValue::CountControlPoints(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(childCount(PID_VaryingValue_PointList));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplVaryingValue::GetControlPointAt(aafUInt32 index, IAAFControlPoint** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* o = childAt(PID_VaryingValue_PointList, index);
  // A null child is how an index outside the list shows up here.
  if (!o) return AAFRESULT_BADINDEX;
  return omQueryInterface(o, IID_IAAFControlPoint, reinterpret_cast<void**>(pp));
}

HRESULT ImplVaryingValue::RemoveControlPointAt(aafUInt32 index) {
  return removeChild(PID_VaryingValue_PointList, index);
}

HRESULT ImplVaryingValue::GetInterpolationDefinition(IAAFInterpolationDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = definition(PID_VaryingValue_Interpolation);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFInterpolationDef, reinterpret_cast<void**>(pp));
}
