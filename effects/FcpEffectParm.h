#pragma once

#include <cstdint>

#include "model/FcpPlugin.h"

class FcpKeyframe;

// One parameter of an effect: a constant (FcpEffectCval, "CVAL") or a
// keyframed value (FcpEffectVval, "VVAL"), with its parameter id within the
// effect and the kind of the effect that holds it. Parameters have no name
// of their own: the names handed to the parameter set only document the
// target parameter an id stands for.
//
// In phase 11 a parameter writes itself into an operation group: the
// phase's argument is a pointer to the group's handle (uintptr_t*).
class FcpEffectParm : public FcpPlugin {
 public:
  // kind is asked of the parameter set (and through it of the effect).
  FcpEffectParm(int32_t parameterId, FcpKeyframe* parent, const char* typeName);
  ~FcpEffectParm() override;

  // The node's line, then " id [%d]".
  int dump(FILE* file, int depth, int level) override;

  int32_t getParameterId() const { return parameterId; }
  int32_t setKindAndParameterId(int32_t newKind, int32_t id);

  // Key times counted in frames become fractions of the range start..end
  // (keyframed values only).
  virtual bool normaliseKeys(double start, double end) = 0;
  // Point values scaled by sx, sy.
  virtual bool scalePoints(float sx, float sy) = 0;
  // Every value and key becomes a * v + b.
  virtual bool scaleAndOffset(double a, double b) = 0;
  // Points: a constant has one and takes no keys.
  virtual int32_t pointCount() = 0;
  virtual bool addFloatPoint(double time, float value) = 0;
  virtual bool addPointPoint(double time, float x, float y) = 0;
  virtual bool addColorPoint(double time, float alpha, float red, float green, float blue) = 0;
  virtual bool addBlobPoint(double time, const void* data, uint32_t size) = 0;
  // Values as doubles (integers and floats; other types answer false).
  virtual bool getValue(double* value) = 0;
  virtual bool getValueAt(int32_t index, double* time, double* value) = 0;
  virtual bool setValue(double value) = 0;
  virtual bool setValueAt(int32_t index, double time, double value) = 0;
  // A colour of floats alpha, red, green, blue.
  virtual bool getColor(float* argb) = 0;

  // A number as the writers take it: minus infinity of an audio gain (the
  // level of a muted clip) is silence, 0; any other value that is not
  // finite is logged and clamped to the largest rational (NaN to 0).
  double writableValue(double value);

  int32_t kind = 0;
  int32_t parameterId = 0;
};
