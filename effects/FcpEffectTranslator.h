#pragma once

#include "model/FcpEffectFactory.h"

// The effect factory of the effects layer: every effect it makes is an
// FcpEffect, translated by its row of the effect translation table. The
// export driver installs it.
class FcpEffectTranslator : public FcpEffectFactory {
 public:
  FcpBaseEffect* newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner) override;
  FcpBaseEffect* newEffectOfKind(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner) override;
  FcpBaseEffect* newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner) override;

  // The one translator of the program.
  static FcpEffectTranslator& shared();
  // Installs the shared translator unless another factory is installed.
  static void installUnlessInstalled();
};
