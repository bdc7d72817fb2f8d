// The model's tests run with stand-in effects: the generators' effects by
// the kinds of their names, every effect translated and exportable, none
// writing anything (tests/support/StandInEffects.h).
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/StandInEffects.h"

namespace {

class StandInEffectsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    factory_.reset(new StandInEffectFactory);
    factory_->kindsByName = {{"Text", 1}, {"Color", 9}, {"Noise", 13}, {"More Bars and Signals", 15}};
  }
  void TearDown() override { factory_.reset(); }

 private:
  std::unique_ptr<StandInEffectFactory> factory_;
};

[[maybe_unused]] ::testing::Environment* const kStandIns =
    ::testing::AddGlobalTestEnvironment(new StandInEffectsEnvironment);

}  // namespace
