// The promotion of a clip's motion and title effects in Avid-compatible
// AAF: the parameter map and the rescaling tables, what the clip's pass
// makes of effects whose parameters are set here as the mode's handlers
// leave them, keyed values, the parameters no row maps, and who owns what
// once they have moved.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectVval.h"
#include "effects/FcpKeyframe.h"
#include "effects/Promotion.h"
#include "model/FcpFileClip.h"
#include "tests/effects/effect_test_support.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"

using namespace effecttest;

namespace {

// The using-declaration makes the pass public here, so a test can fill a clip by hand, run the
// promotion on it directly and look at what the clip holds afterwards.
class PromotingClip : public FcpFileClip {
 public:
  using FcpBaseFileClip::promoteEffects;
};

// Kept in a vector rather than a map, because the order of the values decides the order of the
// parameters, and because an id may be given twice.
struct Value {
  int32_t id;
  double value;
};

// An effect of the kind holding the constants given, as the clip owns it.
FcpEffect* effectOf(int32_t kind, const char* name, FcpPlugin* clip, std::vector<Value> values) {
  // The clip is passed as the parent only. The effect joins no list here, so the caller must
  // either hand it to addEffect or delete it.
  FcpEffect* effect = new FcpEffect(kind, name, clip);
  effect->removeParameter(5);  // a title's record of no text, made without XML
  // An id given twice makes two parameters rather than overwriting the first, which the ownership
  // test relies on for 159.
  for (const Value& v : values) effect->setDouble(v.id, v.value);
  return effect;
}

// The ids of the promoted effect's parameters in order, each with its value
// rounded to 0.01 ("id=value"), a switch as on or off.
std::string valuesOf(FcpEffect* effect) {
  std::string text;
  for (TListIterator<FcpEffectParm> it(effect->keyframes()->parameters()); FcpEffectParm* p = it.getCurrent();
       it.getNext()) {
    double v = 0.0;
    char line[64];
    FcpEffectCval* constant = dynamic_cast<FcpEffectCval*>(p);
    // Switches are picked out before getValue is tried, so that they print as on or off rather
    // than as a number.
    if (constant && constant->valueType == 7) {
      std::snprintf(line, sizeof line, "%s%d=%s", text.empty() ? "" : " ", static_cast<int>(p->getParameterId()),
                    constant->value[0] ? "on" : "off");
    } else if (p->getValue(&v)) {
      std::snprintf(line, sizeof line, "%s%d=%.2f", text.empty() ? "" : " ", static_cast<int>(p->getParameterId()), v);
    } else {
      // A parameter that yields no number, such as a title's record, prints as its bare id. The
      // title case expects just "5" for this reason.
      std::snprintf(line, sizeof line, "%s%d", text.empty() ? "" : " ", static_cast<int>(p->getParameterId()));
    }
    text += line;
  }
  return text;
}

struct Effect {
  int32_t kind;
  const char* name;
  std::vector<Value> values;
};

// Parameters appear in the order their effects were added, each switch just before the first
// parameter that needs it: 151 precedes 100 and is not repeated for 101. Where no scale was given,
// 100 and 101 are appended at 100.00, and without switch 151 in the 3D warp.
TEST(Promotion, ClipsPromoteTheirMotionEffects) {
  const std::vector<Value> scale50 = {{100, 50.0}, {101, 50.0}};
  // Both coordinates are multiplied by 999 for kind 47, giving 99.90 and -199.80. Kind 48 negates
  // the vertical one, so -0.2 becomes 199.80 there.
  const std::vector<Value> position = {{102, 0.1}, {103, -0.2}};
  // The cases fix how the kind is chosen: a rotation leads to 48, even one of 0.0, opacity alone
  // to 49 and a title to 50. The other mixes of scale, position, crop and opacity give 47.
  struct Case {
    const char* what;
    std::vector<Effect> effects;
    int32_t kind;
    const char* values;
    // One event is expected for each parameter without a row: the title case loses both 100 and
    // 101, hence 2.
    int dropped;  // events 346
  } cases[] = {
      {"scale and position: picture-in-picture",
       {{16, "Scale", scale50}, {18, "Position", position}},
       47,
       "100=50.00 101=50.00 102=99.90 103=-199.80",
       0},
      {"with a rotation: 3D warp, each switch once",
       {{16, "Scale", scale50}, {18, "Position", position}, {17, "Rotation", {{112, -2.0}}}},
       48,
       "151=on 100=50.00 101=50.00 152=on 102=99.90 103=199.80 155=on 112=-2.00",
       0},
      {"crop left into 3D warp",
       {{23, "Crop", {{159, 10.0}}}, {17, "Rotation", {{112, 5.0}}}},
       48,
       "153=on 159=-799.20 155=on 112=5.00 100=100.00 101=100.00",
       0},
      {"crop into picture-in-picture, the scale added",
       {{23, "Crop", {{159, 10.0}, {160, 89.0}, {161, 55.0}, {162, 20.0}, {164, 4.0}}}},
       47,
       "159=99.90 160=-889.11 161=549.45 162=-199.80 164=1.20 100=100.00 101=100.00",
       0},
      {"crop and feather into 3D warp",
       {{23, "Crop", {{160, 10.0}, {161, 10.0}, {162, 0.0}, {164, 4.0}}}, {17, "Rotation", {{112, 0.0}}}},
       48,
       "153=on 160=-799.20 161=799.20 162=999.00 154=on 164=10.20 155=on 112=0.00 100=100.00 101=100.00",
       0},
      {"opacity alone: superimpose", {{20, "Opacity", {{171, 40.0}}}}, 49, "171=40.00", 0},
      {"opacity with a scale", {{20, "Opacity", {{171, 40.0}}}, {16, "Scale", scale50}}, 47,
       "171=40.00 100=50.00 101=50.00", 0},
      {"a title and a scale: the scale's values have no place",
       {{1, "Text", {}}, {16, "Scale", scale50}},
       50,
       "5",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHarness model(cliptest::sequenceXml({}, {}), ModelHarness::kAvidOptions, true);
    // Declared after the harness, so the clip and what it owns are destroyed before the harness
    // is.
    PromotingClip clip;
    clip.log = FcpExportContext::instance().log;
    clip.setName("clip");
    for (const Effect& e : c.effects) {
      FcpEffect* effect = effectOf(e.kind, e.name, &clip, e.values);
      if (e.kind == 1) {
        // The title needs a parameter 5 again, since effectOf removed the one it was made with.
        // The bytes are not checked, only that the parameter arrives.
        uint8_t record[4] = {1, 2, 3, 4};
        effect->putBlob(record, sizeof record, 5);
      }
      clip.addEffect(effect);
    }
    clip.promoteEffects();
    ASSERT_EQ(clip.effects().count(), 1);
    FcpEffect* promoted = dynamic_cast<FcpEffect*>(clip.effects().getAt(0));
    ASSERT_NE(promoted, nullptr);
    EXPECT_EQ(promoted->getKind(), c.kind);
    EXPECT_EQ(promoted->parent(), &clip);
    EXPECT_EQ(valuesOf(promoted), c.values);
    for (TListIterator<FcpEffectParm> it(promoted->keyframes()->parameters()); FcpEffectParm* p = it.getCurrent();
         it.getNext()) {
      // Added switches and scales are checked as well as moved parameters. A stale parent would
      // still point at the list of the source effect.
      EXPECT_EQ(p->kind, c.kind) << p->getParameterId();
      EXPECT_EQ(p->parent(), promoted->keyframes()) << p->getParameterId();
    }
    EXPECT_EQ(model.eventCount(346), c.dropped) << model.events();
    if (c.dropped) {
      EXPECT_EQ(model.events().find("346 0 'Scale'\n"), 0u) << model.events();
      EXPECT_EQ(model.logCount("   discarded parameter 100 of 'Scale' in 'Title'\n"), 1) << model.log();
    }
  }
}

// Keyed values move with all their keys, each key rescaled.
TEST(Promotion, KeyedValuesAreRescaledKeyByKey) {
  ModelHarness model(cliptest::sequenceXml({}, {}), ModelHarness::kAvidOptions, true);
  PromotingClip clip;
  clip.log = FcpExportContext::instance().log;
  FcpEffect* position = new FcpEffect(18, "Position", &clip);
  position->addFloatKey(102, 0.0, 0.1f);
  position->addFloatKey(102, 10.0, -0.3f);
  FcpEffect* opacity = new FcpEffect(20, "Opacity", &clip);
  opacity->addFloatKey(171, 0.0, 0.0f);
  opacity->addFloatKey(171, 10.0, 100.0f);
  // Opacity is added first although it was created second, so 171 leads the expected text. Key
  // times stay as they are while values are rescaled: 0.1 becomes 99.90 and -0.3 becomes -299.70.
  // Opacity has no rescaling row and keeps 0 and 100.
  clip.addEffect(opacity);
  clip.addEffect(position);
  clip.promoteEffects();
  FcpEffect* promoted = dynamic_cast<FcpEffect*>(clip.effects().getAt(0));
  ASSERT_NE(promoted, nullptr);
  EXPECT_EQ(promoted->getKind(), 47);
  EXPECT_EQ(parameters(promoted),
            "id=171 [0/1 0.00, 10/1 100.00]; id=102 [0/1 99.90, 10/1 -299.70]; id=100 <double> 100.00; "
            "id=101 <double> 100.00");
}

// Adoption itself: what other held moves (unlinked, renumbered, re-parented,
// counted), what no row maps is deleted, and other is left with nothing, so
// that deleting both effects frees every parameter once.
TEST(Promotion, AdoptionMovesOwnership) {
  ModelHarness model(cliptest::sequenceXml({}, {}), ModelHarness::kAvidOptions, true);
  PromotingClip clip;
  clip.setName("clip");
  FcpEffect* promoted = new FcpEffect(48, "", &clip);
  FcpEffect* crop = effectOf(23, "Crop", &clip, {{159, 1.0}, {160, 2.0}, {163, 3.0}, {159, 4.0}});
  // Three moved: 160 and both 159s. The deleted 163 and the added switch 153 are not counted.
  EXPECT_EQ(promoted->adoptParameters(crop), 3);
  EXPECT_EQ(crop->keyframes()->parameters().count(), 0);
  // Kind 48 computes value * 19.98 - 999, so 1 gives -979.02, 2 gives -959.04 and 4 gives -919.08.
  // No scale is appended, because adoption is called here without the clip's pass.
  EXPECT_EQ(valuesOf(promoted), "153=on 159=-979.02 160=-959.04 159=-919.08");
  EXPECT_EQ(model.eventCount(346), 1);
  // Adopting again from an effect with nothing takes nothing.
  EXPECT_EQ(promoted->adoptParameters(crop), 0);
  EXPECT_EQ(promoted->adoptParameters(nullptr), 0);
  // Neither effect was added to the clip, so the test frees both. A parameter still listed in both
  // would be freed twice.
  delete crop;
  delete promoted;
}

TEST(Promotion, Tables) {
  EXPECT_EQ(kParameterMapCount, 24);
  struct Case {
    int32_t sourceKind, sourceId, destinationKind;
    // An enableId of 0 means a row that needs no switch, which differs from having no row.
    int32_t destinationId, enableId;  // -1: no row
    // A true flag does not promise a rescaling row: 17/112 into 48 is marked, yet 48/112 has none
    // below, and the rotation of -2.0 above arrives unchanged.
    bool rescale;
  } cases[] = {
      {20, 171, 49, 171, 0, false},  {20, 171, 47, 171, 0, false}, {20, 171, 48, 171, 150, false},
      {18, 102, 47, 102, 0, true},   {18, 103, 48, 103, 152, true}, {16, 101, 48, 101, 151, false},
      {23, 164, 48, 164, 154, true}, {23, 162, 48, 162, 153, true}, {17, 112, 48, 112, 155, true},
      {17, 112, 47, -1, -1, false},  {16, 100, 50, -1, -1, false},  {1, 5, 50, 5, 0, false},
      {8, 1, 50, 5, 0, false},       {23, 163, 47, -1, -1, false},  {20, 171, 50, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceKind << "/" << c.sourceId << " into " << c.destinationKind);
    const ParameterMapRow* row = findParameterMapRow(c.sourceKind, c.sourceId, c.destinationKind);
    if (c.destinationId < 0) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->destinationId, c.destinationId);
    EXPECT_EQ(row->enableId, c.enableId);
    EXPECT_EQ(row->rescale, c.rescale);
  }
  struct Rescale {
    int32_t kind, id;
    // The result is value * scale + offset. For 48/159, 0 to 100 becomes -999 to 999, while 48/161
    // runs the other way.
    double scale, offset;  // scale 0: none
  } rescales[] = {{48, 102, 999.0, 0},    {48, 103, -999.0, 0},  {48, 159, 19.98, -999.0}, {48, 160, 19.98, -999.0},
                  {48, 161, -19.98, 999}, {48, 162, -19.98, 999}, {48, 164, 2.55, 0},       {47, 102, 999.0, 0},
                  {47, 103, 999.0, 0},    {47, 159, 9.99, 0},     {47, 161, 9.99, 0},       {47, 160, -9.99, 0},
                  {47, 162, -9.99, 0},    {47, 164, 0.3, 0},      {48, 112, 0, 0},          {49, 171, 0, 0},
                  {50, 5, 0, 0}};
  for (const Rescale& r : rescales) {
    const PromotedRescaleRow* row = findPromotedRescaleRow(r.kind, r.id);
    if (r.scale == 0) {
      EXPECT_EQ(row, nullptr) << r.kind << "/" << r.id;
      continue;
    }
    ASSERT_NE(row, nullptr) << r.kind << "/" << r.id;
    EXPECT_EQ(row->scale, r.scale) << r.kind << "/" << r.id;
    EXPECT_EQ(row->offset, r.offset) << r.kind << "/" << r.id;
  }
}

// Of two effects of one component the second has no place: dropped with
// warning 311, its event and its log line.
TEST(Promotion, SecondEffectOfAComponentIsDropped) {
  ModelHarness model(cliptest::sequenceXml({}, {}), ModelHarness::kAvidOptions, true);
  PromotingClip clip;
  clip.log = FcpExportContext::instance().log;
  clip.addEffect(effectOf(16, "Scale", &clip, {{100, 50.0}, {101, 50.0}}));
  clip.addEffect(effectOf(16, "Scale again", &clip, {{100, 25.0}, {101, 25.0}}));
  // Volume takes no part in the promotion and must survive it, behind the promoted effect, which
  // makes the count 2.
  clip.addEffect(effectOf(29, "Volume", &clip, {{1, 0.5}}));
  clip.promoteEffects();
  ASSERT_EQ(clip.effects().count(), 2);
  FcpEffect* promoted = dynamic_cast<FcpEffect*>(clip.effects().getAt(0));
  EXPECT_EQ(valuesOf(promoted), "100=50.00 101=50.00");
  EXPECT_EQ(clip.effects().getAt(1)->getKind(), 29);
  EXPECT_EQ(model.logCount("   dropped effect '"), 1) << model.log();
  EXPECT_EQ(model.eventCount(311), 1) << model.events();
  // The event carries only 'Scale ' of the name "Scale again". The trailing space tells it from
  // the first effect, which is kept.
  EXPECT_NE(model.events().find("311 0 'Scale '\n"), std::string::npos) << model.events();
}

}  // namespace
