/*
 * Answers each of the factory's three requests with a new FcpEffect, passing the arguments on
 * unchanged.
 */
#include "effects/FcpEffectTranslator.h"

#include "effects/FcpEffect.h"

FcpBaseEffect* FcpEffectTranslator::newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner) {
  return new FcpEffect(node, isVideo, isTransition, owner);
}

FcpBaseEffect* FcpEffectTranslator::newEffectOfKind(TarnNode* node, int32_t kind, const char* name,
                                                    FcpPlugin* owner) {
  return new FcpEffect(node, kind, name, owner);
}

FcpBaseEffect* FcpEffectTranslator::newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner) {
  return new FcpEffect(kind, name, owner);
}

FcpEffectTranslator& FcpEffectTranslator::shared() {
  static FcpEffectTranslator translator;
  return translator;
}

void FcpEffectTranslator::installUnlessInstalled() {
  // A factory already in place wins, so a different one has to be installed before this call. The
  // address handed over is that of a function static.
  if (!FcpEffectFactory::isInstalled()) FcpEffectFactory::install(&shared());
}
