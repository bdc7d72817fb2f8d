// The effects of the shared samples: every effect that one program makes
// (its kind, row and description, kept or dropped), the effects another
// drops, and every sample walked in each AAF effect mode and for OMF with
// the writer objects balanced.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "effects/EffectTableRow.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectTranslator.h"
#include "model/ExportOptionWord.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"

namespace {

// The translator, noting every effect it makes as it comes out of its
// constructor: "kind K row R 'description' 'name' kept|dropped".
class NotingTranslator : public FcpEffectTranslator {
 public:
  NotingTranslator() : previous_(FcpEffectFactory::install(this)) {}
  ~NotingTranslator() override { FcpEffectFactory::install(previous_); }

  FcpBaseEffect* newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner) override {
    return note(FcpEffectTranslator::newEffect(node, isVideo, isTransition, owner));
  }
  FcpBaseEffect* newEffectOfKind(TarnNode* node, int32_t kind, const char* name, FcpPlugin* owner) override {
    return note(FcpEffectTranslator::newEffectOfKind(node, kind, name, owner));
  }
  FcpBaseEffect* newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner) override {
    return note(FcpEffectTranslator::newPromotedEffect(kind, name, owner));
  }

  std::string text;

 private:
  FcpBaseEffect* note(FcpBaseEffect* made) {
    FcpEffect* effect = dynamic_cast<FcpEffect*>(made);
    if (!effect) return made;
    int row = -1;
    for (int i = 0; i < effectTableRowCount(); ++i) {
      if (effectTableRow(i) == effect->row()) row = i;
    }
    char line[700];
    std::snprintf(line, sizeof line, "kind %d row %d '%s' '%s' %s\n", effect->getKind(), row,
                  effect->getDescription().getString(), effect->name(),
                  effect->isExportable() ? "written" : "not written");
    text += line;
    return made;
  }

  FcpEffectFactory* previous_;
};

std::string samplePath(const std::string& name) {
  std::string folder = ModelHarness::samplesFolder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

// Every effect of the program, in the order the model makes them; a plug-in
// named "Flop" whose effect id is another plug-in's is the unsupported kind.
TEST(EffectSamples, TheEffectsOfAProgram) {
  std::string path = samplePath("fcp7-v5_helt-program_25.xml");
  if (path.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  NotingTranslator translator;
  ModelHarness model(path, ModelHarness::kAafOptions);
  EXPECT_TRUE(matchesGolden(translator.text, "effects/helt-program-effects.txt"));
  EXPECT_NE(translator.text.find("kind 0 row 44 'FxPlugWrapper:2FF8887B_E673_4727_9601_1B3353531C10' "
                                 "'FxPlugWrapper:2FF8887B_E673_4727_9601_1B3353531C10' not written\n"),
            std::string::npos);
}

// Audio plug-ins the targets do not have are dropped: an event each, the
// warning once.
TEST(EffectSamples, AudioPlugInsAreDropped) {
  std::string path = samplePath("fcp7-v1_taco1_25.xml");
  if (path.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  ModelHarness model(path, ModelHarness::kAafOptions);
  std::string events = model.events();
  for (const char* name : {"AULowpass", "3 Band Equalizer Copy", "Reverberation"}) {
    EXPECT_NE(events.find(std::string("311 ") + "0 '" + name + "'\n"), std::string::npos) << name << "\n" << events;
  }
  EXPECT_EQ(model.logCount("++ warn: 311\n"), 1);
  EXPECT_GE(model.logCount("   dropped effect '"), 3);
  EXPECT_NE(FcpExportContext::instance().record.warnings, 0u);
}

struct EffectMode {
  const char* name;
  uint32_t options;
  RecordingExport::Format format;
};

const EffectMode kModes[] = {
    {"AAF without effects", OptAaf | OptVideo | OptAudio | OptAafEffects, RecordingExport::Format::Aaf},
    {"AAF with host effects", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"AAF Avid compatible", ModelHarness::kAvidOptions, RecordingExport::Format::Aaf},
    {"OMF", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
};

class EffectSampleWalks : public ::testing::TestWithParam<std::string> {};

TEST_P(EffectSampleWalks, EveryEffectModeBalances) {
  std::string path = samplePath(GetParam());
  for (const EffectMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    ModelHarness model(path, mode.options);
    ASSERT_NE(model.sequenceNode(), nullptr);
    std::string calls = model.walk(mode.format);
    EXPECT_NE(calls.find("-- phase 12"), std::string::npos);
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
    EXPECT_EQ(model.logCount("unexpected err"), 0);
    EXPECT_EQ(FcpExportContext::instance().record.firstError, 0);
    FcpExportContext::instance().record.clear();
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EffectSampleWalks);
INSTANTIATE_TEST_SUITE_P(Xmeml, EffectSampleWalks, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });

}  // namespace
