#pragma once

#include <cstdint>

#include "model/FcpPlugin.h"
#include "share/TList.h"

class FcpEffect;
class FcpEffectParm;

// The parameter set of an effect ("KEYFRAME"): its constants and keyframed
// values in the order they were made. Several parameters may share an id;
// lookups by id take the first.
//
// Set rule: every set operation appends a new constant with the id (an
// existing parameter of that id is neither replaced nor changed) and
// returns 0. Add-key rule: a key goes to the first parameter with the id
// (a constant refuses it: false), or starts a new keyframed value (true).
// The names only document the target parameter an id stands for.
class FcpKeyframe : public FcpPlugin {
 public:
  explicit FcpKeyframe(FcpEffect* effect);
  ~FcpKeyframe() override;

  // The node's line and "\n", then every parameter one level deeper.
  int dump(FILE* file, int depth, int level) override;
  // Every parameter runs the phase with the same arguments, in order (in
  // phase 11 the argument points to the operation group's handle).
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double length) override;

  // Every parameter's normaliseKeys and scalePoints; 0.
  virtual int32_t normaliseKeys(double start, double end);
  virtual int32_t scalePoints(float sx, float sy);
  // scaleAndOffset of every parameter with the id; 0.
  virtual int32_t scaleAndOffset(int32_t id, double a, double b);
  // The first parameter with the id's point count; 0 when none.
  virtual int32_t pointCount(int32_t id);
  virtual bool addFloatKey(int32_t id, double time, float value);
  virtual bool addFloatKeyNamed(int32_t id, double time, float value, const char* name);
  virtual bool addPointKey(int32_t id, double time, float x, float y);
  virtual bool addPointKeyNamed(int32_t id, double time, float x, float y, const char* name);
  virtual bool addBlobKey(int32_t id, double time, const void* data, uint32_t size);
  virtual bool addColorKey(int32_t id, double time, float alpha, float red, float green, float blue,
                           const char* name);
  virtual int32_t setDouble(int32_t id, double value);                                      // type 5
  virtual int32_t setDoubleNamed(int32_t id, double value, const char* name);               // type 5
  virtual int32_t setBoolNamed(int32_t id, uint8_t value, const char* name);                // type 7
  virtual int32_t setInt32(int32_t id, int32_t value);                                      // type 3
  virtual int32_t setInt32Named(int32_t id, int32_t value, const char* name);               // type 3
  virtual int32_t setUInt16Named(int32_t id, uint16_t value, const char* name);             // type 2
  virtual int32_t setPoint(int32_t id, float x, float y);                                   // type 8
  virtual int32_t setPointNamed(int32_t id, float x, float y, const char* name);            // type 8
  virtual int32_t setString(int32_t id, const char* text);                                  // type 4
  virtual int32_t setStringNamed(int32_t id, const char* text, const char* name);           // type 4
  // Type 12 for id 128, 13 for id 131, 14 for ids 5 and 157, 11 otherwise.
  virtual int32_t setBlob(int32_t id, const void* data, uint32_t size);
  virtual int32_t setColorFloatNamed(int32_t id, float alpha, float red, float green, float blue,
                                     const char* name);                                     // type 10
  // The bytes in the order alpha, red, green, blue.
  virtual int32_t setColor(int32_t id, const uint8_t* argb);                                // type 9
  virtual int32_t setColorNamed(int32_t id, const uint8_t* argb, const char* name);         // type 9
  // Removes and deletes every parameter with the id; true when any.
  virtual bool removeParameter(int32_t id);
  // True when a parameter with the id exists, whatever it answered.
  virtual bool getValue(int32_t id, double* value);
  virtual bool getValueAt(int32_t id, int32_t index, double* time, double* value);
  virtual bool getColor(int32_t id, float* argb);
  virtual bool setValue(int32_t id, double value);
  virtual bool setValueAt(int32_t id, int32_t index, double time, double value);

  // Unlinks the parameter without deleting it (the caller owns it then);
  // true when it was one of the set's.
  bool release(FcpEffectParm* parameter);
  // Appends a parameter that another set released: it takes this set as
  // its parent and is owned by it.
  void adopt(FcpEffectParm* parameter);

  FcpEffectParm* find(int32_t id) const;
  const TList<FcpEffectParm>& parameters() const { return parameters_; }

 private:
  int32_t addConstant(int32_t id, int32_t valueType, const void* value);

  TList<FcpEffectParm> parameters_;
};
