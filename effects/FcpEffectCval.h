#pragma once

#include <cstdint>

#include "effects/FcpEffectParm.h"
#include "model/FcpValueRecord.h"

// A constant parameter: a value type, up to 16 bytes of value laid out by
// the type, and its size.
//
// Value types: 1 none (size 0); 2 u16 (2); 3 i32 (4); 4 text (a pointer to
// the owned copy, its length); 5 f64 (8); 6 f32 (4); 7 Boolean (one byte);
// 8 point f32 x, y (8); 9 colour bytes alpha, red, green, blue (4);
// 10 colour floats alpha, red, green, blue (16); 11 data block, 12 the block
// of parameter 128, 13 of parameter 131, 14 of parameters 5 and 157 (a
// pointer to the owned copy, its length).
class FcpEffectCval : public FcpEffectParm {
 public:
  // Types 1 to 10, the value read from value by its type (a text for 4);
  // any other type is logged and leaves the value empty.
  FcpEffectCval(int32_t id, int32_t valueType, const void* value, FcpKeyframe* parent);
  // A data block of types 11 to 14: the bytes are copied.
  FcpEffectCval(int32_t id, int32_t valueType, const void* data, uint32_t size, FcpKeyframe* parent);
  ~FcpEffectCval() override;

  // The parameter's line, then "id [%d] %s %s\n" (id, type name, value).
  int dump(FILE* file, int depth, int level) override;
  // Phase 11: CreateConstantValue into the group (the argument points to
  // its handle); a failure is reported as an unexpected error.
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double length) override;

  // A constant has no key times.
  bool normaliseKeys(double, double) override { return false; }
  // A point (type 8): x * sx, y * sy.
  bool scalePoints(float sx, float sy) override;
  // v = a * v + b for the numbers (5 in double, 6 in single precision),
  // a point's x and y, the four colour bytes (kept in eight bits) and the
  // four colour floats; true for types 5, 6 and 8.
  bool scaleAndOffset(double a, double b) override;
  int32_t pointCount() override { return 1; }
  bool addFloatPoint(double, float) override { return false; }
  bool addPointPoint(double, float, float) override { return false; }
  bool addColorPoint(double, float, float, float, float) override { return false; }
  bool addBlobPoint(double, const void*, uint32_t) override { return false; }
  bool getValue(double* value) override;
  bool getValueAt(int32_t index, double* time, double* value) override;
  bool setValue(double value) override;
  bool setValueAt(int32_t index, double time, double value) override;
  // The four floats of a colour of type 10; false for any other type (a
  // colour of bytes has no float form).
  bool getColor(float* argb) override;

  // "nil", "%u", "'%s'", "%4.2f", "TRUE" ... as the dump shows the value.
  const char* valueText(char* buffer, int size) const;
  // "<NULL>", "<short>", "<int>", "<string>", "<double>" ...
  using FcpRoot::typeName;
  const char* typeName(char* buffer, int size) const;
  // The record handed to the writer (a number that is not finite as
  // writableValue gives it).
  FcpValueRecord record();

  int32_t valueType = 1;
  uint8_t value[16] = {};
  uint32_t valueSize = 0;

 private:
  void own(const void* data, size_t size, bool terminate);

  char* ownedBuffer_ = nullptr;
};
