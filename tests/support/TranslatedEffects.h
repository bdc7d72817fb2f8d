#pragma once

// Puts the effects layer's translation in force for every test of an
// executable, as the export driver does for an export: a test folder whose
// tests build models with translated effects registers it once,
//   const auto* kTranslated = ::testing::AddGlobalTestEnvironment(new TranslatedEffects);
// A test may still install a factory of its own over it.

#include <gtest/gtest.h>

#include "effects/FcpEffectTranslator.h"

class TranslatedEffects : public ::testing::Environment {
 public:
  void SetUp() override { previous_ = FcpEffectFactory::install(&FcpEffectTranslator::shared()); }
  void TearDown() override { FcpEffectFactory::install(previous_); }

 private:
  FcpEffectFactory* previous_ = nullptr;
};

// The same for one scope of a test: a model test whose clip takes what a
// translated effect hands it (the speed of a time remap) builds its model
// within one.
class TranslatedEffectsScope {
 public:
  TranslatedEffectsScope() : previous_(FcpEffectFactory::install(&FcpEffectTranslator::shared())) {}
  ~TranslatedEffectsScope() { FcpEffectFactory::install(previous_); }
  TranslatedEffectsScope(const TranslatedEffectsScope&) = delete;
  TranslatedEffectsScope& operator=(const TranslatedEffectsScope&) = delete;

 private:
  FcpEffectFactory* previous_;
};
