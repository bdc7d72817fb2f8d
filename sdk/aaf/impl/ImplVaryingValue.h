/*
 * Adds a control point list and an interpolation to a parameter. Initialize binds the definitions
 * and refuses a second call once a parameter definition is present. AddControlPoint chooses the
 * position itself from the point's time, so an index obtained earlier may name another point after
 * an addition or a removal.
 */
#pragma once
// A parameter whose value varies over the operation: control points in
// time order, interpolated by an interpolation definition.

#include "sdk/aaf/impl/ImplParameter.h"

class ImplVaryingValue : public ImplParameter, public IAAFVaryingValue {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplVaryingValue(OmSession* session) : ImplParameter(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)(IAAFParameterDef* pParameterDef,
                        IAAFInterpolationDef* pInterpolation) override;
  AAFMETHOD(AddControlPoint)(IAAFControlPoint* pControlPoint) override;
  AAFMETHOD(GetControlPoints)(IEnumAAFControlPoints** ppEnum) override;
  AAFMETHOD(CountControlPoints)(aafUInt32* pResult) override;
  AAFMETHOD(GetControlPointAt)(aafUInt32 index, IAAFControlPoint** ppControlPoint) override;
  AAFMETHOD(RemoveControlPointAt)(aafUInt32 index) override;
  AAFMETHOD(GetInterpolationDefinition)(IAAFInterpolationDef** ppInterpolation) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
