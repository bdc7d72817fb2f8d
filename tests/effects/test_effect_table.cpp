// The effect translation table and the effects made from it: the row
// lookups, the three constructors, a kind's change, the event texts, the
// export filter in every effect mode and the generic handlers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/EffectTableRow.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "model/ExportOptionWord.h"
#include "tests/effects/effect_test_support.h"
#include "tests/support/TestLog.h"

using namespace effecttest;

namespace {

int rowIndex(const EffectTableRow* row) {
  for (int i = 0; i < effectTableRowCount(); ++i) {
    if (effectTableRow(i) == row) return i;
  }
  return -1;
}

// An owner that keeps what a transition effect names it.
class Owner : public FcpPlugin {
 public:
  Owner() : FcpPlugin("owner", nullptr, "OWNER") {}
};

TEST(EffectTable, RowsByNameAndCategory) {
  EXPECT_EQ(effectTableRowCount(), 45);
  struct Case {
    const char* name;
    const char* category;
    int row;  // -1: none
  } cases[] = {
      {"Text", "Text", 0},
      {"Text", "Other", 0},  // the name wins whatever the category
      {"Color", "Matte", 7},
      {"Scale", "", 18},
      {"Flop", "Perspective", 27},
      {"Flop", "", 27},
      {"Anything", "Dissolve", 30},  // "*" of the category
      {"Cross Dissolve", "Dissolve", 30},  // the category's row comes first
      {"Cross Dissolve", "Other", 33},
      {"Band Wipe", "Wipe", 32},
      {"Anything", "*", -1},  // "*" matches as a row's category, not as a given one
      {"Speed", "", 36},  // never 37
      {"Cross Fade (+3dB)", "", 35},
      {"", "", 6},  // the empty name is the text marker's
      {nullptr, nullptr, 6},
      {"Gaussian Blur", "Blur", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowIndex(findEffectRowByName(c.name, c.category)), c.row)
        << (c.name ? c.name : "null") << " / " << (c.category ? c.category : "null");
  }
}

TEST(EffectTable, RowsByKind) {
  struct Case {
    int32_t kind;
    int row;
  } cases[] = {{0, 44}, {1, 0}, {7, 6}, {16, 18}, {31, 30}, {32, 31}, {39, 34}, {40, 32},
               {41, 36}, {42, 37}, {44, 38}, {45, 39}, {50, 43}, {26, -1}, {33, -1}, {43, -1}, {46, -1}};
  for (const Case& c : cases) EXPECT_EQ(rowIndex(findEffectRowByKind(c.kind)), c.row) << c.kind;
}

// A host "effect" element: kind, name and parameters as the constructor
// makes them, and what the owner of a transition is named.
TEST(EffectTable, FromAHostEffectElement) {
  struct Case {
    const char* what;
    std::string xml;
    bool video, transition;
    int32_t kind;
    const char* name;
    const char* parameters;
  } cases[] = {
      // The dissolve's handler hands a wipe code to the wipes; no wipe of
      // that name: a dissolve after all.
      {"an unknown video transition with a wipe code", "<effect><name>Odd</name><wipecode>3</wipecode></effect>",
       true, true, 31, "SimpleVideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]"},
      {"an unknown video transition without one", "<effect><name>Odd</name></effect>", true, true, 32,
       "VideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]"},
      {"an unknown audio transition", "<effect><name>Odd</name></effect>", false, true, 39, "Odd",
       "id=-3 [0/1 0.00, 1/1 1.00]"},
      {"an unknown filter", "<effect><name>Gaussian Blur</name><effectid>GaussianBlur</effectid></effect>", true,
       false, 0, "GaussianBlur", "id=1 <string> 'GaussianBlur'"},
      {"the effect id names the effect", "<effect><name>X</name><effectid>Cross Dissolve</effectid></effect>", true,
       true, 31, "VideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]"},
      {"a category row", "<effect><name>Slide</name><effectcategory>Wipe</effectcategory></effect>", true, false,
       31, "SimpleVideoDissolve", nullptr},
  };
  TestLog log;
  Options options(OptAaf | OptAafEffects);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlText xml(c.xml);
    Owner owner;
    FcpEffect effect(xml.root(), c.video, c.transition, &owner);
    EXPECT_EQ(effect.getKind(), c.kind);
    EXPECT_STREQ(effect.name(), c.name);
    if (c.parameters) {
      EXPECT_EQ(parameters(&effect), c.parameters);
    }
    EXPECT_TRUE(effect.flags & FcpEffect::kTranslated);
    // A transition's owner takes the effect's name as the host gave it.
    if (c.transition) {
      EXPECT_STRNE(owner.name(), "owner");
    }
  }
}

TEST(EffectTable, ByKind) {
  TestLog log;
  Options options(OptAaf | OptAafEffects | OptFcpEffects);
  XmlText unnamed("<filter><effectid>Color</effectid></filter>");
  XmlText named("<filter><name>Mirror</name></filter>");
  struct Case {
    const char* what;
    TarnNode* node;
    int32_t kind;
    const char* name;
    int32_t kindAfter;
    const char* nameAfter;
    const char* effectId;
  } cases[] = {
      // (A matte's handler keeps the name it is given.)
      {"a node without a name takes the row's", unnamed.root(), 9, nullptr, 9, "Color", "omfi:effect:empty"},
      {"a node's name stays", named.root(), 9, nullptr, 9, "Mirror", "omfi:effect:empty"},
      {"a name given replaces it", named.root(), 9, "Given", 9, "Given", "omfi:effect:empty"},
      // A kind without a row is the unsupported effect (the last row).
      {"a kind without a row", named.root(), 26, nullptr, 0, "Mirror", "omfi:effect:FCPUnsupported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcpEffect effect(c.node, c.kind, c.name, nullptr);
    EXPECT_EQ(effect.getKind(), c.kindAfter);
    EXPECT_EQ(rowIndex(effect.row()), rowIndex(findEffectRowByKind(c.kindAfter)));
    EXPECT_STREQ(effect.name(), c.nameAfter);
    EXPECT_STREQ(effect.getEffectId(), c.effectId);
  }
  // Without a node: the row's display name unless a name is given; a kind
  // without a row falls back to the unsupported effect as well.
  FcpEffect promoted(47, "", nullptr);
  EXPECT_STREQ(promoted.name(), "Picture-In-Picture Promoted");
  EXPECT_STREQ(promoted.shortEffectId(), "Picture-In-Picture_v2");
  EXPECT_TRUE(promoted.flags & FcpEffect::kTranslated);
  EXPECT_EQ(parameters(&promoted), "");
  FcpEffect stray(43, "", nullptr);
  EXPECT_EQ(stray.getKind(), 0);
  EXPECT_STREQ(stray.name(), "Unsupported effect");
}

TEST(EffectTable, SetKindTakesTheRowsIdsAndKeepsTheName) {
  TestLog log;
  FcpEffect effect(31, "Mine", nullptr);
  effect.setName("Mine");  // the dissolve's handler names it
  std::string before = parameters(&effect);
  EXPECT_EQ(effect.setKind(40), 40);
  EXPECT_STREQ(effect.getEffectId(), "omfi:effect:SMPTEVideoWipe");
  EXPECT_STREQ(effect.shortEffectId(), "SMPTEVideoWipe");
  EXPECT_STREQ(effect.displayName(), "SMPTE Wipe");
  EXPECT_STREQ(effect.name(), "Mine");
  EXPECT_EQ(parameters(&effect), before) << "the new row's handler does not run";
  EXPECT_EQ(effect.setKind(26), 40) << "a kind without a row changes nothing";
  EXPECT_EQ(effect.setEffectId("omfi:effect:Other"), 1);
  EXPECT_STREQ(effect.getEffectId(), "omfi:effect:Other");
}

TEST(EffectTable, Descriptions) {
  TestLog log;
  FcpEffect text(1, "Title", nullptr);
  // A translated text generator holds the static text's kind 1, whatever
  // the generator: a Crawl describes itself as "Text".
  FcpEffect crawl(2, "Crawl", nullptr);
  FcpEffect matte(9, "", nullptr);
  FcpEffect speed(42, "", nullptr);
  FcpEffect unsupported(0, "Some Plug-in", nullptr);
  EXPECT_STREQ(text.getDescription().getString(), "Text");
  EXPECT_EQ(crawl.getKind(), 1);
  EXPECT_STREQ(crawl.getDescription().getString(), "Text");
  EXPECT_STREQ(matte.getDescription().getString(), "Color Matte");
  EXPECT_STREQ(speed.getDescription().getString(), "Speed ");
  EXPECT_STREQ(unsupported.getDescription().getString(), "Some Plug-in");
  // Each description is a text of its own, whatever comes after it.
  CStr first = matte.getDescription();
  CStr second = unsupported.getDescription();
  EXPECT_STREQ(first.getString(), "Color Matte");
  EXPECT_STREQ(second.getString(), "Some Plug-in");
  std::string longName(255, 'n');
  FcpEffect named(0, longName.c_str(), nullptr);
  EXPECT_EQ(std::string(named.getDescription().getString()), longName);
}

// Which effects an export writes, by the row's target mask and the option
// word, and what a dropped one reports.
TEST(EffectTable, ExportableByEffectMode) {
  const uint32_t kMode0 = OptAaf | OptAafEffects;
  const uint32_t kMode1 = OptAaf | OptAafEffects | OptFcpEffects | OptFcpText;
  const uint32_t kMode3 = OptAaf | OptAafEffects | OptAvidEffects;
  const uint32_t kOmf = OptOmf | OptOmfEffects;
  struct Case {
    int32_t kind;  // the row's mask in the comment
    bool mode0, mode1, mode3, omf;
  } cases[] = {
      {9, false, false, false, false},  // 0x100: translated only to be reported
      {31, true, true, true, true},     // 0x1200
      {47, false, false, true, false},  // 0x2000
      {24, false, true, false, false},  // 0x4100
      {16, false, true, true, false},   // 0x6100
      {20, false, true, true, false},   // 0xa100
  };
  for (const Case& c : cases) {
    struct Mode {
      uint32_t options;
      bool exportable;
    } modes[] = {{kMode0, c.mode0}, {kMode1, c.mode1}, {kMode3, c.mode3}, {kOmf, c.omf}};
    for (const Mode& m : modes) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " options 0x" << std::hex << m.options);
      TestLog log;
      Options options(m.options);
      FcpEffect effect(c.kind, "fx", nullptr);
      // Without XML most handlers leave their effects untranslated; the
      // filter is about the table's masks.
      effect.flags |= FcpEffect::kTranslated;
      EXPECT_EQ(effect.isExportable(), m.exportable);
      EXPECT_EQ(log.count("dropped effect"), 0) << "isExportable reports nothing";
      EXPECT_EQ(effect.checkExportable(), m.exportable);
      EXPECT_EQ(log.count(std::string("   dropped effect '") + effect.name() + "'\n"), m.exportable ? 0 : 1);
      EXPECT_EQ(log.count("++ warn: 311"), m.exportable ? 0 : 1);
    }
  }
  // Untranslated effects and text markers are dropped without a word.
  TestLog log;
  Options options(kMode0);
  FcpEffect marker(7, "marker", nullptr);
  EXPECT_TRUE(marker.flags & FcpEffect::kTranslated);
  EXPECT_FALSE(marker.checkExportable());
  FcpEffect freeze(44, "freeze", nullptr);  // not translated in mode 0
  EXPECT_FALSE(freeze.flags & FcpEffect::kTranslated);
  EXPECT_FALSE(freeze.checkExportable());
  EXPECT_EQ(log.count("dropped effect"), 0);
  EXPECT_EQ(FcpExportContext::instance().record.warnings, 0u);
}

TEST(EffectTable, TransferModes) {
  struct Case {
    const char* name;
    bool known;
    int32_t number;
  } cases[] = {{"normal", true, 0}, {"add", true, 1},        {"screen", true, 5}, {"lumamask", true, 12},
               {"Add", false, -7},  {"overlay", false, -7}, {"", false, -7}};
  for (const Case& c : cases) {
    int32_t number = -7;
    EXPECT_EQ(transferModeFromName(c.name, &number), c.known) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
  // The clip item's composite mode becomes the Int32 "Transfer"; "normal"
  // and a missing mode are at default and not translated; a name no row
  // holds is mode 1.
  struct Item {
    const char* xml;
    const char* parameters;
    bool translated;
  } items[] = {
      {"<clipitem><compositemode>screen</compositemode></clipitem>", "id=1 <int> 5", true},
      {"<clipitem><compositemode>overlay</compositemode></clipitem>", "id=1 <int> 1", true},
      {"<clipitem><compositemode>normal</compositemode></clipitem>", "", false},
      {"<clipitem/>", "", false},
  };
  TestLog log;
  for (const Item& item : items) {
    XmlText xml(item.xml);
    FcpEffect effect(xml.root(), 45, nullptr, nullptr);
    EXPECT_EQ(parameters(&effect), item.parameters) << item.xml;
    EXPECT_EQ((effect.flags & FcpEffect::kTranslated) != 0, item.translated) << item.xml;
    EXPECT_EQ((effect.flags & FcpEffect::kAtDefault) != 0, !item.translated) << item.xml;
  }
}

}  // namespace
