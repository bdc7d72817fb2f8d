// The effects a media clip gathers while it is built: clip filters, motion
// settings, other filters, markers, the promotion of motion effects for
// Avid-compatible AAF, the muting of disabled audio and the effect order of
// AAF exports. The effects are stand-ins: what the clip does with them is
// tested here, their translation with the effects.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpFileClip.h"
#include "model/FcpxMarker.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/StandInEffects.h"

using namespace cliptest;

namespace {

const uint32_t kAudioMedia = ModelHarness::kAafOptions | OptAudioMedia | OptAudioCreate;

// Effects as the translation hands them to the clip: the unknown host
// effect (kind 0) and the kinds a test names are not written; the motion
// kinds carry their motion components (text 0x20, scale 0x1, rotation
// 0x10, position 0x2, opacity 0x8, crop 0x4).
struct HostEffects : StandInEffectFactory {
  explicit HostEffects(std::set<int32_t> dropped = {}) {
    notExportable = dropped;
    notExportable.insert(0);
    motionMasks = {{1, 0x20}, {16, 0x1}, {17, 0x10}, {18, 0x2}, {20, 0x8}, {23, 0x4}};
    kindsByName = {{"Text", 1}};
  }
};

std::string basic(const std::string& parameters) {
  return "<filter><effect><name>Basic Motion</name><effectid>basic</effectid><effectcategory>motion"
         "</effectcategory>" +
         parameters + "</effect></filter>";
}

std::string opacity() {
  return "<filter><effect><name>Opacity</name><effectid>opacity</effectid>" + parameter("opacity", "40") +
         "</effect></filter>";
}

std::string audioLevels() {
  return "<filter><effect><name>Audio Levels</name><effectid>audiolevels</effectid>" + parameter("level", "0.5") +
         "</effect></filter>";
}

// The kinds of a clip's effects in list order.
std::vector<int> kinds(FcpBaseFileClip* clip) {
  std::vector<int> all;
  for (TListIterator<FcpBaseEffect> it(clip->effects()); FcpBaseEffect* e = it.getCurrent(); it.getNext()) {
    all.push_back(e->getKind());
  }
  return all;
}

FcpBaseFileClip* firstClip(ModelHarness& model, int type = 1) { return mediaClipAt(model.sequence(), type, 0, 0); }

// A sequence of one clip item of a present file, with these filters.
std::string oneClipWith(const std::string& filters) {
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = filters;
  return sequenceXml({clipXml(spec)}, {});
}

TEST(ClipEffects, PassesInTheirOrder) {
  // Clip filters (composite mode, audio levels) first, then the motion
  // settings, then the other filters.
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = "<compositemode>add</compositemode>" + basic(parameter("scale", "50") + parameter("center", "")) +
               filter("Flop", "Flop", true, "", "Perspective") + opacity();
  // The composite mode is not written (dropped with an event).
  HostEffects effects({45});
  ModelHarness model(sequenceXml({clipXml(spec)}, {}), ModelHarness::kAafOptions, true);
  FcpBaseFileClip* clip = firstClip(model);
  EXPECT_EQ(kinds(clip), (std::vector<int>{16, 18, 20, 25}));
  EXPECT_EQ(effects.made, (std::vector<std::string>{"kind 45", "kind 16", "kind 18", "kind 20", "kind 25"}));
  EXPECT_EQ(model.eventCount(311), 1);
  for (TListIterator<FcpBaseEffect> it(clip->effects()); FcpBaseEffect* e = it.getCurrent(); it.getNext()) {
    EXPECT_EQ(e->parent(), clip);
  }
}

TEST(ClipEffects, OtherFilters) {
  struct Case {
    const char* what;
    std::string filters;
    std::vector<int> kinds;
    int enabled;  // of the last effect, or -1
    int dropped;  // events 311
  } cases[] = {
      {"a disabled Flop is kept disabled", filter("Flop", "Flop", false, "", "Perspective"), {25}, 0, 0},
      {"an enabled Flop", filter("Flop", "Flop", true, "", "Perspective"), {25}, 1, 0},
      {"a disabled unknown effect adds nothing", filter("GaussianBlur", "Gaussian Blur", false), {}, -1, 0},
      {"an unknown effect is dropped", filter("GaussianBlur", "Gaussian Blur", true), {}, -1, 1},
      {"a basic filter is the motion pass's", basic(parameter("scale", "50")), {16}, 1, 0},
      {"audio levels are a clip filter", audioLevels(), {29}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostEffects effects;
    ModelHarness model(oneClipWith(c.filters), ModelHarness::kAafOptions, true);
    FcpBaseFileClip* clip = firstClip(model);
    EXPECT_EQ(kinds(clip), c.kinds);
    if (c.enabled >= 0 && clip->effects().count()) {
      EXPECT_EQ(static_cast<int>(clip->effects().getAt(clip->effects().count() - 1)->enabled), c.enabled);
    }
    EXPECT_EQ(model.eventCount(311), c.dropped);
  }
}

// Each path into the filters finds what the walk of the whole item finds:
// a parameter that only a later filter's effect holds, a row's effect that
// stands second in its filter.
TEST(ClipEffects, PathsIntoLaterFiltersAndEffects) {
  struct Case {
    const char* what;
    std::string filters;
    std::vector<int> kinds;
  } cases[] = {
      {"scale only in the second basic filter",
       basic(parameter("rotation", "10")) + basic(parameter("scale", "50")), {16, 17}},
      {"a Flop behind another effect of its filter",
       "<filter><effect><name>Blur</name><effectid>GaussianBlur</effectid></effect>"
       "<effect><name>Flop</name><effectid>Flop</effectid></effect></filter>",
       {25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostEffects effects;
    ModelHarness model(oneClipWith(c.filters), ModelHarness::kAafOptions, true);
    EXPECT_EQ(kinds(firstClip(model)), c.kinds);
  }
}

// A clip that goes takes its events out of the event log, and a clip that
// has none leaves the others' events where they are; clips without master
// comments keep no comments node.
TEST(ClipEffects, EventsGoWithTheirClip) {
  ClipSpec dropped;
  dropped.file = fileXml(FileSpec());
  dropped.extra = filter("GaussianBlur", "Gaussian Blur", true);
  ClipSpec plain;
  plain.file = fileXml(FileSpec());
  plain.start = 100;
  plain.end = 200;
  HostEffects effects;
  ModelHarness model(sequenceXml({clipXml(dropped) + clipXml(plain)}, {}), ModelHarness::kAafOptions, true);
  ASSERT_EQ(model.eventCount(311), 1);
  FcpClipList* list = model.sequence()->media()->video()->track()->clipLists().getAt(0);
  ASSERT_EQ(list->clips().count(), 2);
  FcpBaseClip* second = list->clips().getAt(1);
  EXPECT_EQ(dynamic_cast<FcpBaseFileClip*>(second)->masterComments(), nullptr);
  list->clips().remove(second);
  delete second;
  EXPECT_EQ(model.eventCount(311), 1);
  FcpBaseClip* first = list->clips().getAt(0);
  list->clips().remove(first);
  delete first;
  EXPECT_EQ(model.eventCount(311), 0);
}

TEST(ClipEffects, DroppedInAafWithoutEffects) {
  // Effect mode 0: motion settings are not written; the speed change is.
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = basic(parameter("scale", "50")) + timeRemap(50);
  HostEffects effects({16});
  {
    ModelHarness model(sequenceXml({clipXml(spec)}, {}), OptAaf | OptVideo | OptAudio | OptAafEffects, true);
    EXPECT_EQ(kinds(firstClip(model)), (std::vector<int>{41}));
    EXPECT_EQ(model.eventCount(311), 1);
  }
  // One model at a time. An effect at its defaults is dropped without an
  // event.
  effects.atDefault = {16};
  ModelHarness quiet(sequenceXml({clipXml(spec)}, {}), OptAaf | OptVideo | OptAudio | OptAafEffects, true);
  EXPECT_EQ(quiet.eventCount(311), 0);
}

// Avid-compatible AAF merges the motion effects into one promoted effect.
TEST(ClipEffects, PromotionKinds) {
  struct Case {
    const char* what;
    std::string filters;
    std::vector<int> kinds;
  } cases[] = {
      {"scale and opacity", basic(parameter("scale", "50")) + opacity(), {47}},
      {"opacity alone", opacity(), {49}},
      {"rotation", basic(parameter("rotation", "10")), {48}},
      {"scale, rotation and position", basic(parameter("scale", "50") + parameter("rotation", "10") +
                                             parameter("center", "")),
       {48}},
      {"audio levels stay", opacity() + audioLevels(), {49, 29}},
      {"no motion", audioLevels(), {29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostEffects effects;
    ModelHarness model(oneClipWith(c.filters), ModelHarness::kAvidOptions, true);
    FcpBaseFileClip* clip = firstClip(model);
    EXPECT_EQ(kinds(clip), c.kinds);
    if (!c.kinds.empty()) {
      EXPECT_EQ(clip->effects().getAt(0)->parent(), clip);
    }
  }
}

TEST(ClipEffects, TitleIsPromotedToATitle) {
  std::string item =
      "<generatoritem><name>Title</name><duration>3600</duration>" + rate() +
      "<start>0</start><end>100</end><in>0</in><out>100</out><effect><name>Text</name><effectid>Text</effectid>"
      "<effectcategory>Text</effectcategory><effecttype>generator</effecttype></effect></generatoritem>";
  HostEffects effects;
  {
    ModelHarness model(sequenceXml({item}, {}), ModelHarness::kAvidOptions, true);
    EXPECT_EQ(kinds(firstClip(model)), (std::vector<int>{50}));
  }
  // One model at a time: the export's records belong to the last one.
  ModelHarness plain(sequenceXml({item}, {}), ModelHarness::kAafOptions, true);
  EXPECT_EQ(kinds(firstClip(plain)), (std::vector<int>{1}));
}

// Of two effects of one motion component only the first is merged; the
// second has no place in the promoted effect and is dropped as the effects
// the export cannot write are (warning and event 311).
class PromotingClip : public FcpFileClip {
 public:
  using FcpBaseFileClip::promoteEffects;
};

TEST(ClipEffects, SecondScaleIsDroppedAtPromotion) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAvidOptions, true);
  PromotingClip clip;
  clip.log = FcpExportContext::instance().log;
  HostEffects effects;
  StandInEffect* first = new StandInEffect(nullptr, 16, "first scale", &clip, &effects);
  first->setDouble(100, 50.0);
  clip.addEffect(first);
  clip.addEffect(new StandInEffect(nullptr, 20, "opacity", &clip, &effects));
  clip.addEffect(new StandInEffect(nullptr, 16, "second scale", &clip, &effects));
  clip.promoteEffects();
  EXPECT_EQ(kinds(&clip), (std::vector<int>{47}));
  EXPECT_EQ(model.logCount("   dropped effect 'second scale'\n"), 1);
  EXPECT_EQ(model.eventCount(311), 1);
  EXPECT_EQ(FcpExportContext::instance().record.warnings & 0x1000u, 0x1000u) << "effects dropped";
  EXPECT_EQ(model.logCount("++ first scale -> promoted 47 (0009)\n"), 1);
  EXPECT_EQ(model.logCount("++ opacity -> promoted 47 (0008)\n"), 1);
  // The promoted effect took the scale's parameter and lacked 101.
  StandInEffect* promoted = dynamic_cast<StandInEffect*>(clip.effects().getAt(0));
  ASSERT_NE(promoted, nullptr);
  EXPECT_EQ(promoted->parameters, (std::vector<std::pair<int32_t, double>>{{100, 50.0}, {101, 100.0}}));
}

class ScalingClip : public FcpFileClip {
 public:
  using FcpBaseFileClip::scaleMotionEffects;
};

// Key times count frames of the clip's source ("keyframe/when" of a clip
// with source 349 to 373 holds 353 to 372 in the samples): they are made
// fractions of the source range, not of the record range. Point values are
// scaled by the clip's picture size over the sequence's.
TEST(ClipEffects, KeysAreNormalisedToTheSourceRange) {
  struct Case {
    int width, height;
    int scaled;
    float sx, sy;
  } cases[] = {{1920, 1080, 0, 0, 0}, {1280, 720, 1, 1280.0f / 1920.0f, 720.0f / 1080.0f}, {0, 0, 0, 0, 0}};
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ScalingClip clip;
    clip.setParent(model.sequence());
    clip.setStart(1000), clip.setEnd(1024);
    clip.in = 349, clip.out = 373;
    clip.width = c.width, clip.height = c.height;
    StandInEffect* effect = new StandInEffect(nullptr, 18, "noted", &clip);
    clip.addEffect(effect);
    clip.scaleMotionEffects();
    std::vector<std::string> asked;
    if (c.scaled) {
      char text[64];
      std::snprintf(text, sizeof text, "scale %.2f %.2f", static_cast<double>(c.sx), static_cast<double>(c.sy));
      asked.push_back(text);
    }
    asked.push_back("normalise 349 373");
    EXPECT_EQ(effect->calls, asked);
  }
}

TEST(ClipEffects, MarkersWithinTheClip) {
  struct Case {
    double at;  // the marker's "in", in source frames
    bool kept;
  } cases[] = {{12, true}, {10, false}, {110, false}, {109, true}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    ClipSpec spec;
    spec.start = 100, spec.end = 200, spec.in = 10, spec.out = 110, spec.file = fileXml(FileSpec());
    spec.extra = "<marker><name>m</name><in>" + std::to_string(c.at) + "</in></marker>";
    ModelHarness model(sequenceXml({clipXml(spec)}, {}), ModelHarness::kAafOptions, true);
    TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
    EXPECT_EQ(markers ? markers->count() : 0, c.kept ? 1 : 0);
    if (c.kept && markers) {
      EXPECT_EQ(markers->getAt(0)->position, 100 + c.at - 10);
    } else {
      EXPECT_EQ(model.logCount("++ mkr dropped cuz out of range 'm'\n"), 1);
    }
  }
}

// A clip's edge beside a transition is known only after phase 2: its
// markers are checked against the edge then, not against the -1 it had.
TEST(ClipEffects, MarkersOfAClipBesideATransition) {
  struct Case {
    double at;
    bool kept;
  } cases[] = {{50, true}, {95, true}, {130, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    ClipSpec spec;
    spec.start = 0, spec.end = -1, spec.in = 0, spec.out = 120, spec.file = fileXml(FileSpec());
    spec.extra = "<marker><name>m</name><in>" + std::to_string(c.at) + "</in></marker>";
    ClipSpec next = spec;
    next.name = "B", next.start = -1, next.end = 300, next.in = 500, next.out = 700, next.extra = "";
    std::string transition =
        "<transitionitem>" + rate() +
        "<start>90</start><end>110</end><alignment>center</alignment><effect><name>Cross Dissolve</name>"
        "<effectid>Cross Dissolve</effectid><effectcategory>Dissolve</effectcategory><mediatype>video</mediatype>"
        "</effect></transitionitem>";
    ModelHarness model(sequenceXml({clipXml(spec) + transition + clipXml(next)}, {}), ModelHarness::kAafOptions, true);
    model.walk(RecordingExport::Format::Aaf);
    TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->count(), c.kept ? 1 : 0);
    EXPECT_EQ(model.writer()->text().find("AddCommentMarker") != std::string::npos, c.kept);
    if (c.kept) {
      EXPECT_EQ(markers->getAt(0)->position, c.at);
    }
  }
}

TEST(ClipEffects, DisabledAudioIsMutedOnce) {
  struct Case {
    const char* what;
    bool clipEnabled;
    bool trackEnabled;
    std::string filters;
    uint32_t options;
    bool muted;
  } cases[] = {
      {"disabled clip with levels", false, true, audioLevels(), kAudioMedia, true},
      {"disabled clip without levels", false, true, "", kAudioMedia, true},
      {"clip of a disabled track", true, false, "", kAudioMedia, true},
      {"enabled clip", true, true, audioLevels(), kAudioMedia, false},
      // With linked media the receiving system plays the clip: it is muted
      // all the same, wherever the target has clip gain.
      {"disabled clip, audio referenced", false, true, audioLevels(), ModelHarness::kAafOptions, true},
      {"clip of a disabled track, audio referenced", true, false, "", ModelHarness::kAvidOptions, true},
      {"disabled clip in OMF", false, true, "", ModelHarness::kOmfOptions, true},
      {"disabled clip, AAF without effects", false, true, "", OptAaf | OptVideo | OptAudio | OptAafEffects, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipSpec spec;
    spec.file = fileXml(FileSpec()), spec.audioTrack = 1;
    spec.extra = std::string("<enabled>") + (c.clipEnabled ? "TRUE" : "FALSE") + "</enabled>" + c.filters;
    std::string track = clipXml(spec) + (c.trackEnabled ? "" : "<enabled>FALSE</enabled>");
    HostEffects effects;
    ModelHarness model(sequenceXml({}, {track}), c.options, true);
    FcpBaseFileClip* clip = firstClip(model, 2);
    ASSERT_NE(clip, nullptr);
    int volumes = 0;
    for (int kind : kinds(clip)) volumes += kind == 29;
    EXPECT_EQ(volumes, (c.muted || !c.filters.empty()) ? 1 : 0);
    EXPECT_EQ(model.eventCount(333), c.muted ? 1 : 0);
    // The level of a muted clip is minus infinity: a volume effect of the
    // clip's own gets it as a new parameter 1.
    double level = 0.0;
    FcpBaseEffect* volume = clip->findEffect(29);
    if (c.muted && c.filters.empty()) {
      ASSERT_NE(volume, nullptr);
      EXPECT_TRUE(volume->getValue(1, &level));
      EXPECT_EQ(level, -std::numeric_limits<double>::infinity());
    }
  }
}

TEST(ClipEffects, SpeedAndFreezeGoLastInAaf) {
  ModelHarness model(sequenceXml({}, {}), ModelHarness::kAafOptions, true);
  struct Case {
    std::vector<int> before, after;
  } cases[] = {
      {{41, 23}, {23, 41}},
      {{44, 23, 41, 16}, {23, 16, 44, 41}},
      {{42, 44, 41}, {42, 44, 41}},
      {{23, 16}, {23, 16}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    PromotingClip clip;
    for (int kind : c.before) clip.addEffect(new StandInEffect(nullptr, kind, "", &clip));
    orderEffectsForAaf(clip.effects());
    EXPECT_EQ(kinds(&clip), c.after);
  }
  // The predicate holds both ways for two speed kinds: it orders nothing.
  StandInEffect speed(nullptr, 41, "", nullptr), freeze(nullptr, 44, "", nullptr), crop(nullptr, 23, "", nullptr);
  EXPECT_TRUE(effectOrderPredicate(&speed, &crop));
  EXPECT_FALSE(effectOrderPredicate(&crop, &speed));
  EXPECT_TRUE(effectOrderPredicate(&speed, &freeze));
  EXPECT_TRUE(effectOrderPredicate(&freeze, &speed));
}

TEST(ClipEffects, SpeedEffectIsWrittenNextToTheSegment) {
  // In AAF the chain is written from the last effect to the first: the
  // speed effect, moved to the end, is the innermost operation.
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.extra = timeRemap(50) + basic(parameter("scale", "50"));
  HostEffects effects;
  ModelHarness model(sequenceXml({clipXml(spec)}, {}), ModelHarness::kAafOptions, true);
  FcpBaseFileClip* clip = firstClip(model);
  EXPECT_EQ(kinds(clip), (std::vector<int>{41, 16}));
  model.walk(RecordingExport::Format::Aaf);
  EXPECT_EQ(kinds(clip), (std::vector<int>{16, 41}));
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

}  // namespace
