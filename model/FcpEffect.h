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
