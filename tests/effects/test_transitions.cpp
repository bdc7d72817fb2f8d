// Transitions as they are written: the translation of dissolves, SMPTE wipes
// and audio cross fades into their effects and parameters, the SMPTE wipe
// table, the operation group each transition writes in every effect mode and
// format, and what a failing writer leaves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectHandlers.h"
#include "effects/FcpEffectVval.h"
#include "effects/FcpKeyframe.h"
#include "effects/SmpteWipeTable.h"
#include "model/ExportOptionWord.h"
#include "model/FcpEffectClip.h"
#include "tests/effects/effect_test_support.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"

using namespace cliptest;
using effecttest::parameters;

namespace {

// Effect mode 0 of the AAF options: no effects but the transitions and
// speed changes.
const uint32_t kNoEffects = OptAaf | OptVideo | OptAudio | OptAafEffects;

// The id serves as the parameter's name too, and nothing is escaped, so id and value must be plain
// text without XML markup characters.
std::string parameterXml(const std::string& id, const std::string& value) {
  return "<parameter><parameterid>" + id + "</parameterid><name>" + id + "</name><value>" + value +
         "</value></parameter>";
}

// An "effect" element of a transition.
std::string effectXml(const std::string& name, const std::string& category, const std::string& more = "",
                      const char* mediaType = "video") {
  // The name doubles as the effectid. Whatever a test passes as "more" lands as direct children of
  // the effect element, after the media type, which is where wipecode, startratio, endratio and
  // reverse go.
  std::string s = "<effect><name>" + name + "</name><effectid>" + name + "</effectid>";
  // An empty category leaves the element out altogether, as the audio cross fade cases do; it does
  // not write an empty one.
  if (!category.empty()) s += "<effectcategory>" + category + "</effectcategory>";
  return s + "<effecttype>transition</effecttype><mediatype>" + mediaType + "</mediatype>" + more + "</effect>";
}

// The wipe code is placed before the extra elements, so "more" can carry parameters and flags in
// one string.
std::string wipeXml(const std::string& name, int code, const std::string& more = "") {
  return effectXml(name, "Wipe", "<wipecode>" + std::to_string(code) + "</wipecode>" + more);
}

// A 20-frame transition between two clips of one track.
std::string trackXml(const std::string& effect, const char* alignment = "center", int start = 90, int end = 110) {
  // Clip A ends and clip B starts at -1, the xmeml mark for an edge that a transition covers, so
  // their places come from the transition item. With the default span of 90 to 110, A plays on to
  // source frame 110, and B's 510 source frames fill 90 to 600. The clips stay the same when a
  // test passes another span.
  ClipSpec a;
  a.name = "A";
  a.start = 0;
  a.end = -1;
  a.out = 110;
  a.file = fileXml(FileSpec());
  ClipSpec b;
  b.name = "B";
  b.start = -1;
  b.end = 600;
  b.in = 0;
  b.out = 510;
  // An element with nothing but an id refers to a file described in full elsewhere in the
  // document.
  b.file = "<file id='f1'/>";
  std::ostringstream t;
  t << "<transitionitem>" << rate() << "<start>" << start << "</start><end>" << end << "</end><alignment>"
    << alignment << "</alignment>" << effect << "</transitionitem>";
  return clipXml(a) + t.str() + clipXml(b);
}

// The transition is item 1 of the first track because trackXml puts it between A (item 0) and B
// (item 2). Type 1 looks among the video tracks and 2 among the audio tracks. The result is null
// when the item is not an effect clip, so callers that assert on it get a clear failure.
FcpEffectClip* transitionOf(ModelHarness& model, int type = 1) {
  return dynamic_cast<FcpEffectClip*>(clipAt(model.sequence(), type, 0, 1));
}

// Matches the needle anywhere in a line and returns whole lines without their newline, so a caller
// can go on to test a line's prefix.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The calls of phase 11 that write the transitions: from each operation
// definition's lookup to the transition's release.
std::string transitionCalls(const std::string& calls) {
  std::string out;
  std::istringstream in(calls);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // The flag goes up before the line is copied and comes down after it, so both the opening
    // lookup and the closing release are part of the result. Further lookups inside a transition
    // change nothing. Searching backwards from position 0 is a test for a prefix.
    if (line.rfind("LookupOperationDef", 0) == 0) inside = true;
    if (inside) out += line + "\n";
    if (line.rfind("ReleaseObject trans#", 0) == 0) inside = false;
  }
  return out;
}

// --- translation ---------------------------------------------------------------

TEST(TransitionTranslation, KindsNamesAndParameters) {
  // The parameters column is the text that effecttest::parameters gives, in stored order: for an
  // AAF wipe the reverse flag (id 2), the wipe number (id 1), then the ramp (id -3). A ramp lists
  // its points as time and value, so "0/1 0.20, 1/1 0.90" rises from 0.20 at the start to 0.90 at
  // the end.
  struct Case {
    const char* what;
    std::string effect;
    int kind;
    const char* name;
    const char* parameters;
    int warnings;  // events 309
  } cases[] = {
      {"a cross dissolve", effectXml("Cross Dissolve", "Dissolve", "<wipecode>0</wipecode>"), 31, "VideoDissolve",
       "id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"a dissolve of its own ratios", effectXml("Cross Dissolve", "Dissolve",
                                                 "<startratio>0.2</startratio><endratio>0.9</endratio>"),
       31, "VideoDissolve", "id=-3 [0/1 0.20, 1/1 0.90]", 0},
      {"a reversed dissolve swaps its ratios",
       effectXml("Cross Dissolve", "Dissolve",
                 "<startratio>0.2</startratio><endratio>0.9</endratio><reverse>TRUE</reverse>"),
       31, "VideoDissolve", "id=-3 [0/1 0.90, 1/1 0.20]", 0},
      {"\"Cross Dissolve\" in any category", effectXml("Cross Dissolve", "Stylized"), 31, "VideoDissolve",
       "id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"a dissolve with a wipe code is a wipe",
       effectXml("Edge Wipe", "Dissolve", "<wipecode>2</wipecode>" + parameterXml("directionofwipe", "90")), 40,
       "SMPTEVideoWipe", "id=2 <bool> FALSE; id=1 <int> 1; id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"an unknown transition with a wipe code", effectXml("Dip", "Stylized", "<wipecode>0</wipecode>"), 31,
       "VideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"an unknown transition is forced to a dissolve", effectXml("Dip", "Stylized"), 32, "VideoDissolve",
       "id=-3 [0/1 0.00, 1/1 1.00]", 1},
      {"an edge wipe whose direction snaps", wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "47")), 40,
       "SMPTEVideoWipe", "id=2 <bool> TRUE; id=1 <int> 42; id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"a reversed wipe keeps its ratios",
       wipeXml("Edge Wipe", 2,
               parameterXml("directionofwipe", "0") +
                   "<reverse>TRUE</reverse><startratio>0.2</startratio><endratio>0.9</endratio>"),
       40, "SMPTEVideoWipe", "id=2 <bool> FALSE; id=1 <int> 2; id=-3 [0/1 0.20, 1/1 0.90]", 0},
      {"an edge wipe of 30 degrees is no SMPTE wipe", wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "30")),
       31, "SimpleVideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]", 1},
      {"a wipe no row names", wipeXml("Band Wipe", 5), 31, "SimpleVideoDissolve", "id=-3 [0/1 0.00, 1/1 1.00]", 1},
      {"a cross fade", effectXml("Cross Fade (+3dB)", "", "", "audio"), 39, "Cross Fade (+3dB)",
       "id=-3 [0/1 0.00, 1/1 1.00]", 0},
      {"an audio transition no row names", effectXml("KGAudioTransCrossFade3dB", "", "", "audio"), 39,
       "KGAudioTransCrossFade3dB", "id=-3 [0/1 0.00, 1/1 1.00]", 0},
  };
  for (const Case& c : cases) {
    // The media type is read back from the effect's own XML, so a case needs no extra column to
    // choose between a video and an audio track.
    bool audio = c.effect.find("<mediatype>audio") != std::string::npos;
    std::string track = trackXml(c.effect);
    // The last argument says that the first is XML text; without it, as in the fixture test below,
    // the harness is given a path.
    ModelHarness model(audio ? sequenceXml({}, {track}) : sequenceXml({track}, {}), ModelHarness::kAafOptions,
                       true);
    FcpEffectClip* transition = transitionOf(model, audio ? 2 : 1);
    ASSERT_NE(transition, nullptr) << c.what;
    ASSERT_NE(transition->effect(), nullptr) << c.what;
    EXPECT_EQ(transition->effect()->getKind(), c.kind) << c.what;
    EXPECT_STREQ(transition->effect()->name(), c.name) << c.what;
    EXPECT_EQ(parameters(dynamic_cast<FcpEffect*>(transition->effect())), c.parameters) << c.what;
    EXPECT_EQ(model.eventCount(309), c.warnings) << c.what;
    // The warning bit 0x800 lives in the shared export context, not in the model. Cases without a
    // warning follow cases with one, so this holds only if each harness starts with a clear
    // record.
    EXPECT_EQ((FcpExportContext::instance().record.warnings & 0x800) != 0, c.warnings > 0) << c.what;
  }
}

TEST(TransitionTranslation, SmpteWipesFromTheirSelectors) {
  // Selectors are normalised before the table is searched. An angle of -100 snaps to -90, which
  // has wipe number 1 with the reverse flag set. An inset of 8.7 finds the row of 8, number 26.
  // Aspects 0.5, 1 and 1.5 fall into the three classes numbered 120, 119 and 121. Name and code
  // must agree: "Edge Wipe" with code 1 finds no row, though code 2 would.
  struct Case {
    const char* name;
    int code;
    std::string more;
    int number;    // -1: no row, the wipe becomes a dissolve
    bool reverse;  // the reverse flag written
  } cases[] = {
      {"Gradient Wipe", 0, "", 1, false},
      {"Random Edge Wipe", 1, parameterXml("directionofwipe", "-315"), 42, true},
      {"Edge Wipe", 2, parameterXml("angleofwipe", "-100"), 1, true},
      {"Edge Wipe", 2, parameterXml("directionofwipe", "135") + "<reverse>TRUE</reverse>", 41, true},
      {"Inset Wipe", 4, parameterXml("inset", "2") + "<reverse>TRUE</reverse>", 23, true},
      {"Inset Wipe", 4, parameterXml("inset", "8.7"), 26, false},
      {"Center Wipe", 4, parameterXml("theta", "135"), 46, false},
      {"Center Wipe", 4, parameterXml("theta", "80"), 22, false},
      {"Cross Iris", 12, "", 7, false},
      {"Cross Iris", 12, parameterXml("aspect", "1"), -1, false},
      {"Point Iris", 12, "", 47, false},
      {"Clock Wipe", 13, parameterXml("wipedirection", "1"), 201, false},
      {"Clock Wipe", 13, parameterXml("wipedirection", "2"), 201, true},
      {"Clock Wipe", 13, parameterXml("wipedirection", "2") + "<reverse>TRUE</reverse>", 201, false},
      {"Rectangle Iris", 17, "", 101, false},
      {"Diamond Iris", 18, "", 102, false},
      {"Star Iris", 18, parameterXml("starpoints", "3"), 103, false},
      {"Star Iris", 18, parameterXml("starpoints", "6"), 129, false},
      {"Star Iris", 18, parameterXml("starpoints", "9"), -1, false},
      {"Oval Iris", 19, parameterXml("aspect", "0.5"), 120, false},
      {"Oval Iris", 19, parameterXml("aspect", "1") + "<reverse>TRUE</reverse>", 119, true},
      {"Oval Iris", 19, parameterXml("aspect", "1.5"), 121, false},
      {"Oval Iris", 19, "", -1, false},
      {"V Wipe", 115, parameterXml("wipe", "3"), 63, false},
      {"V Wipe", 115, parameterXml("wipe", "5"), -1, false},
      {"Jaws Wipe", 120, parameterXml("directionofwipe", "-90"), 74, false},
      {"Jaws Wipe", 120, parameterXml("directionofwipe", "45"), -1, false},
      {"Edge Wipe", 1, parameterXml("directionofwipe", "0"), -1, false},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.name) + " " + std::to_string(c.code) + " " + c.more;
    ModelHarness model(sequenceXml({trackXml(wipeXml(c.name, c.code, c.more))}, {}), ModelHarness::kAafOptions, true);
    FcpEffect* effect = dynamic_cast<FcpEffect*>(transitionOf(model)->effect());
    double number = 0, reverse = 0;
    // Without a row the effect is a plain dissolve of kind 31. It has no wipe number to read, so
    // the parameter checks further down must be skipped.
    if (c.number < 0) {
      EXPECT_EQ(effect->getKind(), 31) << what;
      EXPECT_EQ(effect->keyframes()->find(1), nullptr) << what;
      EXPECT_EQ(model.eventCount(309), 1) << what;
      continue;
    }
    EXPECT_EQ(effect->getKind(), 40) << what;
    FcpEffectCval* numberParm = dynamic_cast<FcpEffectCval*>(effect->keyframes()->find(1));
    FcpEffectCval* reverseParm = dynamic_cast<FcpEffectCval*>(effect->keyframes()->find(2));
    ASSERT_NE(numberParm, nullptr) << what;
    ASSERT_NE(reverseParm, nullptr) << what;
    EXPECT_TRUE(effect->getValue(1, &number));
    EXPECT_EQ(number, c.number) << what;
    // Type 7 is the Boolean tag. The flag is checked as stored, because the same number could also
    // be held as another type, as SetAndKeyRules shows.
    EXPECT_EQ(reverseParm->valueType, 7) << what;
    reverse = reverseParm->value[0];
    EXPECT_EQ(reverse != 0, c.reverse) << what;
    EXPECT_EQ(model.eventCount(309), 0) << what;
  }
}

TEST(TransitionTranslation, AnUnmatchedWipeIsLoggedAsRead) {
  ModelHarness model(sequenceXml({trackXml(wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "30")))}, {}),
                     ModelHarness::kAafOptions, true);
  // The 30 is the direction given and -9999 stands for a selector that was not given. The 90 in
  // brackets is the start of the transition, the default of trackXml.
  EXPECT_EQ(model.logCount("   smpte 2 (0, 30, -9999) to dissolve [90]\n"), 1) << model.log();
  EXPECT_EQ(model.events(), "309 0 'Edge Wipe'\n");
}

TEST(TransitionTranslation, OmfWritesReverseOnlyWhenSet) {
  for (bool reverse : {false, true}) {
    std::string more = parameterXml("directionofwipe", "90") + (reverse ? "<reverse>TRUE</reverse>" : "");
    ModelHarness model(sequenceXml({trackXml(wipeXml("Edge Wipe", 2, more))}, {}), ModelHarness::kOmfOptions, true);
    FcpEffect* effect = dynamic_cast<FcpEffect*>(transitionOf(model)->effect());
    // Direction 90 writes reverse 0 (reverse 1 for a reversed wipe).
    EXPECT_EQ(effect->keyframes()->find(2) != nullptr, reverse) << parameters(effect);
    ASSERT_NE(effect->keyframes()->find(1), nullptr);
  }
}

TEST(TransitionTranslation, AnglesSnapToMultiplesOf45) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An angle moves to a multiple of 45 when it lies at most 10 degrees away: 55 becomes 45 and 80
  // becomes 90, while 11, 30 and 79 stay as they are. The result is not wrapped, so 359 becomes
  // 360, and the table needs rows for 360 and -360 as well as for 0.
  struct Case {
    float in, out;
  } cases[] = {{30, 30},   {36, 45},   {-100, -90}, {47, 45}, {55, 45},  {0, 0},
               {10, 0},    {11, 11},   {35, 45},    {359, 360}, {-315, -315}, {79, 79}, {80, 90}};
  for (const Case& c : cases) EXPECT_EQ(snapAngleTo45(c.in), c.out) << c.in;
  // NaN is unequal to itself, so it cannot stand in the table of cases and needs isnan.
  EXPECT_TRUE(std::isnan(snapAngleTo45(nan)));
}

TEST(TransitionTranslation, TheWipeTable) {
  // The exact count guards against added or lost rows, which the sample rows below would not
  // notice.
  ASSERT_EQ(smpteWipeRowCount(), 178);
  // code, name, reverse, inset, direction, theta, aspect, star points, wipe,
  // output reverse, number of some rows.
  struct Row {
    int code;
    const char* name;
    int reverse, inset, direction, theta, aspect, starPoints, wipe, outputReverse, number;
  } rows[] = {
      {0, "Gradient Wipe", 0, 0, -9999, -9999, -9999, 0, 0, 0, 1},
      {1, "Random Edge Wipe", 0, 0, -315, -9999, -9999, 0, 0, 1, 42},
      {4, "Inset Wipe", 1, 2, -9999, -9999, -9999, 0, 0, 1, 23},
      {4, "Center Wipe", 0, 0, -9999, 135, -9999, 0, 0, 0, 46},
      {13, "Clock Wipe", 1, 0, 180, -9999, -9999, 0, 0, 0, 201},
      {18, "Star Iris", 0, 0, -9999, -9999, -9999, 6, 0, 0, 129},
      {19, "Oval Iris", 1, 0, -9999, -9999, 1, 0, 0, 1, 119},
      {115, "V Wipe", 0, 0, -9999, -9999, -9999, 0, 3, 0, 63},
  };
  for (const Row& r : rows) {
    bool found = false;
    for (int i = 0; i < smpteWipeRowCount() && !found; ++i) {
      const SmpteWipeRow* row = smpteWipeRow(i);
      // The name is compared by its characters, and all eleven columns have to agree, so a row
      // with the right number under the wrong selector does not count as found.
      found = row->wipeCode == r.code && std::string(row->hostWipeName) == r.name && row->reverse == r.reverse &&
              row->inset == r.inset && row->direction == r.direction && row->theta == r.theta &&
              row->aspect == r.aspect && row->starPoints == r.starPoints && row->wipe == r.wipe &&
              row->outputReverse == r.outputReverse && row->smpteWipeNumber == r.number;
    }
    EXPECT_TRUE(found) << r.name << " " << r.number;
  }
  // Thirteen groups of rows, each with its rows of reverse 0 before those
  // of reverse 1 (the Diamond and Star Iris rows form one group).
  int groups = 0;
  for (int i = 0; i < smpteWipeRowCount(); ++i) {
    const SmpteWipeRow* row = smpteWipeRow(i);
    const SmpteWipeRow* before = i ? smpteWipeRow(i - 1) : nullptr;
    // A group starts where the wipe code changes or where reverse drops from 1 back to 0. The
    // second rule separates Inset from Center Wipe, which share code 4, and Cross from Point Iris,
    // which share code 12. Names are not compared, so the Diamond and Star Iris rows of code 18
    // count once.
    if (!before || before->wipeCode != row->wipeCode || (before->reverse == 1 && row->reverse == 0)) ++groups;
  }
  EXPECT_EQ(groups, 13);
}

// The table row by row as its groups describe it: per group a wipe code and
// name, the selector values, the SMPTE number by selector and the reverse
// flag written; the rows of reverse 0 in ascending order of the selector,
// then the same for reverse 1.
TEST(TransitionTranslation, TheWipeTableFollowsItsGroupRules) {
  const int kNone = -9999;
  std::vector<SmpteWipeRow> rows;
  // Appends one row, with the arguments in the column order of SmpteWipeRow. The order of the
  // calls matters, because the comparison at the end goes by index.
  auto add = [&](int code, const char* name, int reverse, int inset, int direction, int theta, int aspect,
                 int starPoints, int wipe, int outputReverse, int number) {
    SmpteWipeRow row = {code, name, static_cast<uint8_t>(reverse), inset, direction, theta, aspect, starPoints, wipe,
                        static_cast<uint8_t>(outputReverse), number};
    rows.push_back(row);
  };
  // In C++ the remainder takes the sign of the dividend, so the modulus is added before a second
  // remainder. For -90 and 180 this gives -90, then 90, then 90; a plain remainder would miss the
  // cases below.
  auto residue = [](int angle, int modulus) { return ((angle % modulus) + modulus) % modulus; };
  // Opposite directions share a number, since the reverse flag tells them apart. Directions 0 and
  // 180 both give 2, while -315 has the residue 45 and gives 42. The default case is 135 degrees,
  // as the directions used are multiples of 45.
  auto edgeNumber = [&](int direction) {
    switch (residue(direction, 180)) {
      case 0: return 2;
      case 45: return 42;
      case 90: return 1;
      default: return 41;
    }
  };
  // Directions 0, 45, 270 and 315 are written with the flag set, the other four without, and a
  // reversed wipe inverts that. Direction 135 gives 0, or 1 when reversed, which is the value the
  // Edge Wipe case with 135 and reverse expects.
  auto edgeReverse = [&](int direction, int reverse) {
    int r = residue(direction, 360);
    int forward = (r == 0 || r == 45 || r == 270 || r == 315) ? 1 : 0;
    return reverse ? 1 - forward : forward;
  };
  for (int rev = 0; rev <= 1; ++rev) add(0, "Gradient Wipe", rev, 0, kNone, kNone, kNone, 0, 0, rev, 1);
  for (const char* name : {"Random Edge Wipe", "Edge Wipe"}) {
    int code = std::string(name) == "Edge Wipe" ? 2 : 1;
    for (int rev = 0; rev <= 1; ++rev) {
      // Seventeen directions from -360 to 360, for two reverse values and two names, make 68 of
      // the 178 rows.
      for (int d = -360; d <= 360; d += 45) add(code, name, rev, 0, d, kNone, kNone, 0, 0, edgeReverse(d, rev),
                                                edgeNumber(d));
    }
  }
  const int insetNumbers[] = {3, 23, 4, 24, 5, 25, 6, 26};
  for (int rev = 0; rev <= 1; ++rev) {
    // Insets count from 1 and the array from 0, so inset 2 reads element 1, number 23.
    for (int i = 1; i <= 8; ++i) add(4, "Inset Wipe", rev, i, kNone, kNone, kNone, 0, 0, rev, insetNumbers[i - 1]);
  }
  const int centerNumbers[] = {21, 45, 22, 46};
  for (int rev = 0; rev <= 1; ++rev) {
    for (int t = -360; t <= 360; t += 45) {
      // The residue is 0, 45, 90 or 135, and dividing by 45 turns it into an index from 0 to 3. A
      // theta of 135 reads element 3, number 46.
      add(4, "Center Wipe", rev, 0, kNone, t, kNone, 0, 0, rev, centerNumbers[residue(t, 180) / 45]);
    }
  }
  // Cross and Point Iris have a loop each, so both reverse values of one come before the other
  // begins. One shared loop would interleave them and break the row order.
  for (int rev = 0; rev <= 1; ++rev) add(12, "Cross Iris", rev, 0, kNone, kNone, kNone, 0, 0, rev, 7);
  for (int rev = 0; rev <= 1; ++rev) add(12, "Point Iris", rev, 0, kNone, kNone, kNone, 0, 0, rev, 47);
  for (int rev = 0; rev <= 1; ++rev) {
    // The unequal sign acts as an exclusive or: a direction of 180 sets the flag and reverse
    // inverts it, so 180 with reverse writes 0.
    for (int d : {0, 180}) add(13, "Clock Wipe", rev, 0, d, kNone, kNone, 0, 0, (d == 180) != (rev == 1), 201);
  }
  for (int rev = 0; rev <= 1; ++rev) add(17, "Rectangle Iris", rev, 0, kNone, kNone, kNone, 0, 0, rev, 101);
  const int starNumbers[] = {102, 103, 127, 128, 129, 129, 129};
  for (int rev = 0; rev <= 1; ++rev) {
    // The Diamond row sits inside the same loop as the Star rows, ahead of them for each reverse
    // value, which is what makes the two names a single group.
    add(18, "Diamond Iris", rev, 0, kNone, kNone, kNone, 0, 0, rev, 102);
    // Star points run from 2 to 8, so the index is the count less 2. Six, seven and eight points
    // all share number 129.
    for (int p = 2; p <= 8; ++p) add(18, "Star Iris", rev, 0, kNone, kNone, kNone, p, 0, rev, starNumbers[p - 2]);
  }
  const int ovalNumbers[] = {120, 119, 121};
  for (int rev = 0; rev <= 1; ++rev) {
    for (int a = 0; a <= 2; ++a) add(19, "Oval Iris", rev, 0, kNone, kNone, a, 0, 0, rev, ovalNumbers[a]);
  }
  for (int rev = 0; rev <= 1; ++rev) {
    for (int w = 1; w <= 4; ++w) add(115, "V Wipe", rev, 0, kNone, kNone, kNone, 0, w, rev, 60 + w);
  }
  for (int rev = 0; rev <= 1; ++rev) {
    // The step is 90 here, not 45, so a Jaws Wipe at 45 degrees has no row and becomes a dissolve.
    // A direction of -90 has the residue 90 and gives 74.
    for (int d = -360; d <= 360; d += 90) {
      add(120, "Jaws Wipe", rev, 0, d, kNone, kNone, 0, 0, rev, residue(d, 180) == 0 ? 73 : 74);
    }
  }
  // Both counts are asserted, not just expected, because the loop at the end indexes both tables
  // up to 178.
  ASSERT_EQ(rows.size(), 178u);
  ASSERT_EQ(smpteWipeRowCount(), 178);
  // Rows are compared as text so that a failure prints the whole row. The two flags are cast to
  // int because a uint8_t would be streamed as a character.
  auto text = [](const SmpteWipeRow& r) {
    std::ostringstream s;
    s << r.wipeCode << " '" << r.hostWipeName << "' " << int(r.reverse) << " " << r.inset << " " << r.direction << " "
      << r.theta << " " << r.aspect << " " << r.starPoints << " " << r.wipe << " " << int(r.outputReverse) << " "
      << r.smpteWipeNumber;
    return s.str();
  };
  for (int i = 0; i < 178; ++i) EXPECT_EQ(text(*smpteWipeRow(i)), text(rows[i])) << "row " << i;
}

// A transition whose effect no target writes is replaced by a dissolve;
// when the dissolve itself is a wipe that no row describes, the transition
// is still reported once (one warning, one event).
TEST(TransitionTranslation, AReplacedTransitionIsReportedOnce) {
  // "Scale" names a motion row: as a transition it has nothing to write.
  ModelHarness model(sequenceXml({trackXml(effectXml("Scale", "Stylized", "<wipecode>2</wipecode>" +
                                                                             parameterXml("directionofwipe", "30")))},
                                 {}),
                     ModelHarness::kAafOptions, true);
  FcpEffectClip* transition = transitionOf(model);
  ASSERT_NE(transition, nullptr);
  ASSERT_NE(transition->effect(), nullptr);
  // Kind 31 is what a wipe without a row ends as. A forced dissolve without a wipe code has kind
  // 32, as the cases of the first test show.
  EXPECT_EQ(transition->effect()->getKind(), 31);
  EXPECT_EQ(model.eventCount(309), 1) << model.events();
  EXPECT_EQ(model.logCount("++ warn: 309"), 1) << model.log();
  EXPECT_EQ(model.logCount("   smpte 2 (0, 30, -9999) to dissolve [90]\n"), 1) << model.log();
}

// A wipe or forced dissolve outside a transition clip (made on its own, or
// as a clip's filter) posts no event and takes no record start from its
// owner: the warning goes on, the log line says 0.
TEST(TransitionTranslation, WipesOutsideATransitionClip) {
  // The log and the options are set up before the effects, because the constructor does the
  // translation and logs at once.
  TestLog log;
  effecttest::Options options(ModelHarness::kAafOptions);
  effecttest::XmlText wipe(wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "30")));
  // Kind 40 asks for a wipe, but 30 degrees matches no row, so the constructor itself changes the
  // kind to 31. With no owner to give a start, the log line ends in 0.
  FcpEffect alone(wipe.root(), 40, nullptr, nullptr);
  EXPECT_EQ(alone.getKind(), 31);
  EXPECT_EQ(log.count("   smpte 2 (0, 30, -9999) to dissolve [0]\n"), 1) << log.text();
  FcpEffect forced(wipe.root(), 32, nullptr, nullptr);
  EXPECT_EQ(log.count("   force "), 0) << "no transition clip to name";
  EXPECT_NE(FcpExportContext::instance().record.warnings & 0x800, 0u);

  ClipSpec clip;
  clip.file = fileXml(FileSpec());
  // The same wipe again, this time as a filter of an ordinary clip: there is an owner, but it is
  // not a transition.
  clip.extra = "<filter>" + wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "30")) + "</filter>";
  ModelHarness model(sequenceXml({clipXml(clip)}, {}), ModelHarness::kAafOptions, true);
  EXPECT_EQ(model.eventCount(309), 0) << model.events();
  EXPECT_EQ(model.logCount("   smpte 2 (0, 30, -9999) to dissolve [0]\n"), 1) << model.log();
}

// --- writing ---------------------------------------------------------------------

TEST(TransitionWriting, CutPointsByAlignment) {
  // The cut is counted in frames from the transition's start: half the length rounded down for
  // center (21 frames give 10), 0 for the start alignments and the full length for the end ones.
  // The expected text ends in a space so that "cut=10" cannot match a longer number such as 100.
  struct Case {
    const char* alignment;
    int start, end;
    const char* call;
  } cases[] = {
      {"center", 90, 110, "CreateTransition kind=1 length=20 cut=10 "},
      {"center", 90, 111, "CreateTransition kind=1 length=21 cut=10 "},
      {"start", 110, 130, "CreateTransition kind=1 length=20 cut=0 "},
      {"start-black", 110, 130, "CreateTransition kind=1 length=20 cut=0 "},
      {"end", 90, 110, "CreateTransition kind=1 length=20 cut=20 "},
      {"end-black", 90, 110, "CreateTransition kind=1 length=20 cut=20 "},
  };
  for (const Case& c : cases) {
    ModelHarness model(
        sequenceXml({trackXml(effectXml("Cross Dissolve", "Dissolve"), c.alignment, c.start, c.end)}, {}),
        ModelHarness::kAafOptions, true);
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    std::vector<std::string> made = linesWith(calls, "CreateTransition");
    ASSERT_EQ(made.size(), 1u) << c.alignment;
    EXPECT_EQ(made[0].rfind(c.call, 0), 0u) << made[0];
    // A numbered group handle shows that the transition was written with its effect; "group=0"
    // would mean it had none.
    EXPECT_NE(made[0].find("group=group#"), std::string::npos) << made[0];
    EXPECT_EQ(model.writer()->balance().find("0 outstanding, 0 violations") != std::string::npos, true)
        << model.writer()->balance();
  }
}

TEST(TransitionWriting, EveryAafEffectModeWritesTheSameTransitions) {
  std::string fixture = std::string(VANTREL_FIXTURES) + "/xmeml/transitions.xml";
  std::string expected;
  for (uint32_t options : {kNoEffects, ModelHarness::kAafOptions, ModelHarness::kAvidOptions}) {
    ModelHarness model(fixture, options);
    // The walks are cut down to the transition calls because the effect modes may differ in what
    // they write for the clips around them.
    std::string calls = transitionCalls(model.walk(RecordingExport::Format::Aaf));
    EXPECT_EQ(linesWith(calls, "CreateTransition").size(), 4u) << options;
    EXPECT_EQ(linesWith(calls, "group=0").size(), 0u) << calls;
    // The first mode's calls become the reference, so its own comparison passes trivially. The
    // count of four above makes sure that reference is not empty.
    if (expected.empty()) expected = calls;
    EXPECT_EQ(calls, expected) << std::hex << options;
    EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
    EXPECT_EQ(model.logCount("   exporting transition effect '"), 4) << model.log();
  }
}

TEST(TransitionWriting, AFailingWriterIsReportedAndLeavesNothingHeld) {
  // A wipe of direction 0 reaches all four operations: its number and reverse flag are constants,
  // and its ramp is a varying value with control points. A null "absent" means that no particular
  // call is expected to be missing.
  struct Case {
    const char* operation;
    const char* absent;  // a call the failure leaves out
  } cases[] = {
      {"LookupOperationDef", "CreateOperationGroup"},
      {"CreateVaryingValue", "AddControlPoint"},
      {"CreateConstantValue", nullptr},
      {"AddControlPoint", nullptr},
  };
  for (const Case& c : cases) {
    for (RecordingExport::Format format : {RecordingExport::Format::Aaf, RecordingExport::Format::Omf}) {
      ModelHarness model(
          sequenceXml({trackXml(wipeXml("Edge Wipe", 2, parameterXml("directionofwipe", "0")))}, {}),
          format == RecordingExport::Format::Aaf ? ModelHarness::kAafOptions : ModelHarness::kOmfOptions, true);
      // The failure is armed through the hook, which hands over the recording writer before the
      // export makes its calls.
      model.beforeWalk = [&](RecordingExport* w) { w->failOn(c.operation, 0, 0x80000008); };
      std::string calls = model.walk(format);
      // At least one line is asked for, not exactly one, since a single failure may be logged at
      // more than one level.
      EXPECT_GE(model.logCount(" unexpected err: "), 1) << c.operation << "\n" << model.log();
      EXPECT_NE(FcpExportContext::instance().record.firstOsError, 0) << c.operation;
      if (c.absent) {
        EXPECT_EQ(linesWith(calls, c.absent).size(), 0u) << c.operation;
      }
      // A failed step must still release the handles obtained before it. Outstanding handles and
      // violations are checked apart, as a handle can be leaked without being misused and the
      // other way round.
      EXPECT_TRUE(model.writer()->outstanding().empty()) << c.operation << " " << model.writer()->balance();
      EXPECT_TRUE(model.writer()->violations().empty()) << c.operation << " " << model.writer()->balance();
    }
  }
}

// --- parameter values ---------------------------------------------------------------

TEST(TransitionParameters, SetAndKeyRules) {
  FcpEffect effect(31, "Dissolve", nullptr);
  // This is the effect's own set, not a copy: what is changed through it shows up in getValue, and
  // the other way round.
  FcpKeyframe* set = effect.keyframes();
  ASSERT_NE(set, nullptr);
  // Lookup returns the first parameter with an id, so if the built-in ramp stayed, it would hide
  // the one that putRamp adds under -3 further down.
  set->removeParameter(-3);  // the dissolve's own ramp
  set->setDouble(7, 1.5);
  set->setDouble(7, 2.5);
  double value = 0;
  EXPECT_TRUE(effect.getValue(7, &value));
  EXPECT_EQ(value, 1.5) << "the first parameter with the id answers";
  EXPECT_FALSE(set->addFloatKey(7, 3.0, 1.0f)) << "a constant takes no key";
  EXPECT_EQ(set->pointCount(7), 1);
  EXPECT_TRUE(set->removeParameter(7));
  EXPECT_EQ(set->find(7), nullptr) << "both constants are gone";
  EXPECT_FALSE(effect.getValue(7, &value));

  EXPECT_TRUE(effect.putRamp(0.25, 0.75, -3));
  EXPECT_EQ(effect.parameterPointCount(-3), 2);
  double time = -1;
  EXPECT_TRUE(effect.getValueAt(-3, 1, &time, &value));
  EXPECT_EQ(time, 1.0);
  EXPECT_EQ(value, 0.75);

  // A Boolean constant set to 0.5 becomes a double.
  EXPECT_TRUE(effect.putBoolNamed(1, 2, "Reverse"));
  EXPECT_TRUE(effect.setValue(2, 0.5));
  FcpEffectCval* flag = dynamic_cast<FcpEffectCval*>(set->find(2));
  ASSERT_NE(flag, nullptr);
  // The type tag moves from 7 to 5, because a Boolean could not hold 0.5.
  EXPECT_EQ(flag->valueType, 5);
  EXPECT_TRUE(effect.getValue(2, &value));
  EXPECT_EQ(value, 0.5);
  // A constant has a single point at index 0, so asking for index 1 fails.
  EXPECT_FALSE(flag->getValueAt(1, &time, &value));
}

TEST(TransitionParameters, ValuesAsTheWriterTakesThem) {
  FcpEffect effect(39, "Fade", nullptr);
  FcpKeyframe* set = effect.keyframes();
  // With the ramp gone, the recorded text holds just the four values set below.
  set->removeParameter(-3);  // the cross fade's own ramp
  set->setInt32Named(1, 42, "SMPTEWipeNumber");
  set->setBoolNamed(2, 1, "Reverse");
  // The four components are passed as alpha, red, green, blue, but written as red, green, blue,
  // alpha. The bytes expected below read 5/10, 25/100, 0/1 and 1/1, so the leading 1.0 comes out
  // last.
  set->addColorKey(9, 0.0, 1.0f, 0.5f, 0.25f, 0.0f, "Color");
  set->addPointKey(10, 0.0, 0.5f, -0.25f);
  RecordingExport w(RecordingExport::Format::Aaf);
  uintptr_t definition = 0, group = 0;
  w.LookupOperationDef("omfi:effect:SimpleMonoAudioDissolve", "SimpleMonoAudioDissolve", "", false, 2, nullptr,
                       &definition);
  // The group has to exist before phase 11, which attaches the values to it. The test made it, so
  // the test also releases it before looking at the balance.
  w.CreateOperationGroup(20, "omfi:effect:SimpleMonoAudioDissolve", 2, definition, &group);
  set->exportPhase(&w, 0, nullptr, 20.0);
  set->exportPhase(&w, 11, &group, 20.0);
  w.ReleaseObject(&group);
  std::string text = w.text();
  // The integer 42 is 2a in hexadecimal, least significant byte first. The length of 20 is the
  // last argument given to exportPhase.
  EXPECT_NE(text.find("CreateConstantValue group=group#2 value=(type=3 size=4 bytes=2a000000) effect=39 "
                      "parameter=1 length=20"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("value=(type=7 size=1 bytes=01) effect=39 parameter=2 "), std::string::npos) << text;
  // A colour as four rationals red, green, blue, alpha; a point as x, y, 0.
  EXPECT_NE(text.find("LookupDataDef name='omfi:data:Color'"), std::string::npos) << text;
  EXPECT_NE(text.find("time=0/1 size=32 bytes=05000000" "0a000000" "19000000" "64000000" "00000000" "01000000"
                      "01000000" "01000000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("LookupDataDef name='omfi:data:Point'"), std::string::npos) << text;
  // The bytes are little-endian pairs of numerator and denominator: 5/10 for x, then e7ffffff,
  // which is -25 as a signed 32-bit number, over 100 for y, and 0/1 for the third coordinate that
  // a point key does not supply.
  EXPECT_NE(text.find("time=0/1 size=24 bytes=05000000" "0a000000" "e7ffffff" "64000000" "00000000" "01000000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("AddOperationInput group=group#2 input=value#"), std::string::npos) << text;
  // Each value and its data definition are given back.
  EXPECT_TRUE(w.outstanding().empty()) << w.balance() << "\n" << text;
  EXPECT_TRUE(w.violations().empty()) << w.balance();
}

}  // namespace
