#pragma once

#include <cstdint>

#include "effects/EffectTableRow.h"
#include "model/FcpBaseEffect.h"

class FcpEffectParm;
class FcpKeyframe;

// One effect of the edit (a transition, a clip filter, a motion setting, a
// generator, a speed change, a freeze frame, a composite mode): the target
// effect that a row of the effect translation table names, found from the
// host effect's name and category or from a kind the creating node names.
// Whether it is written at all is decided by the row's target mask against
// the export option word.
//
// Every effect owns a parameter set (FcpKeyframe) that its row's handler
// fills. In phase 11 a transition's effect writes its operation group and
// parameters (FcpEffectLayout); the effects of clips write nothing yet, so
// a clip keeps its own segment.
class FcpEffect : public FcpBaseEffect {
 public:
  // From a host "effect" element.
  FcpEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner);
  // For a kind the caller knows; the node is the one the handler reads.
  FcpEffect(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner);
  // Without XML (promoted effects).
  FcpEffect(int32_t kind, const char* name, FcpPlugin* owner);
  ~FcpEffect() override;

  // The node's line, then "group: '%s'" when the row has a category, then
  // the parameter set one level deeper.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int32_t effectKind() override;

  // Translated and written under the export's options; when not, an effect
  // other than a text marker reports warning 311 and logs "dropped effect".
  bool checkExportable() override;
  // The same without reporting.
  bool isExportable() override;
  int32_t getKind() override;
  // Takes the ids and display name of the kind's row (the name and the
  // parameters stay); returns the kind in force.
  virtual int32_t setKind(int32_t kind);
  // The event text: the row's name for kind 1, else "name category" of the
  // row, or the node's name when the row has none.
  CStr getDescription() override;
  virtual int32_t setEffectId(const char* id);
  virtual const char* getEffectId();

  // Parameters: the forwarding operations of the effect's parameter set
  // (see FcpKeyframe for the set, add-key and lookup rules). The put forms
  // take the value first and the id after it. Without a parameter set
  // every one answers false (0 for the counts). Where no name is given the
  // effect's own name stands for the parameter's.
  //
  // New constants (an existing parameter with the id is kept).
  virtual bool putString(const char* text, int32_t id);
  virtual bool putStringNamed(const char* text, int32_t id, const char* name);
  virtual bool putInt32(int32_t value, int32_t id);
  virtual bool putInt32Named(int32_t value, int32_t id, const char* name);
  // An Int32 constant when asInteger, else a float one holding the value.
  virtual bool putIntOrFloatNamed(int32_t value, int32_t id, const char* name, bool asInteger);
  virtual bool putBoolNamed(uint8_t value, int32_t id, const char* name);
  virtual bool putDouble(double value, int32_t id);
  virtual bool putFloat(float value, int32_t id);
  virtual bool putFloatNamed(float value, int32_t id, const char* name);
  virtual bool putBlob(const void* data, uint32_t size, int32_t id);
  // The bytes in the order alpha, red, green, blue.
  virtual bool putColor(const uint8_t* argb, int32_t id);
  virtual bool putColorNamed(const uint8_t* argb, int32_t id, const char* name);
  virtual bool putColorFloatNamed(float alpha, float red, float green, float blue, int32_t id, const char* name);
  // A keyframed value with keys from at time 0 and to at time 1.
  virtual bool putRamp(double from, double to, int32_t id);
  virtual bool putBlobKey(double time, const void* data, uint32_t size, int32_t id);
  virtual bool putRampNamed(double from, double to, int32_t id, const char* name);
  virtual int32_t parameterPointCount(int32_t id);

  // Every parameter with the id is removed and deleted; true when any.
  virtual bool removeParameter(int32_t id);
  bool setFloat(int32_t id, float value) override;
  virtual bool setFloatNamed(int32_t id, float value, const char* name);
  bool setDouble(int32_t id, double value) override;
  virtual bool setDoubleNamed(int32_t id, double value, const char* name);
  virtual bool setPoint(int32_t id, float x, float y);
  virtual bool setPointNamed(int32_t id, float x, float y, const char* name);
  virtual bool setBoolNamed(int32_t id, uint8_t value, const char* name);
  virtual bool setInt32(int32_t id, int32_t value);
  virtual bool setInt32Named(int32_t id, int32_t value, const char* name);
  virtual bool setUInt16Named(int32_t id, uint16_t value, const char* name);
  virtual bool setString(int32_t id, const char* text);
  virtual bool setStringNamed(int32_t id, const char* text, const char* name);
  // Keys: the first parameter with the id takes it (a constant refuses:
  // false), else a new keyframed value starts with it.
  virtual bool addFloatKey(int32_t id, double time, float value);
  virtual bool addFloatKeyNamed(int32_t id, double time, float value, const char* name);
  virtual bool addDoubleKey(int32_t id, double time, double value);
  virtual bool addDoubleKeyNamed(int32_t id, double time, double value, const char* name);
  // A key of 0.0 or 1.0.
  virtual bool addBoolKeyNamed(int32_t id, double time, uint8_t value, const char* name);
  virtual bool addPointKey(int32_t id, double time, float x, float y);
  virtual bool addPointKeyNamed(int32_t id, double time, float x, float y, const char* name);
  virtual bool setBlob(int32_t id, const void* data, uint32_t size);
  virtual bool addBlobKey(int32_t id, double time, const void* data, uint32_t size);
  virtual bool setColor(int32_t id, const uint8_t* argb);
  virtual bool setColorNamed(int32_t id, const uint8_t* argb, const char* name);
  virtual bool setColorFloatNamed(int32_t id, float alpha, float red, float green, float blue, const char* name);
  virtual bool addColorKey(int32_t id, double time, float alpha, float red, float green, float blue,
                           const char* name);

  // Key times counted in frames become fractions of start..end (see
  // FcpEffectVval); point values are scaled by sx, sy; the parameters with
  // the id become a * v + b. The parameter set answers 0 for each.
  bool normaliseKeys(double start, double end) override;
  bool scalePoints(float sx, float sy) override;
  bool scaleParameterPoints(float sx, float sy) override;
  virtual bool scaleAndOffset(int32_t id, double a, double b);

  // Lookups: true when a parameter with the id exists, whatever it answered.
  bool getValue(int32_t id, double* value) override;
  virtual bool getValueAt(int32_t id, int32_t index, double* time, double* value);
  virtual bool getColor(int32_t id, float* argb);
  bool setValue(int32_t id, double value) override;
  virtual bool setValueAt(int32_t id, int32_t index, double time, double value);

  // Readers of the host's "parameter" elements: its "keyframe" children
  // ("when" in frames and "value") become keys, else its "value" a
  // constant (unless it equals the default, compared exactly). Each
  // answers the number of values or keys written; one that writes nothing
  // (a null element, a value that cannot be read or equals its default)
  // marks the effect at default and answers 0.
  virtual int32_t readScalarParm(TarnNode* element, int32_t id, float defaultValue);
  virtual int32_t readScalarParmNamed(TarnNode* element, int32_t id, float defaultValue, const char* name);
  // Keys of a speed graph's start and end are skipped.
  virtual int32_t readScalarParmNoSpeedKeys(TarnNode* element, int32_t id, float defaultValue);
  // Only the "value": negated when negate, then mapped from fromLow..fromHigh
  // to toLow..toHigh (the default is compared before either).
  virtual int32_t readRemappedScalarParm(TarnNode* element, int32_t id, float defaultValue, const char* name,
                                         float fromLow, float fromHigh, float toLow, float toHigh, bool negate);
  // The "value" whatever it holds.
  virtual int32_t readScalarParmAlways(TarnNode* element, int32_t id, const char* name);
  // Points of "horiz" and "vert"; a constant unless both equal the defaults.
  virtual int32_t readPointParm(TarnNode* element, int32_t id, float defaultX, float defaultY);
  virtual int32_t readPointParmNamed(TarnNode* element, int32_t id, float defaultX, float defaultY,
                                     const char* name);
  // A point as two float parameters: two per key, or two constants.
  virtual int32_t readPointParmSplit(TarnNode* element, int32_t xId, int32_t yId, float defaultX, float defaultY,
                                     const char* xName, const char* yName);
  // Colour bytes as floats 0 to 1: one per key, or one constant unless
  // every byte equals its default (in byte units, so -1 never does).
  virtual int32_t readColorParm(TarnNode* element, int32_t id, int32_t defaultAlpha, int32_t defaultRed,
                                int32_t defaultGreen, int32_t defaultBlue, const char* name);

  // Takes over the parameters of other that this (promoted) effect maps
  // (see Promotion.h); the number taken. Other keeps no parameter.
  int32_t adoptParameters(FcpBaseEffect* other) override;
  // A parameter taken over, in this (promoted) effect's units: positions,
  // crops and feathers rescaled by the kind; 1 when it was rescaled.
  virtual int32_t rescaleForPromotedEffect(FcpEffectParm* parameter);

  FcpKeyframe* keyframes() const { return keyframes_; }
  uint32_t getMotionMask() override { return row_ ? row_->motionMask : 0; }
  const EffectTableRow* row() const { return row_; }
  const char* shortEffectId() const { return shortEffectId_; }
  const char* displayName() const { return displayName_; }

 private:
  void takeRow(const EffectTableRow* row);
  void translate(TarnNode* node);
  // What a reader that wrote nothing leaves: the at-default mark and 0.
  int32_t wrote(int32_t count);

  const char* targetEffectId_ = nullptr;
  const char* shortEffectId_ = nullptr;
  const char* displayName_ = nullptr;
  const EffectTableRow* row_ = nullptr;
  FcpKeyframe* keyframes_ = nullptr;
};
