// The motion settings and the flop filter as each target takes them: the
// ids, values and units of the parameters, the status and the at-default
// mark, in AAF effect modes 0 to 3 and in OMF; values that are not numbers;
// and the settings of real clips kept or reported as their clips do.

#include <gtest/gtest.h>

#include <string>

#include "effects/FcpEffect.h"
#include "effects/FcpKeyframe.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpXmlAccess.h"
#include "tests/effects/handler_test_support.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestLog.h"

using effecttest::XmlText;
using handlertest::run;
using handlertest::runKind;
using handlertest::Target;
using handlertest::TargetScope;

namespace {

std::string scalar(const std::string& id, const std::string& value) {
  return "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name><value>" + value +
         "</value></parameter>";
}

std::string point(const std::string& id, const std::string& x, const std::string& y) {
  return scalar(id, "<horiz>" + x + "</horiz><vert>" + y + "</vert>");
}

std::string keyed(const std::string& id, const std::string& keys) {
  return "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name>" + keys + "</parameter>";
}

std::string key(int when, const std::string& value) {
  return "<keyframe><when>" + std::to_string(when) + "</when><value>" + value + "</value></keyframe>";
}

// A filter's effect element (the node crop, distort, flop, drop shadow and
// motion blur read), inside its filter.
std::string filterEffect(const std::string& id, const std::string& parameters, const char* enabled = "TRUE") {
  return "<filter><enabled>" + std::string(enabled) + "</enabled><effect><name>" + id + "</name><effectid>" + id +
         "</effectid>" + parameters + "</effect></filter>";
}

struct Case {
  const char* what;
  int32_t kind;
  std::string xml;
  bool filter;  // the node is the filter's effect element, else the root
  // By target: AAF effect mode 0, modes 1 and 2 (alike), mode 3, OMF.
  const char* mode0;
  const char* protocol;
  const char* avid;
  const char* omf;
};

TarnNode* nodeOf(const XmlText& xml, bool filter) {
  TarnNode* node = xml.root();
  if (!filter) return node;
  TarnNode* effect = nullptr;
  GetXmlValue(node, &effect, XmlTypeNode, "effect");
  return effect;
}

void runTable(const Case* cases, size_t count) {
  TestLog log;
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    XmlText xml(c.xml);
    handlertest::expectByTarget(c.kind, nodeOf(xml, c.filter), {c.mode0, c.protocol, c.avid, c.omf}, c.what);
  }
}

TEST(MotionHandlers, ScaleRotationPositionAnchorAndOpacity) {
  const Case cases[] = {
      // An identity scale is never written nor reported.
      {"scale 100", 16, scalar("scale", "100"), false, "3 default | ", "3 default | ", "3 default | ",
       "3 default | "},
      {"scale 50", 16, scalar("scale", "50"), false, "3 | ", "0 | id=1 <double> 0.50; id=2 <double> 0.50",
       "0 | id=100 <double> 50.00; id=101 <double> 50.00", "0 | id=1 <double> 50.00"},
      // Keys are copied key by key into the second axis.
      {"scale keyed", 16, keyed("scale", key(0, "50") + key(10, "100") + key(20, "75")), false, "3 | ",
       "0 | id=1 [0/1 0.50, 10/1 1.00, 20/1 0.75]; id=2 [0/1 0.50, 10/1 1.00, 20/1 0.75]",
       "0 | id=100 [0/1 50.00, 10/1 100.00, 20/1 75.00]; id=101 [0/1 50.00, 10/1 100.00, 20/1 75.00]",
       "0 | id=1 [0/1 50.00, 10/1 100.00, 20/1 75.00]"},
      {"rotation 90", 17, scalar("rotation", "90"), false, "3 | ", "0 | id=1 <double> 0.25",
       "0 | id=112 <double> 90.00", "0 | id=1 <double> 90.00"},
      {"rotation 0", 17, scalar("rotation", "0"), false, "3 default | ", "3 default | ", "3 default | ",
       "3 default | "},
      {"centre", 18, point("center", "0.25", "-0.1"), false, "3 | ",
       "0 | id=1 <double> 0.50; id=2 <double> -0.20", "0 | id=102 <double> 0.25; id=103 <double> -0.10",
       "0 | id=1 <point> [xy:0.25,-0.10]"},
      {"centre at the middle", 18, point("center", "0", "0"), false, "3 default | ", "3 default | ",
       "3 default | ", "3 default | "},
      // The anchor point is read alike everywhere (and never written: its
      // row has no target).
      {"anchor", 19, point("centerOffset", "0.1", "0.2"), false, "0 | id=1 <point> [xy:0.10,0.20]",
       "0 | id=1 <point> [xy:0.10,0.20]", "0 | id=1 <point> [xy:0.10,0.20]", "0 | id=1 <point> [xy:0.10,0.20]"},
      {"opacity 40", 20, scalar("opacity", "40"), false, "3 | ", "0 | id=1 <double> 0.40",
       "0 | id=171 <double> 40.00", "0 | id=1 <double> 40.00"},
      {"opacity 100", 20, scalar("opacity", "100"), false, "3 default | ", "3 default | ", "3 default | ",
       "3 default | "},
  };
  runTable(cases, sizeof cases / sizeof cases[0]);
}

TEST(MotionHandlers, DropShadowMotionBlurCropDistortAndFlop) {
  const std::string corners = point("ulcorner", "-0.5", "-0.5") + point("urcorner", "0.5", "-0.5") +
                              point("llcorner", "-0.5", "0.5") + point("lrcorner", "0.5", "0.5");
  const std::string pulled = point("ulcorner", "-0.25", "-0.5") + point("urcorner", "0.5", "-0.5") +
                             point("llcorner", "-0.5", "0.5") + point("lrcorner", "0.5", "0.5");
  const Case cases[] = {
      // On: translated only to be reported; off: inactive and silent.
      {"drop shadow on", 21, filterEffect("dropshadow", ""), true, "0 | id=1 <string> 'Dropshadow'",
       "0 | id=1 <string> 'Dropshadow'", "0 | id=1 <string> 'Dropshadow'", "0 | id=1 <string> 'Dropshadow'"},
      {"drop shadow off", 21, filterEffect("dropshadow", "", "FALSE"), true, "2 default | ", "2 default | ",
       "2 default | ", "2 default | "},
      {"motion blur on", 22, filterEffect("motionblur", ""), true, "0 | id=1 <string> 'Motionblur'",
       "0 | id=1 <string> 'Motionblur'", "0 | id=1 <string> 'Motionblur'", "0 | id=1 <string> 'Motionblur'"},
      // Percent of the edges as -1 to 1; the zero edges are not written.
      {"crop left 10 right 20", 23,
       filterEffect("crop", scalar("left", "10") + scalar("right", "20") + scalar("top", "0") +
                                scalar("bottom", "0")),
       true, "3 | ", "0 | id=1 <double> -0.80; id=2 <double> 0.60",
       "0 | id=159 <double> 10.00; id=160 <double> 20.00", "0 | id=1 <double> 10.00; id=2 <double> 20.00"},
      {"crop with a feather", 23, filterEffect("crop", scalar("top", "55") + scalar("edgefeather", "3")), true,
       "3 | ", "0 | id=3 <double> 0.10", "0 | id=161 <double> 55.00; id=164 <double> 3.00",
       "0 | id=3 <double> 55.00; id=5 <double> 3.00"},
      {"crop at zero", 23, filterEffect("crop", scalar("left", "0") + scalar("bottom", "0")), true, "3 default | ",
       "3 default | ", "3 default | ", "3 default | "},
      // The corners at their defaults are inactive; a moved one writes all
      // four (x and y twice the host's units in AAF; points in OMF).
      {"distort at its defaults", 24, filterEffect("deformation", corners), true, "2 default | ", "2 default | ",
       "2 default | ", "2 default | "},
      {"distort", 24, filterEffect("deformation", pulled), true, "0 | id=1 <double> -0.50; id=2 <double> -1.00",
       "0 | id=1 <double> -0.50; id=2 <double> -1.00", "0 | id=1 <double> -0.50; id=2 <double> -1.00",
       "0 | id=1 <point> [xy:-0.25,-0.50]"},
      {"flop", 25, filterEffect("Flop", scalar("flop", "1")), true, "0 | ", "0 | ", "0 | ", "0 | "},
      {"flop 4", 25, filterEffect("Flop", scalar("flop", "4")), true, "3 | ", "3 | ", "3 | ", "3 | "},
      {"flop without a value", 25, filterEffect("Flop", ""), true, "3 | ", "3 | ", "3 | ", "3 | "},
  };
  runTable(cases, sizeof cases / sizeof cases[0]);
}

// The flop's value chooses the target effect; its short id and display
// name stay the row's.
TEST(MotionHandlers, FlopValuesChooseTheTarget) {
  TestLog log;
  TargetScope scope(handlertest::kMode2);
  struct Case {
    const char* value;
    const char* effectId;
  } cases[] = {{"1", "omfi:effect:FCPFlop"},
               {"2", "omfi:effect:FCPFlip"},
               {"3.7", "omfi:effect:FCPFlipFlop"},
               {"4", "omfi:effect:FCPFlop"},
               {"nan", "omfi:effect:FCPFlop"}};
  for (const Case& c : cases) {
    XmlText xml(filterEffect("Flop", scalar("flop", c.value)));
    TarnNode* node = nodeOf(xml, true);
    FcpEffect effect(node, 25, nullptr, nullptr);
    EXPECT_STREQ(effect.getEffectId(), c.effectId) << c.value;
    EXPECT_STREQ(effect.shortEffectId(), "FCPFlop") << c.value;
    EXPECT_STREQ(effect.displayName(), "FCP Horiz/Vert Flop") << c.value;
    EXPECT_STREQ(effect.name(), "Flop") << c.value;
  }
}

// A value that is not a number drops the effect: not translated and not at
// default (its clip reports it), nothing left to write, and the log says so.
TEST(MotionHandlers, ValuesThatAreNotNumbersDropTheEffect) {
  TestLog log;
  struct Case {
    int32_t kind;
    std::string xml;
    bool filter;
  } cases[] = {
      {16, scalar("scale", "nan"), false},
      {16, keyed("scale", key(0, "50") + key(10, "nan")), false},
      {17, scalar("rotation", "nan"), false},
      {18, point("center", "nan", "0"), false},
      {20, scalar("opacity", "NaN"), false},
      {23, filterEffect("crop", scalar("left", "nan")), true},
      {24, filterEffect("deformation", point("lrcorner", "nan", "0.5")), true},
  };
  for (const Target* target : {&handlertest::kMode2, &handlertest::kMode3, &handlertest::kOmf}) {
    TargetScope scope(*target);
    for (const Case& c : cases) {
      XmlText xml(c.xml);
      EXPECT_EQ(runKind(c.kind, nodeOf(xml, c.filter)), "3 | ") << c.kind << " " << c.xml << " " << target->name;
    }
  }
  EXPECT_EQ(log.count("a value is not a number; effect dropped"), 21);
}

// An effect mode outside 0 to 3 (none the options hold) translates the
// rescaled settings with nothing written; the crop answers the lookup of
// its bottom edge.
TEST(MotionHandlers, AnEffectModeOutsideTheKnownOnes) {
  TestLog log;
  const Target other = {"AAF mode 7", handlertest::kMode2.options, 7};
  TargetScope scope(other);
  XmlText scale(scalar("scale", "50"));
  EXPECT_EQ(runKind(16, scale.root()), "0 | ");
  XmlText crop(filterEffect("crop", scalar("left", "10")));
  EXPECT_EQ(runKind(23, nodeOf(crop, true)), "3 | ") << "no bottom edge";
  XmlText cropped(filterEffect("crop", scalar("left", "10") + scalar("bottom", "0")));
  EXPECT_EQ(runKind(23, nodeOf(cropped, true)), "0 | ");
}

}  // namespace

// --- the settings of clips ------------------------------------------------------

namespace {

using namespace cliptest;

std::string basicMotion(const std::string& scale, const std::string& rotation = "0") {
  return "<filter><effect><name>Basic Motion</name><effectid>basic</effectid><effectcategory>motion"
         "</effectcategory>" +
         scalar("scale", scale) + scalar("rotation", rotation) + point("center", "0", "0") +
         point("centerOffset", "0", "0") + "</effect></filter>";
}

std::vector<int32_t> kindsOf(FcpBaseFileClip* clip) {
  std::vector<int32_t> kinds;
  for (TListIterator<FcpBaseEffect> it(clip->effects()); FcpBaseEffect* e = it.getCurrent(); it.getNext()) {
    kinds.push_back(e->getKind());
  }
  return kinds;
}

// A clip keeps the settings its target writes; in an AAF export without
// effects a setting that holds something is reported as dropped, one at
// its defaults is not; a drop shadow that is off is never reported, one
// that is on is reported once; a distort is written in the edit-protocol
// modes only; a flop filter a target drops is reported once.
TEST(MotionOfClips, KeptOrReportedByTarget) {
  struct Run {
    const Target* target;
    std::vector<int32_t> kinds;
    int dropped;  // events 311
  } runs[] = {
      {&handlertest::kMode0, {}, 5},               // scale, crop, distort, the shadow that is on, the flop
      {&handlertest::kMode2, {16, 23, 24, 25}, 1},  // the shadow
      {&handlertest::kMode3, {47, 25}, 2},          // one promoted effect; the distort and the shadow
      {&handlertest::kOmf, {}, 5},                  // no motion in OMF: all five dropped, each once
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.target->name);
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.extra = basicMotion("50") + filterEffect("crop", scalar("left", "10") + scalar("bottom", "0")) +
                 filterEffect("dropshadow", "") + filterEffect("motionblur", "", "FALSE") +
                 filterEffect("deformation", point("ulcorner", "-0.4", "-0.5") + point("urcorner", "0.5", "-0.5") +
                                                 point("llcorner", "-0.5", "0.5") + point("lrcorner", "0.5", "0.5")) +
                 "<filter><effect><name>Flop</name><effectid>Flop</effectid><effectcategory>Perspective"
                 "</effectcategory>" + scalar("flop", "1") + "</effect></filter>";
    TestLog log;
    overrideEffectModeForTesting(r.target->mode);
    ModelHarness model(sequenceXml({clipXml(spec)}, {}), r.target->options, true);
    overrideEffectModeForTesting(kNoEffectModeOverride);
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(kindsOf(clip), r.kinds);
    EXPECT_EQ(model.eventCount(311), r.dropped) << model.events();
    EXPECT_EQ(model.events().find("'Motionblur "), std::string::npos) << model.events();
    EXPECT_EQ(model.events().find("'Rotation "), std::string::npos) << "rotation 0 is at its default";
  }
}

}  // namespace
