#pragma once

#include <cstdint>

#include "effects/FcpEffectParm.h"
#include "effects/VvalValue.h"
#include "share/TList.h"

// A keyframed parameter: control points in list order and the
// interpolation code handed to the writer (always 2). In phase 11 it
// becomes a varying value of the group with one control point per key.
class FcpEffectVval : public FcpEffectParm {
 public:
  // A float key (type 2).
  FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float value);
  // A float point key (type 11).
  FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float x, float y);
  // A colour key (type 14).
  FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float alpha, float red, float green, float blue);
  // A data-block key (type 17); the bytes are copied.
  FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, const void* data, uint32_t size);
  ~FcpEffectVval() override;

  // The parameter's line and "\n", then one line per point one level
  // deeper: "[%d/%d] %s: %s\n" (time, type name, value).
  int dump(FILE* file, int depth, int level) override;
  // Phase 11 (the argument points to the group's handle): the data
  // definition of the first point's type, a varying value of the group, its
  // control points, and the value added to the group; every failure is
  // reported as an unexpected error.
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double length) override;

  // Frame times become fractions of start..end: fractional times of
  // processed audio by (t - start) / (end - start); for Avid-compatible
  // picture effects over 2L - 1 field times (two-field projects) or
  // len - 1 frames; otherwise over L frames (len = end - start, L its
  // whole frames). A range too short to give a denominator above 0 leaves
  // the times as they are (logged). With processed audio and the setting
  // "validateaudiokeyframes" the keys are then clipped to 0..1.
  bool normaliseKeys(double start, double end) override;
  // Integer points (type 10) rounded to whole units, float points (11)
  // as they come; true when any point changed.
  bool scalePoints(float sx, float sy) override;
  // v = a * v + b for float (single precision), double, integer point
  // (rounded) and float point keys; true when any point changed.
  bool scaleAndOffset(double a, double b) override;
  int32_t pointCount() override { return points.count(); }
  bool addFloatPoint(double time, float value) override;
  bool addPointPoint(double time, float x, float y) override;
  bool addColorPoint(double time, float alpha, float red, float green, float blue) override;
  bool addBlobPoint(double time, const void* data, uint32_t size) override;
  // A keyframed value has no single value: false with 0.0.
  bool getValue(double* value) override;
  bool getValueAt(int32_t index, double* time, double* value) override;
  bool setValue(double value) override;
  bool setValueAt(int32_t index, double time, double value) override;
  // The first point's colour when it is a colour of floats (type 14).
  bool getColor(float* argb) override;
  // Logs the point's time, takes it out of the points and deletes it.
  void discardPoint(VvalValue* point);

  static const char* valueText(const VvalValue* point, char* buffer, int size);
  using FcpRoot::typeName;
  static const char* typeName(const VvalValue* point, char* buffer, int size);
  // "omfi:data:Int32", "omfi:data:Rational" ... for a point type; null for
  // a type that has none.
  static const char* dataDefName(int32_t pointType);
  // The bytes of a point as the writer takes them: type 1 the i32; 2 and 3
  // one rational; 11 three rationals x, y, 0/1; 14 four rationals red,
  // green, blue, alpha; 17 the block. False (and no bytes) for other types.
  // Numbers that are not finite are written as writableValue gives them.
  bool pointBytes(const VvalValue* point, uint8_t* bytes, uint32_t* size, const void** block);

  TList<VvalValue> points;
  int32_t interpolation = 2;
  TList<char> blobs;

 private:
  bool add(int32_t pointType, double time, const void* value);
  // The keys of processed audio kept within 0..1 (see normaliseKeys).
  void clipToRange();
};
