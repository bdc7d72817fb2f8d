#pragma once

// The targets the effect handlers translate for, and one handler run as a
// line of text: its status, the at-default mark and the parameters.

#include <string>

#include <gtest/gtest.h>

#include "effects/EffectTarget.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "model/ExportOptionWord.h"
#include "tests/effects/effect_test_support.h"

namespace handlertest {

// An export the handlers translate for: the option word and the AAF
// options' effect mode it goes with.
struct Target {
  const char* name;
  uint32_t options;
  int32_t mode;
};

const Target kMode0 = {"AAF mode 0", OptAaf | OptVideo | OptAudio | OptAafEffects, 0};
const Target kMode1 = {"AAF mode 1", OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText, 1};
const Target kMode2 = {"AAF mode 2", OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText, 2};
const Target kMode3 = {"AAF mode 3", OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects, 3};
const Target kOmf = {"OMF", OptOmf | OptVideo | OptAudio | OptOmfEffects, 0};

// The option word and effect mode of a target for the life of the object.
class TargetScope {
 public:
  explicit TargetScope(const Target& target, uint32_t moreOptions = 0)
      : options_(target.options | moreOptions) {
    overrideEffectModeForTesting(target.mode);
  }
  ~TargetScope() { overrideEffectModeForTesting(kNoEffectModeOverride); }
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  effecttest::Options options_;
};

// "STATUS[ default] | PARAMETERS": the status the handler of the effect's
// row answers for the node, whether it left the effect at default, and the
// parameters it wrote (effecttest::parameters).
inline std::string run(FcpEffect* effect, TarnNode* node) {
  removeParameters(effect);
  effect->flags &= ~(FcpEffect::kTranslated | FcpEffect::kAtDefault);
  const EffectTableRow* row = effect->row();
  int32_t status = row && row->handler ? row->handler(node, effect, row) : -1;
  std::string text = std::to_string(status);
  if (effect->flags & FcpEffect::kAtDefault) text += " default";
  return text + " | " + effecttest::parameters(effect);
}

// The same for a new effect of the kind, owned by owner.
inline std::string runKind(int32_t kind, TarnNode* node, FcpPlugin* owner = nullptr) {
  FcpEffect effect(kind, "", owner);
  return run(&effect, node);
}

// What a handler answers in each target: AAF effect mode 0, modes 1 and 2
// (alike), mode 3, OMF.
struct ByTarget {
  const char* mode0;
  const char* protocol;
  const char* avid;
  const char* omf;
};

// Runs the handler of the kind on the node in every target and compares.
inline void expectByTarget(int32_t kind, TarnNode* node, const ByTarget& expected, const std::string& what) {
  struct Column {
    const Target* target;
    const char* expected;
  } columns[] = {{&kMode0, expected.mode0},
                 {&kMode1, expected.protocol},
                 {&kMode2, expected.protocol},
                 {&kMode3, expected.avid},
                 {&kOmf, expected.omf}};
  for (const Column& column : columns) {
    TargetScope scope(*column.target);
    EXPECT_EQ(runKind(kind, node), column.expected) << what << " in " << column.target->name;
  }
}

}  // namespace handlertest
