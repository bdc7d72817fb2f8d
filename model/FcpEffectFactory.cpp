/*
 * Keeps one process-wide pointer to the factory in use and falls back to a built-in one, whose
 * makers all return null, so callers of installed() need no null test on the factory itself.
 */
#include "model/FcpEffectFactory.h"

namespace {

FcpEffectFactory* g_installed = nullptr;

FcpEffectFactory& builtIn() {
  static FcpEffectFactory factory;
  return factory;
}

}  // namespace

FcpEffectFactory::~FcpEffectFactory() = default;

FcpBaseEffect* FcpEffectFactory::newEffect(TarnNode*, bool, bool, FcpPlugin*) { return nullptr; }

FcpBaseEffect* FcpEffectFactory::newEffectOfKind(TarnNode*, int32_t, const char*, FcpPlugin*) { return nullptr; }

FcpBaseEffect* FcpEffectFactory::newPromotedEffect(int32_t, const char*, FcpPlugin*) { return nullptr; }

FcpEffectFactory& FcpEffectFactory::installed() { return g_installed ? *g_installed : builtIn(); }

bool FcpEffectFactory::isInstalled() { return g_installed != nullptr; }

FcpEffectFactory* FcpEffectFactory::install(FcpEffectFactory* factory) {
  FcpEffectFactory* previous = g_installed;
  g_installed = factory;
  // The caller can hand this back to install later to restore the earlier state; null restores the
  // built-in factory.
  return previous;
}
