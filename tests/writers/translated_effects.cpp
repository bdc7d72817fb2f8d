// The tests of this folder build models whose effects are translated.
#include "tests/support/TranslatedEffects.h"

namespace {
[[maybe_unused]] ::testing::Environment* const kTranslated = ::testing::AddGlobalTestEnvironment(new TranslatedEffects);
}  // namespace
