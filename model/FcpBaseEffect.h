#pragma once

#include <cstdint>

#include "model/FcpPlugin.h"
#include "share/str/CStr.h"

// What the edit model asks of an effect of a clip or a transition. The
// effects themselves (their translation from the host's XML, their
// parameters and how they are written) live in the effects layer and are
// made through the installed FcpEffectFactory; the model holds them by this
// interface, owns them in its lists and hands them the export phases
// (phase 11 with an EffectChainRecord).
class FcpBaseEffect : public FcpPlugin {
 public:
  // Flag bits of the node's flag word.
  // The effect's handler read it (only a translated effect is written).
  static constexpr uint32_t kTranslated = 0x10000;
  // Every value the effect holds is the host's default: a clip reports no
  // event when it drops such an effect.
  static constexpr uint32_t kAtDefault = 0x20000;
  // A transition effect that reported itself written as a dissolve (warning
  // and event 309 for its transition clip): the clip reports it no more.
  static constexpr uint32_t kFallbackReported = 0x40000;
  // A speed change (time remap) that handed the clip its speed.
  static constexpr uint32_t kSpeed = 0x80000;

  FcpBaseEffect(TarnNode* node, FcpPlugin* owner);
  FcpBaseEffect(const char* name, FcpPlugin* owner);
  ~FcpBaseEffect() override;

  // Translated and written under the export's options; when not, a
  // translated effect may report it (warning and log line).
  virtual bool checkExportable() = 0;
  // The same without reporting.
  virtual bool isExportable() = 0;
  // The effect kind (0 unsupported, 16 scale, 31 dissolve, 41 speed ...);
  // -1 when the effect has none.
  virtual int32_t getKind() = 0;
  // The text of the clip's events about the effect.
  virtual CStr getDescription() = 0;
  // The motion components the effect carries (0x1 scale, 0x2 position,
  // 0x4 crop, 0x8 opacity, 0x10 rotation, 0x20 text).
  virtual uint32_t getMotionMask() = 0;
  // Takes over the parameters of other that this (promoted) effect maps;
  // the number taken.
  virtual int32_t adoptParameters(FcpBaseEffect* other) = 0;

  // Parameters by id (the first with the id answers); false when the
  // effect has none with the id.
  virtual bool getValue(int32_t id, double* value) = 0;
  virtual bool setValue(int32_t id, double value) = 0;
  // A new constant with the id.
  virtual bool setFloat(int32_t id, float value) = 0;
  virtual bool setDouble(int32_t id, double value) = 0;
  // Key times counted in source frames become fractions of start..end.
  virtual bool normaliseKeys(double start, double end) = 0;
  // Point values scaled by sx, sy: the clips call the first (picture size
  // against the sequence's), the writers the second (their own units).
  virtual bool scalePoints(float sx, float sy) = 0;
  virtual bool scaleParameterPoints(float sx, float sy) = 0;

  // 0 when the filter that made the effect is switched off.
  uint32_t enabled = 1;
};
