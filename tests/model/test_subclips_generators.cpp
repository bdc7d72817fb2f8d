// Sub-clips of nested sequences (the collapse into a freeze frame, the
// speed check for Avid targets, the source clip into the nested
// composition) and generator clips (their synthetic two-minute records,
// mattes, bars and tone, titles).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpBarsTonesClip.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpFileClip.h"
#include "model/FcpGeneratorClip.h"
#include "model/FcpMatteClip.h"
#include "model/FcpSubClip.h"
#include "model/FcpTextClip.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TranslatedEffects.h"

using namespace cliptest;

namespace {

// A clip item holding a nested sequence whose video track holds the given
// items.
std::string nestedItem(const std::string& name, double start, double end, double in, double out,
                       const std::string& innerItems, const std::string& extra = "", double innerDuration = 300) {
  // The same innerDuration goes to the clip item and to the nested sequence, so an item whose out
  // point is 85 uses only part of the default 300 frames. The sequence id is built from the item's
  // name, which gives items of different names different ids.
  std::ostringstream s;
  s << "<clipitem><name>" << name << "</name><duration>" << innerDuration << "</duration>" << rate() << "<start>"
    << start << "</start><end>" << end << "</end><in>" << in << "</in><out>" << out << "</out>" << extra
    << "<sequence id='inner-" << name << "'><name>Inner</name><duration>" << innerDuration << "</duration>"
    << rate() << "<media><video><format><samplecharacteristics><width>1920</width><height>1080</height>"
    << "</samplecharacteristics></format><track>" << innerItems << "</track></video></media></sequence>"
    << "</clipitem>";
  return s.str();
}

// The still spans all 300 frames of the nested sequence, which lets a sub-clip around it collapse.
// Its offset of 40 equals its in point and is the frame the collapsed copy has to show.
std::string freezeClip() {
  ClipSpec inner;
  inner.name = "Frozen", inner.start = 0, inner.end = 300, inner.in = 40, inner.out = 340;
  inner.file = fileXml(FileSpec());
  inner.extra = "<stillframeoffset>40</stillframeoffset>";
  return clipXml(inner);
}

// The counterpart without a still frame, for tests in which the nested sequence has to stay a
// nested sequence.
std::string plainClip() {
  ClipSpec inner;
  inner.name = "Shot", inner.start = 0, inner.end = 300, inner.in = 0, inner.out = 300;
  inner.file = fileXml(FileSpec());
  return clipXml(inner);
}

// Keeps the order of the effect list, so a comparison also fails when the right effects stand in
// the wrong order.
std::vector<int> kinds(FcpBaseFileClip* clip) {
  std::vector<int> all;
  for (TListIterator<FcpBaseEffect> it(clip->effects()); FcpBaseEffect* e = it.getCurrent(); it.getNext()) {
    all.push_back(e->getKind());
  }
  return all;
}

TEST(SubClip, CollapsesIntoAFreezeFrameOfItsNestedClip) {
  std::string filters = "<filter><effect><name>Flop</name><effectid>Flop</effectid><effectcategory>Perspective"
                        "</effectcategory></effect></filter>";
  // The item takes 75 frames on the track (100 to 175) and 75 of the nested sequence (10 to 85).
  // The filter is there to show what happens to the sub-clip's own effects in the collapse.
  ModelHarness model(sequenceXml({nestedItem("Nest", 100, 175, 10, 85, freezeClip(), filters)}, {}),
                     ModelHarness::kAafOptions, true);
  FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
  ASSERT_NE(sub, nullptr);
  FcpFileClip* copy = sub->collapsedClip();
  ASSERT_NE(copy, nullptr);
  // The flag is set on the sub-clip itself, yet the hasFlag() search below has to answer false.
  // Code that needs to know about the collapse must therefore read the flags directly or ask for
  // collapsedClip().
  EXPECT_TRUE(sub->flags & FcpBaseFileClip::kFreezeFrame);
  // A search from outside never finds the sub-clip as a freeze frame.
  EXPECT_FALSE(sub->hasFlag(FcpBaseFileClip::kFreezeFrame, nullptr));
  // The copy starts at 0, is as long as the sub-clip and shows frame 40.
  EXPECT_STREQ(copy->name(), "Nest");
  // Times of the copy are relative to the sub-clip, not to the outer track: 100 to 175 becomes 0
  // to 75.
  EXPECT_EQ(copy->start(), 0);
  EXPECT_EQ(copy->end(), 75);
  EXPECT_EQ(copy->getMediaDuration(-1), 75);
  // Both points name the frozen frame, so their difference is 0 and says nothing about the length;
  // that comes from getMediaDuration().
  EXPECT_EQ(copy->getIn(), 40);
  EXPECT_EQ(copy->getOut(), 40);
  // The collapse also shortens the nested sequence, from its 300 frames to the 75 the sub-clip
  // shows.
  EXPECT_EQ(sub->nestedSequence()->durationRecord().frames, 75);
  // A Freeze effect first, then the sub-clip's own effects, owned by the copy.
  EXPECT_EQ(kinds(copy), (std::vector<int>{44, 25}));
  // The effects are moved, not duplicated: the sub-clip's list ends up empty and each effect's
  // parent has to be the copy, since an effect left pointing at the sub-clip would belong to a
  // clip that no longer lists it.
  EXPECT_TRUE(sub->effects().count() == 0);
  for (TListIterator<FcpBaseEffect> it(copy->effects()); FcpBaseEffect* e = it.getCurrent(); it.getNext()) {
    EXPECT_EQ(e->parent(), copy);
  }
  EXPECT_TRUE(sub->contains(copy));
  // Phase 11 writes the copy in the sub-clip's place.
  model.walk(RecordingExport::Format::Aaf);
  // Exactly one line with the copy's own times 0,75 shows that the still is exported once, under
  // the sub-clip's name.
  EXPECT_EQ(model.logCount("   exporting FILE clip 'Nest' 0,75 [75] t:1\n"), 1) << model.log();
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

// Moving an edge of a collapsed sub-clip has to resize its copy too. The nested item always starts
// out 75 frames long, and each row moves one edge.
TEST(SubClip, EdgesOfACollapsedSubClip) {
  struct Case {
    const char* what;
    double start;
    bool moveStart;
    double to;
    // The length expected afterwards: moving the end of 100..175 to 200 gives 200 - 100 = 100, and
    // moving its start to 150 gives 175 - 150 = 25. With a start of 0 the end moves but the length
    // stays 75.
    double frames;
    // Only a real change of length writes the update line, so the row that keeps 75 expects none.
    bool logged;
  } cases[] = {
      {"end moved", 100, false, 200, 100, true},
      {"end moved at start 0 keeps the length", 0, false, 200, 75, false},
      {"start moved", 100, true, 150, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHarness model(sequenceXml({nestedItem("Nest", c.start, c.start + 75, 0, 75, freezeClip())}, {}),
                       ModelHarness::kAafOptions, true);
    FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
    ASSERT_NE(sub->collapsedClip(), nullptr);
    if (c.moveStart) {
      sub->setStart(c.to);
    } else {
      sub->setEnd(c.to);
    }
    // Four values have to agree after the move: the sub-clip's duration, and the copy's end, out
    // field and media duration. The out field holds the length here, unlike getOut(), which gives
    // the frozen frame.
    EXPECT_EQ(sub->_duration.frames, c.frames);
    EXPECT_EQ(sub->collapsedClip()->end(), c.frames);
    EXPECT_EQ(sub->collapsedClip()->out, c.frames);
    EXPECT_EQ(sub->collapsedClip()->getMediaDuration(-1), c.frames);
    EXPECT_EQ(model.logCount("** FF duration update 75 -> "), c.logged ? 1 : 0);
  }
}

// Here the still frame offset sits on the sub-clip and the nested clip is ordinary. There is no
// collapse: the sub-clip stays as it is and receives the Freeze effect (kind 44) in its own list.
TEST(SubClip, FreezeOfTheSubClipItselfGetsAFreezeEffect) {
  std::string extra = "<stillframeoffset>5</stillframeoffset>";
  {
    // The enclosing braces end this harness before the second one is built, so the two models
    // never exist together.
    ModelHarness model(sequenceXml({nestedItem("Nest", 0, 75, 0, 75, plainClip(), extra)}, {}),
                       ModelHarness::kAafOptions, true);
    FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
    EXPECT_EQ(sub->collapsedClip(), nullptr);
    EXPECT_EQ(kinds(sub), (std::vector<int>{44}));
    // The frozen sub-clip leaves kInSubClip unset on its nested sequence; the same item without
    // the still frame, built below, has it set. The second model is what shows that the freeze
    // makes the difference.
    EXPECT_FALSE(sub->nestedSequence()->flags & FcpSequence::kInSubClip);
  }
  ModelHarness plain(sequenceXml({nestedItem("Nest", 0, 75, 0, 75, plainClip())}, {}), ModelHarness::kAafOptions,
                     true);
  FcpSubClip* other = dynamic_cast<FcpSubClip*>(clipAt(plain.sequence(), 1, 0, 0));
  EXPECT_TRUE(other->nestedSequence()->flags & FcpSequence::kInSubClip);
}

TEST(SubClip, SpeedOnANestedSequenceForAvidTargets) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  struct Case {
    const char* what;
    uint32_t options;
    bool error;
  } cases[] = {
      {"OMF", ModelHarness::kOmfOptions, true},
      {"Avid-compatible AAF", ModelHarness::kAvidOptions, true},
      {"AAF", ModelHarness::kAafOptions, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scope object above has to exist before this line, because the speed is translated while
    // the model is being built. No walk follows: the error is already recorded by the time the
    // constructor returns.
    ModelHarness model(sequenceXml({nestedItem("Nest", 0, 75, 0, 150, plainClip(), timeRemap(50))}, {}), c.options,
                       true);
    // 112 is the code whose text says that a nested sequence cannot have a speed effect. The last
    // row expects 0 after two rows that recorded 112, so the record has to start empty with each
    // harness.
    EXPECT_EQ(FcpExportContext::instance().record.firstError, c.error ? 112 : 0);
    EXPECT_EQ(model.logCount("** speed effect discovered on nested sequence"), c.error ? 1 : 0);
  }
}

// A nested sequence used only in part is written as dummy media for Avid
// targets; with processed audio media the sub-clip's effects go too.
TEST(SubClip, EffectsOfAnEditedNestedSequenceAreFlushedForAudioMedia) {
  std::string levels = "<filter><effect><name>Audio Levels</name><effectid>audiolevels</effectid></effect></filter>";
  struct Case {
    // The two rows differ only in the audio media options: with them the level filter is flushed
    // and 0 effects remain, without them the 1 effect stays.
    uint32_t options;
    int effects;
  } cases[] = {{ModelHarness::kOmfOptions | OptAudioMedia | OptAudioCreate, 0}, {ModelHarness::kOmfOptions, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effects);
    ModelHarness model(sequenceXml({nestedItem("Nest", 0, 150, 0, 150, plainClip(), levels)}, {}), c.options, true);
    FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
    // Checks the precondition first: the item uses 150 of the 300 nested frames, which makes the
    // sequence dummy media. Without that flag the effect counts below would not be testing the
    // flush.
    ASSERT_TRUE(sub->nestedSequence()->flags & FcpSequence::kDummyMedia);
    EXPECT_EQ(sub->effects().count(), c.effects);
    EXPECT_EQ(model.logCount("++ flushing all effects\n"), c.effects ? 0 : 1);
  }
}

// A clip's label is its name after the labels of the sub-clips it lies in,
// each followed by ":", as far as the buffer holds them.
TEST(SubClip, ClipLabels) {
  // The plain clip follows the nested item on the same track, and both start at 0. Their overlap
  // does not matter, as the test only asks for labels and does not walk the model.
  ModelHarness model(sequenceXml({nestedItem("Nest", 0, 75, 0, 75, plainClip()) + plainClip()}, {}),
                     ModelHarness::kAafOptions, true);
  FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
  ASSERT_NE(sub, nullptr);
  FcpBaseFileClip* inner = mediaClipAt(sub->nestedSequence(), 1, 0, 0);
  FcpBaseFileClip* beside = mediaClipAt(model.sequence(), 1, 0, 1);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(beside, nullptr);
  struct Case {
    const char* what;
    // clipLabel() is called on the asking node, and asked is the node whose label is wanted. A
    // clip answers for itself, with the sub-clip's label in front, but not for another clip.
    FcpPlugin* asking;
    FcpPlugin* asked;
    // The size includes the terminating zero. "Nest:" needs 5 + 1 = 6 bytes, so size 6 succeeds
    // although nothing of "Shot" fits; size 5 holds only "Nest" and the call returns false.
    int size;
    bool result;
    const char* label;
  } cases[] = {
      {"the sub-clip", sub, sub, 64, true, "Nest"},
      {"a clip inside it", inner, inner, 64, true, "Nest:Shot"},
      {"room for the colon only", inner, inner, 6, true, "Nest:"},
      {"no room for the colon", inner, inner, 5, false, "Nest"},
      {"a clip beside it", beside, beside, 64, true, "Shot"},
      {"another clip's label", beside, sub, 64, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[64] = "";
    EXPECT_EQ(c.asking->clipLabel(c.asked, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.label);
  }
  // A sub-clip asked for a node outside it has no label to give.
  char buffer[64] = "";
  EXPECT_FALSE(sub->clipLabel(beside, buffer, sizeof buffer));
  // The count covers the model's whole log, so the failed requests in the table must not have
  // written this line; it belongs to a sub-clip asked for a node outside it.
  EXPECT_EQ(model.logCount("** subclip losing clipLabel()\n"), 1);
}

TEST(SubClip, HostEffectAafRefersToTheNestedComposition) {
  ModelHarness model(sequenceXml({nestedItem("Nest", 0, 75, 10, 85, plainClip())}, {}), ModelHarness::kAafOptions,
                     true);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  // The composition takes the name of the sub-clip, "Nest", not that of the nested sequence,
  // "Inner".
  EXPECT_NE(calls.find("CreateCompositionMob name='Nest' primary=0 usage=22 length=0 -> mob#"), std::string::npos)
      << calls;
  EXPECT_NE(calls.find("CreateSourceClip kind=1 length=75 ref=("), std::string::npos);
  // The source clip starts at the item's in point, 10, and the length of 75 checked above is 85 -
  // 10. The trim is thus expressed in the reference to the nested composition.
  EXPECT_NE(calls.find("slot=2 start=10) target=mob#"), std::string::npos) << calls;
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

// Generators give themselves a record of two minutes at the nominal rate of
// the sequence's timecode.
std::string generatorItem(const std::string& name, double in, double out, const std::string& effect,
                          const std::string& extra = "") {
  // The item's own duration of 100000 is far from two minutes at any rate used here, so a record
  // that copied it would fail the length checks. Items start at 0 and are out - in frames long.
  std::ostringstream s;
  s << "<generatoritem><name>" << name << "</name><duration>100000</duration>" << rate() << "<start>0</start><end>"
    << out - in << "</end><in>" << in << "</in><out>" << out << "</out>" << effect << extra << "</generatoritem>";
  return s.str();
}

// The colour parameter is placed inside the effect; an empty string gives a matte with no colour
// parameter at all.
std::string matteEffect(const std::string& color = "") {
  return "<effect><name>Color</name><effectid>Color</effectid><effectcategory>Matte</effectcategory>"
         "<effecttype>generator</effecttype>" +
         color + "</effect>";
}

TEST(Generator, TwoMinuteRecordsByRate) {
  struct Case {
    int timebase;
    bool ntsc;
    // Fractional rates are coded as a hundred times the rate, such as 2997, whole ones as the
    // plain number. The record's length uses the nominal rate, so 2997 and 30 both give 30 * 120 =
    // 3600 frames, and 2398 gives 24 * 120 = 2880.
    int rateCode;
    double frames;
    int recordTimebase;
  } cases[] = {
      {30, true, 2997, 3600, 30}, {30, false, 30, 3600, 30}, {25, false, 25, 3000, 25},
      {50, false, 50, 3600, 30},  {24, true, 2398, 2880, 24}, {24, false, 24, 2880, 24},
      {60, true, 5994, 7200, 60}, {60, false, 60, 7200, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rateCode);
    ModelHarness model(sequenceXml({generatorItem("Matte", 0, 100, matteEffect())}, {}, 600, c.timebase, 5, 1920,
                                   1080, c.ntsc),
                       ModelHarness::kAafOptions, true);
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
    ASSERT_NE(clip, nullptr);
    FcpFileInfo* record = clip->getFileInfo(false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getTimecode()->rate, c.rateCode);
    EXPECT_EQ(record->getDuration(-1), c.frames);
    EXPECT_EQ(record->timebase(), c.recordTimebase);
    EXPECT_TRUE(record->flags & FcpFileInfo::kGenerated);
    EXPECT_TRUE(clip->flags & FcpBaseFileClip::kGenerator);
  }
}

TEST(Generator, LongerGeneratorLengthensItsRecord) {
  ModelHarness model(sequenceXml({generatorItem("Long", 0, 4500, matteEffect())}, {}, 6000),
                     ModelHarness::kAafOptions, true);
  FcpFileInfo* record = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
  // The record starts at two minutes, 25 * 120 = 3000 frames, and grows by 1500 to hold the 4500
  // frames of the item. It is lengthened rather than the clip being reported as exceeding its
  // footage.
  EXPECT_EQ(record->getDuration(-1), 4500);
  EXPECT_EQ(model.logCount("exceeds footage"), 0);
  EXPECT_EQ(model.logCount("   duration adj by 1500 to 4500 (1.00)\n"), 1);
}

TEST(Generator, GeneratorsOfOneNameShareARecord) {
  ModelHarness model(sequenceXml({generatorItem("Matte", 0, 100, matteEffect()) +
                                  generatorItem("Matte", 0, 100, matteEffect())},
                                 {}),
                     ModelHarness::kAafOptions, true);
  FcpFileInfo* first = mediaClipAt(model.sequence(), 1, 0, 0)->getFileInfo(false);
  EXPECT_EQ(mediaClipAt(model.sequence(), 1, 0, 1)->getFileInfo(false), first);
  // One reference for each of the two clips. Since the record is shared, a change made through one
  // clip, such as a longer duration, is seen by the other.
  EXPECT_EQ(first->refCount, 2);
}

TEST(Generator, MatteColour) {
  struct Case {
    const char* what;
    std::string parameter;
    // The order is alpha, red, green, blue. A keyframe's colour wins over the plain value, and a
    // parameter without a readable colour gives 255, 128, 0, 0.
    uint8_t argb[4];
    // Only an alpha of 0 that was read from a colour is raised to 255. The row without a parameter
    // also ends with alpha 0, but stays as it is and logs nothing.
    bool jammed;
  } cases[] = {
      {"no colour", "", {0, 0, 0, 0}, false},
      {"opaque blue", "<parameter><parameterid>fillcolor</parameterid><value><alpha>255</alpha><red>0</red><green>0"
                      "</green><blue>255</blue></value></parameter>",
       {255, 0, 0, 255}, false},
      {"alpha 0 is jammed", "<parameter><parameterid>fillcolor</parameterid><value><alpha>0</alpha><red>10</red>"
                            "<green>20</green><blue>30</blue></value></parameter>",
       {255, 10, 20, 30}, true},
      {"a keyframe first", "<parameter><parameterid>fillcolor</parameterid><keyframe><value><alpha>128</alpha><red>1"
                           "</red><green>2</green><blue>3</blue></value></keyframe><value><alpha>255</alpha><red>9"
                           "</red><green>9</green><blue>9</blue></value></parameter>",
       {128, 1, 2, 3}, false},
      {"unreadable colour", "<parameter><parameterid>fillcolor</parameterid></parameter>", {255, 128, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHarness model(sequenceXml({generatorItem("Matte", 0, 100, matteEffect(c.parameter))}, {}),
                       ModelHarness::kAafOptions, true);
    FcpMatteClip* matte = dynamic_cast<FcpMatteClip*>(clipAt(model.sequence(), 1, 0, 0));
    ASSERT_NE(matte, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(matte->fillColor[i], c.argb[i]) << i;
    EXPECT_EQ(model.logCount("?? jamming alpha to full scale\n"), c.jammed ? 1 : 0);
  }
}

TEST(Generator, BarsAndToneStandard) {
  struct Case {
    const char* source;
    // 1 is the value for NTSC and also the one used when the source name gives no standard; 2 is
    // for PAL, recognised from "(PAL)" and from the 50 in "1080i50".
    int standard;
  } cases[] = {{"BarsAndTone", 1}, {"BarsAndTone (PAL)", 2}, {"BarsAndTone 1080i50", 2}, {"BarsAndToneNTSC", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ClipSpec spec;
    spec.name = "Bars";
    spec.file = std::string("<file id='b'><name>Bars</name><mediaSource>") + c.source + "</mediaSource>" + rate() +
                "<duration>3000</duration></file>";
    // Copied after the file element is filled in, so picture and tone refer to the same file id
    // and differ only in their track.
    ClipSpec tone = spec;
    tone.audioTrack = 1;
    ModelHarness model(sequenceXml({clipXml(spec)}, {clipXml(tone)}), ModelHarness::kAafOptions, true);
    FcpBarsTonesClip* bars = dynamic_cast<FcpBarsTonesClip*>(clipAt(model.sequence(), 1, 0, 0));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->standard, c.standard);
    // The tone of the audio track is reported as quiet.
    EXPECT_EQ(model.eventCount(344), 1);
  }
}

std::string textEffect() {
  return "<effect><name>Text</name><effectid>Text</effectid><effectcategory>Text</effectcategory>"
         "<effecttype>generator</effecttype></effect>";
}

TEST(Generator, TitleInAHostEffectAafExportIsAScopeReference) {
  ModelHarness model(sequenceXml({generatorItem("Title", 0, 100, textEffect())}, {}), ModelHarness::kAafOptions,
                     true);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  // In AAF a scope reference with scope 0 and slot 1 points to the slot just before it in the same
  // scope, so the title's 100 frames show the layer beneath. The next check makes sure that no
  // picture source clip of that length is written as well.
  EXPECT_NE(calls.find("CreateScopeReference kind=1 scope=0 slot=1 length=100"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("CreateSourceClip kind=1 length=100"), std::string::npos) << calls;
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

TEST(Generator, TitleInAvidCompatibleAafHasATitleRecord) {
  ModelHarness model(sequenceXml({generatorItem("Title", 0, 100, textEffect())}, {}), ModelHarness::kAvidOptions,
                     true);
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
  FcpFileInfo* record = clip->getFileInfo(false);
  // The clip carries two records in this mode: its ordinary one, which is also marked as a title
  // record, and this alternative, which has to be a copy.
  FcpFileInfo* title = clip->getAltFileInfo();
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(record->flags & FcpFileInfo::kTitleRecord);
  EXPECT_TRUE(title->isCopy());
  // Comparing the masked value with both flags demands that both are set; a plain truth test of
  // the mask would pass with either one.
  EXPECT_EQ(title->flags & (FcpFileInfo::kTitleRecord | FcpFileInfo::kGenerated),
            FcpFileInfo::kTitleRecord | FcpFileInfo::kGenerated);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  // The same title that becomes a scope reference in the host effect export is written here as a
  // source clip, because it has a record to refer to.
  EXPECT_NE(calls.find("CreateSourceClip kind=1 length=100 ref=("), std::string::npos) << calls;
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

TEST(Generator, AudioGeneratorRefersToTheSlotAfterItsChannel) {
  std::string item = generatorItem("Tone", 0, 100,
                                   "<effect><name>Sine</name><effectid>Sine</effectid><effecttype>generator"
                                   "</effecttype></effect>",
                                   "<sourcetrack><mediatype>audio</mediatype><trackindex>2</trackindex>"
                                   "</sourcetrack>");
  // The item goes into the second list, the audio tracks, which is why the lookup below asks for
  // type 2 and the writer's calls show kind=2.
  ModelHarness model(sequenceXml({}, {item}), ModelHarness::kAafOptions, true);
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 2, 0, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getSourceChannel(), 2);
  EXPECT_EQ(clip->getFileInfo(false)->getSampleSize(), 16);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  EXPECT_NE(calls.find("CreateSourceClip kind=2 length=100 ref=("), std::string::npos) << calls;
  // Channel 2 of the generator is found in slot 3, one past the channel number. Using the channel
  // itself as the slot would refer to the wrong one.
  EXPECT_NE(calls.find("slot=3 start=0)"), std::string::npos) << calls;
}

TEST(Generator, SpeedOfAGeneratorIsIgnored) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  ModelHarness model(sequenceXml({generatorItem("Matte", 0, 100, matteEffect(), timeRemap(50))}, {}),
                     ModelHarness::kAafOptions, true);
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
  // Makes sure the time remap really reached the clip; without the flag, the zero adjustment below
  // would prove nothing.
  ASSERT_TRUE(clip->flags & FcpBaseFileClip::kSpeedEffect);
  // The generator gives an adjustment of 0 whatever its 50 percent speed would ask for, and says
  // so in the log once for this one call.
  EXPECT_EQ(clip->adjustForSpeed(0, 100, 10), 0.0);
  EXPECT_EQ(model.logCount("++ 'Matte' ignoring speed in/out adjust\n"), 1);
}

}  // namespace
