#pragma once

#include <cstdint>

#include "model/EffectTableRow.h"
#include "model/FcpPlugin.h"

// One effect of the edit (a transition, a clip filter, a motion setting, a
// generator, a speed change, a freeze frame, a composite mode): the target
// effect that a row of the effect translation table names, found from the
// host effect's name and category or from a kind the creating node names.
// Whether it is written at all is decided by the row's target mask against
// the export option word.
//
// This holds the table lookup, the transition fallbacks, the export filter
// and the dump; the parameter sets and the writing of the effect into a
// composition come with the effect translation.
class FcpEffect : public FcpPlugin {
 public:
  // Flag bits.
  static const uint32_t kTranslated = 0x10000;
  static const uint32_t kAtDefault = 0x20000;
  static const uint32_t kSpeed = 0x80000;

  // From a host "effect" element.
  FcpEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner);
  // For a kind the caller knows; the node is the one the handler reads.
  FcpEffect(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner);
  // Without XML (promoted effects).
  FcpEffect(int32_t kind, const char* name, FcpPlugin* owner);
  ~FcpEffect() override;

  // The node's line, then "group: '%s'" when the row has a category.
  int dump(FILE* file, int depth, int level) override;
  int exportPhase(FcpBaseExport* writer, int phase, void* argument, double offset) override;
  int32_t effectKind() override;

  // Translated and written under the export's options; when not, an effect
  // other than a text marker reports warning 311 and logs "dropped effect".
  virtual bool checkExportable();
  // The same without reporting.
  virtual bool isExportable();
  virtual int32_t getKind();
  // Takes the ids and display name of the kind's row (the name and the
  // parameters stay); returns the kind in force.
  virtual int32_t setKind(int32_t kind);
  // The event text: the row's name for kind 1, else "name category" of the
  // row, or the node's name when the row has none. One static buffer.
  virtual const char* getDescription();
  virtual int32_t setEffectId(const char* id);
  virtual const char* getEffectId();

  // Parameters. The effect's parameter set (constants and keyframed values
  // by parameter id) comes with the effect translation; until an effect has
  // one, the forwarding operations below find no parameter and answer false
  // (0 for the counts), as they do for any effect without a parameter set.
  //
  // The value of the first parameter with the id; false when there is none.
  virtual bool getValue(int32_t id, double* value);
  // Sets the value of the first parameter with the id; false when none.
  virtual bool setValue(int32_t id, double value);
  // New constants (an existing parameter with the id is kept).
  virtual bool setFloat(int32_t id, float value);
  virtual bool setDouble(int32_t id, double value);
  virtual bool putFloatNamed(float value, int32_t id, const char* name);
  virtual bool putInt32Named(int32_t value, int32_t id, const char* name);
  // Key times in frames become fractions of the range start..end.
  virtual bool normaliseKeys(double start, double end);
  // Point values scaled by sx, sy.
  virtual bool scalePoints(float sx, float sy);
  // Takes over the parameters of other that this (promoted) effect maps;
  // the number taken.
  virtual int32_t adoptParameters(FcpEffect* other);

  uint32_t getMotionMask() const { return row_ ? row_->motionMask : 0; }
  const EffectTableRow* row() const { return row_; }
  const char* shortEffectId() const { return shortEffectId_; }
  const char* displayName() const { return displayName_; }

  uint32_t enabled = 1;

 private:
  void takeRow(const EffectTableRow* row);
  void translate(TarnNode* node);

  const char* targetEffectId_ = nullptr;
  const char* shortEffectId_ = nullptr;
  const char* displayName_ = nullptr;
  const EffectTableRow* row_ = nullptr;
};
