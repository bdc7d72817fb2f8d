#pragma once

#include <cstdint>

#include "effects/EffectTableRow.h"
#include "model/FcpBaseEffect.h"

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
  // (see FcpKeyframe for the set and add-key rules). The put forms take the
  // value first and the id after it. Without a parameter set they answer
  // false (0 for the counts).
  //
  // The value of the first parameter with the id; false when there is none.
  bool getValue(int32_t id, double* value) override;
  virtual bool getValueAt(int32_t id, int32_t index, double* time, double* value);
  // Sets the value of the first parameter with the id; false when none.
  bool setValue(int32_t id, double value) override;
  // New constants (an existing parameter with the id is kept).
  bool setFloat(int32_t id, float value) override;
  bool setDouble(int32_t id, double value) override;
  virtual bool putFloatNamed(float value, int32_t id, const char* name);
  virtual bool putInt32Named(int32_t value, int32_t id, const char* name);
  // An Int32 constant when asInteger, else a float one holding the value.
  virtual bool putIntOrFloatNamed(int32_t value, int32_t id, const char* name, bool asInteger);
  virtual bool putBoolNamed(uint8_t value, int32_t id, const char* name);
  // Keys (float values of a keyframed parameter).
  virtual bool addDoubleKey(int32_t id, double time, double value);
  virtual bool addDoubleKeyNamed(int32_t id, double time, double value, const char* name);
  // A keyframed value with keys from at time 0 and to at time 1.
  virtual bool putRamp(double from, double to, int32_t id);
  virtual bool putRampNamed(double from, double to, int32_t id, const char* name);
  virtual int32_t parameterPointCount(int32_t id);
  // Key times in frames become fractions of the range start..end (not
  // done yet: no effect that keeps keys in frames is translated).
  bool normaliseKeys(double start, double end) override;
  // Point values scaled by sx, sy (not done yet, as above).
  bool scalePoints(float sx, float sy) override;
  bool scaleParameterPoints(float sx, float sy) override;
  // Takes over the parameters of other that this (promoted) effect maps;
  // the number taken.
  int32_t adoptParameters(FcpBaseEffect* other) override;

  FcpKeyframe* keyframes() const { return keyframes_; }
  uint32_t getMotionMask() override { return row_ ? row_->motionMask : 0; }
  const EffectTableRow* row() const { return row_; }
  const char* shortEffectId() const { return shortEffectId_; }
  const char* displayName() const { return displayName_; }

 private:
  void takeRow(const EffectTableRow* row);
  void translate(TarnNode* node);

  const char* targetEffectId_ = nullptr;
  const char* shortEffectId_ = nullptr;
  const char* displayName_ = nullptr;
  const EffectTableRow* row_ = nullptr;
  FcpKeyframe* keyframes_ = nullptr;
};
