// The edit model's nodes on small sequences of our own: classification of
// items, gap filling, transitions, tracks and slots, markers, sequences and
// the repeated nested sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ClipNeighbours.h"
#include "model/FcpAudm.h"
#include "model/FcpBaseEffect.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpEffectClip.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileClip.h"
#include "model/FcpFillClip.h"
#include "model/FcpMasterComments.h"
#include "model/FcpMedia.h"
#include "model/FcpSequence.h"
#include "model/FcpSubClip.h"
#include "model/FcpTrack.h"
#include "model/FcpVidm.h"
#include "model/FcpXmlAccess.h"
#include "model/FcpxMarker.h"
#include "model/FcpxXmlDoc.h"
#include "share/TListIterator.h"
#include "share/TarnXmlScope.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/StandInEffects.h"

namespace {

// --- building small sequences -------------------------------------------

std::string rate(int timebase = 25) {
  // With the ntsc flag FALSE the timebase is the exact rate, so 25 appears in the writer's calls
  // as 25000/1000.
  return "<rate><timebase>" + std::to_string(timebase) + "</timebase><ntsc>FALSE</ntsc></rate>";
}

// Gives the full description of a file. One clip of a sequence carries it, and later clips refer
// to it with an empty file element of the same id, so the full one has to come first in the XML.
std::string fileElement(const std::string& id, const std::string& name) {
  return "<file id='" + id + "'><name>" + name + "</name><pathurl>file://localhost/Volumes/M/" + name +
         "</pathurl>" + rate() +
         "<duration>1000</duration><media><video><samplecharacteristics><width>1920</width><height>1080</height>"
         "</samplecharacteristics></video><audio><channelcount>2</channelcount></audio></media></file>";
}

// Start and end place the clip on its track, in and out pick the part of the media. A start or end
// of -1 leaves that edge open, to be settled by the transition next to it. The media duration is
// fixed at 1000 whatever the points are.
std::string clipItem(const std::string& name, double start, double end, double in, double out,
                     const std::string& file, const std::string& extra = "") {
  std::ostringstream s;
  s << "<clipitem><name>" << name << "</name><duration>1000</duration>" << rate() << "<start>" << start
    << "</start><end>" << end << "</end><in>" << in << "</in><out>" << out << "</out>" << file << extra
    << "</clipitem>";
  return s.str();
}

// A timebase of 0 leaves the rate element out, and effect set to false leaves the effect out; both
// are cases the model has to cope with. The effect written here is a video dissolve.
std::string transitionItem(double start, double end, const std::string& alignment, bool effect = true,
                           int timebase = 25) {
  std::ostringstream s;
  s << "<transitionitem>" << (timebase ? rate(timebase) : "") << "<start>" << start << "</start><end>" << end
    << "</end><alignment>" << alignment << "</alignment>";
  if (effect) {
    s << "<effect><name>Cross Dissolve</name><effectid>Cross Dissolve</effectid>"
         "<effectcategory>Dissolve</effectcategory><mediatype>video</mediatype></effect>";
  }
  s << "</transitionitem>";
  return s.str();
}

// For a clip's marker the position counts in the clip's media, like its in point, not on the
// track; for a sequence's marker it counts in the sequence.
std::string markerElement(const std::string& name, const std::string& comment, double in) {
  std::ostringstream s;
  s << "<marker><name>" << name << "</name><comment>" << comment << "</comment><in>" << in << "</in></marker>";
  return s.str();
}

// Each string of the vectors becomes one track, so items meant for the same track are joined into
// one string, and an empty string gives a track without items. The in and out points go before the
// media element, the extra elements after it.
std::string sequenceXml(const std::vector<std::string>& video, const std::vector<std::string>& audio,
                        double duration = 600, const std::string& extra = "", const std::string& inOut = "") {
  std::ostringstream s;
  s << "<xmeml version='5'><sequence id='s'><name>Seq</name><duration>" << duration << "</duration>" << rate()
    << inOut << "<media><video><format><samplecharacteristics><width>1920</width><height>1080</height>"
    << "</samplecharacteristics></format>";
  for (const std::string& t : video) s << "<track>" << t << "</track>";
  s << "</video><audio>";
  for (const std::string& t : audio) s << "<track>" << t << "</track>";
  s << "</audio></media>" << extra << "</sequence></xmeml>";
  return s.str();
}

// Needs a sequence whose media has a video description. An export without OptVideo reads none, and
// video() is then null.
FcpTrack* videoTrack(FcpSequence* sequence) { return sequence->media()->video()->track(); }
FcpTrack* audioTrack(FcpSequence* sequence) { return sequence->media()->audio()->track(); }

// "TYPE start..end" of each clip of a list.
std::string layout(FcpClipList* list) {
  // The text shows the list as it stands at the time of the call: before a walk it holds the items
  // read from the XML, after a walk also the fillers and the edges the walk has settled.
  std::string text;
  for (TListIterator<FcpBaseClip> it(list->clips()); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    std::ostringstream s;
    s << clip->typeName() << " " << clip->start() << ".." << clip->end();
    if (!text.empty()) text += ", ";
    text += s.str();
  }
  return text;
}

// The needle is plain text, not a pattern, and a line is returned once however often it occurs in
// it.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The calls of the composition phase (11) of a walk's log: the mob phases
// before it write the media's own mobs and tracks.
std::string compositionCalls(const std::string& calls) {
  // A log without phase 11 gives an empty string, so counts made on it are 0. When no phase 12
  // follows, the text runs to the end of the log.
  size_t from = calls.find("-- phase 11\n");
  if (from == std::string::npos) return std::string();
  size_t to = calls.find("-- phase 12", from);
  return calls.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// --- classification -------------------------------------------------------

TEST(ClipList, ClassifiesItems) {
  struct Case {
    const char* what;
    std::string item;
    const char* expected;  // class-type name, or "" for no clip
  } cases[] = {
      {"file clip", clipItem("a", 0, 10, 0, 10, fileElement("f", "a.mov")), "FILECLIP"},
      {"no file", clipItem("a", 0, 10, 0, 10, ""), ""},
      {"bars", clipItem("b", 0, 10, 0, 10, "<file id='b'><mediaSource>BarsAndTone (NTSC)</mediaSource></file>"),
       "BARSTONESCLIP"},
      {"slug", clipItem("s", 0, 10, 0, 10, "<file id='s'><mediaSource>Slug</mediaSource></file>"), "FILLCLIP"},
      {"slug and more", clipItem("s", 0, 10, 0, 10, "<file id='s'><mediaSource>Slugs</mediaSource></file>"),
       "FILECLIP"},
      {"pretty slug", clipItem("s", 0, 10, 0, 10, "<file id='s'><mediaSource>\n  Slug\n</mediaSource></file>"),
       "FILLCLIP"},
      {"nested", "<clipitem><name>n</name><start>0</start><end>10</end><sequence id='n'/></clipitem>", "SUBCLIP"},
      {"transition", transitionItem(0, 10, "center"), "EFFECTCLIP"},
      {"generator without effect", "<generatoritem><name>g</name><start>0</start><end>10</end></generatoritem>",
       ""},
      {"matte", "<generatoritem><name>m</name><start>0</start><end>10</end><effect><name>Color</name>"
                "<effectid>Color</effectid><effectcategory>Matte</effectcategory></effect></generatoritem>",
       "MATTECLIP"},
      {"text", "<generatoritem><name>t</name><start>0</start><end>10</end><effect><name>Text</name>"
               "<effectid>Text</effectid><effectcategory>Text</effectcategory></effect></generatoritem>",
       "TEXTCLIP"},
      {"render", "<generatoritem><name>r</name><start>0</start><end>10</end><effect><name>Noise</name>"
                 "<effectid>Noise</effectid><effectcategory>Render</effectcategory></effect></generatoritem>",
       "RENDERCLIP"},
      {"bars generator", "<generatoritem><name>b</name><start>0</start><end>10</end><effect>"
                         "<name>More Bars and Signals</name><effectid>More Bars and Signals</effectid>"
                         "</effect></generatoritem>",
       "BARSTONESCLIP"},
      {"other generator", "<generatoritem><name>o</name><start>0</start><end>10</end><effect><name>x</name>"
                          "<effectid>something</effectid></effect></generatoritem>",
       "DEFAULTCLIP"},
      {"track setting", "<enabled>TRUE</enabled>", ""},
  };
  for (const Case& c : cases) {
    // Each item is alone on its track and no walk is run. A walk would add fillers up to the
    // sequence's 600 frames, and an item left out could then no longer be seen as a count of 0.
    ModelHarness model(sequenceXml({c.item}, {}), ModelHarness::kAafOptions, true);
    FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
    if (c.expected[0] == '\0') {
      EXPECT_EQ(list->clips().count(), 0) << c.what;
    } else {
      ASSERT_EQ(list->clips().count(), 1) << c.what;
      EXPECT_STREQ(list->clips().getAt(0)->typeName(), c.expected) << c.what;
    }
  }
}

// Media the editor generates (a counting leader, bars and tone) stays a
// gap, but is named in the diagnostic log and, as an item left out, in the
// event log at its place.
TEST(ClipList, GeneratedMediaLeftAsAGapIsNamed) {
  // The two items reach the same result by different ways: the first names a slug as its media
  // source, the second has a file element with nothing in it. Both are reported under the clip's
  // name with their track range, so the second reads [264,383].
  std::string slug = "<file id='s'><mediaSource>Slug</mediaSource></file>";
  ModelHarness model(sequenceXml({clipItem("Universal Counting Leader", 0, 264, 0, 264, slug) +
                                  clipItem("HD Bars and Tone", 264, 383, 0, 119, "<file id='s'/>")},
                                 {}),
                     ModelHarness::kAafOptions, true);
  EXPECT_EQ(model.logCount("** generated media 'Universal Counting Leader' [0,264] left as a gap\n"), 1)
      << model.log();
  EXPECT_EQ(model.logCount("** generated media 'HD Bars and Tone' [264,383] left as a gap\n"), 1) << model.log();
  // One event for each item left out, logged while the model is built, since no walk has run.
  EXPECT_EQ(model.eventCount(310), 2) << model.events();
  EXPECT_NE(model.events().find("'Universal Counting Leader (generated media, left as a gap)'"), std::string::npos)
      << model.events();
  EXPECT_NE(model.events().find("'HD Bars and Tone (generated media, left as a gap)'"), std::string::npos)
      << model.events();
}

TEST(ClipList, NestedAudioBecomesDummyForAvidTargets) {
  // The nest sits at 0 to 50 and plays source track 2. The in point of 10 differs from the start,
  // so the edge checks below would notice a dummy placed by its media points.
  std::string nested =
      "<clipitem><name>Nest</name><start>0</start><end>50</end><in>10</in><out>60</out><sequence id='n'/>"
      "<sourcetrack><mediatype>audio</mediatype><trackindex>2</trackindex></sourcetrack></clipitem>";
  struct Case {
    uint32_t options;
    const char* expected;
  } cases[] = {
      {ModelHarness::kAafOptions, "SUBCLIP"},
      {ModelHarness::kAvidOptions, "FILECLIP"},
      {ModelHarness::kOmfOptions, "FILECLIP"},
      {ModelHarness::kAafOptions | OptAudioMedia, "FILECLIP"},
  };
  for (const Case& c : cases) {
    ModelHarness model(sequenceXml({}, {nested}), c.options, true);
    FcpBaseClip* clip = audioTrack(model.sequence())->clipLists().getAt(0)->clips().getAt(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->typeName(), c.expected) << std::hex << c.options;
    if (std::string(c.expected) == "FILECLIP") {
      FcpFileClip* dummy = static_cast<FcpFileClip*>(clip);
      // The dummy takes over the nest's place on the track and the channel from its source track.
      // The replacement leaves three traces: a log line, an event and a warning bit.
      EXPECT_TRUE(dummy->flags & FcpBaseFileClip::kDummy);
      EXPECT_EQ(dummy->sourceChannel, 2);
      EXPECT_DOUBLE_EQ(dummy->start(), 0);
      EXPECT_DOUBLE_EQ(dummy->end(), 50);
      EXPECT_EQ(model.logCount("** subclip 'Nest' replaced w/ dummy clip.\n"), 1);
      EXPECT_EQ(model.eventCount(322), 1);
      EXPECT_NE(FcpExportContext::instance().record.warnings & 0x1000000, 0u);
    }
  }
}

// --- gap filling -----------------------------------------------------------

TEST(ClipList, FillsGaps) {
  // The first clip of each case defines the file and later clips refer to it by id, so no case
  // depends on media from another.
  std::string fa = fileElement("a", "a.mov");
  std::string ref = "<file id='a'/>";
  struct Case {
    const char* what;
    std::vector<std::string> items;
    const char* expected;
    // A transition that runs past the end makes the track longer than the sequence: 610 frames
    // where the other cases give 600.
    int64_t covered = 600;  // the written track's length
  } cases[] = {
      {"first clip at 100", {clipItem("a", 100, 200, 0, 100, fa)},
       "FILLCLIP 0..100, FILECLIP 100..200, FILLCLIP 200..600"},
      {"touching clips", {clipItem("a", 0, 100, 0, 100, fa), clipItem("b", 100, 600, 0, 500, ref)},
       "FILECLIP 0..100, FILECLIP 100..600"},
      {"clips with a gap", {clipItem("a", 0, 100, 0, 100, fa), clipItem("b", 150, 600, 0, 450, ref)},
       "FILECLIP 0..100, FILLCLIP 100..150, FILECLIP 150..600"},
      {"transition first", {transitionItem(0, 20, "start"), clipItem("b", -1, 600, 0, 600, fa)},
       "FILLCLIP 0..20, EFFECTCLIP 0..20, FILECLIP 0..600"},
      {"transition between",
       {clipItem("a", 0, -1, 0, 110, fa), transitionItem(90, 110, "center"), clipItem("b", -1, 600, 0, 510, ref)},
       "FILECLIP 0..110, EFFECTCLIP 90..110, FILECLIP 90..600"},
      {"transition last", {clipItem("a", 0, -1, 0, 600, fa), transitionItem(580, 600, "end")},
       "FILECLIP 0..600, EFFECTCLIP 580..600, FILLCLIP 580..600"},
      // The filler after a last transition is never shorter than the
      // transition, even when the transition ends after the sequence.
      {"transition past the end", {clipItem("a", 0, -1, 0, 610, fa), transitionItem(590, 610, "end-black")},
       "FILECLIP 0..610, EFFECTCLIP 590..610, FILLCLIP 590..610", 610},
      {"transition without effect",
       {clipItem("a", 0, -1, 0, 110, fa), transitionItem(90, 111, "center", false),
        clipItem("b", -1, 600, 0, 500, ref)},
       "FILECLIP 0..100, EFFECTCLIP 90..111, FILECLIP 100..600"},
      {"start-aligned transition without effect",
       {clipItem("a", 0, -1, 0, 110, fa), transitionItem(90, 110, "start", false),
        clipItem("b", -1, 600, 0, 500, ref)},
       "FILECLIP 0..90, EFFECTCLIP 90..110, FILLCLIP 90..110, FILECLIP 110..600"},
      {"empty list", {}, "FILLCLIP 0..600"},
  };
  for (const Case& c : cases) {
    std::string track;
    for (const std::string& item : c.items) track += item;
    ModelHarness model(sequenceXml({track}, {}), ModelHarness::kAafOptions, true);
    // Fillers are put in and open edges are settled during the walk, so the layout is read after
    // it.
    model.walk(RecordingExport::Format::Aaf);
    FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
    EXPECT_EQ(layout(list), c.expected) << c.what;
    EXPECT_TRUE(model.writer()->outstanding().empty()) << c.what;
    // The written track covers the sequence: segments minus the transitions' overlap.
    int64_t total = 0;
    std::istringstream composition(compositionCalls(model.writer()->text()));
    for (std::string line; std::getline(composition, line);) {
      // Calls that carry no length are passed over along with those named below, whose length
      // would be counted on top of the segments they belong to.
      size_t at = line.find("length=");
      // Segments only: not the timecode, the scope, nor a transition's
      // operation group and parameter values.
      if (at == std::string::npos || line.find("AddTimecodeSlot") == 0 || line.find("CreateNestedScope") == 0 ||
          line.find("CreateOperationGroup") == 0 || line.find("CreateVaryingValue") == 0 ||
          line.find("CreateConstantValue") == 0) {
        continue;
      }
      // The 7 steps over "length=", and the conversion stops at the first character that is not a
      // digit.
      int64_t length = std::stoll(line.substr(at + 7));
      total += line.find("CreateTransition") == 0 ? -length : length;
    }
    EXPECT_EQ(total, c.covered) << c.what;
  }
}

// --- transitions -------------------------------------------------------------

TEST(Transition, CutPointsAndLengths) {
  // A centred cut is half the length rounded down, so 21 frames cut at 10. The end alignments cut
  // at the full length, the start ones at 0, and an unknown word counts as a start. Asked at
  // another timebase, both values are scaled: 20 frames at 25 become 40 at 50, with the cut at 20.
  // A transition without a rate is not scaled.
  struct Case {
    double start, end;
    const char* alignment;
    int timebase;    // the transition's own
    int askedAt;     // the writer's timebase
    double length;   // asked at askedAt
    int64_t cut;
  } cases[] = {
      {0, 20, "center", 25, 25, 20, 10}, {0, 20, "end", 25, 25, 20, 20},    {0, 20, "start", 25, 25, 20, 0},
      {0, 21, "center", 25, 25, 21, 10}, {0, 20, "end-black", 25, 25, 20, 20}, {0, 20, "start-black", 25, 25, 20, 0},
      {0, 20, "sideways", 25, 25, 20, 0}, {0, 20, "center", 25, 50, 40, 20}, {0, 20, "center", 0, 50, 20, 10},
  };
  for (const Case& c : cases) {
    ModelHarness model(sequenceXml({transitionItem(c.start, c.end, c.alignment, true, c.timebase)}, {}),
                       ModelHarness::kAafOptions, true);
    // The transition is the one item of the track and no walk has run, so index 0 is the
    // transition and not a filler.
    FcpEffectClip* transition =
        static_cast<FcpEffectClip*>(videoTrack(model.sequence())->clipLists().getAt(0)->clips().getAt(0));
    EXPECT_DOUBLE_EQ(transition->duration(c.askedAt), c.length) << c.alignment << " " << c.timebase;
    EXPECT_EQ(transition->cutPoint(c.askedAt), c.cut) << c.alignment << " " << c.timebase;
    // A third timebase must give a number as well, above all for the transition that has no rate
    // of its own to divide by.
    EXPECT_FALSE(std::isnan(transition->duration(30)));
  }
}

TEST(Transition, WithoutEffectHasALengthAndMovesEdgesToItsMiddle) {
  // The edges on both sides of the transition are open. Its middle is 90 plus half of 21 rounded
  // down, which is 100, so the first clip has to end there and the second to start there.
  ModelHarness model(sequenceXml({clipItem("a", 0, -1, 0, 100, fileElement("a", "a.mov")) +
                                  transitionItem(90, 111, "center", false, 0) +
                                  clipItem("b", -1, 600, 0, 500, "<file id='a'/>")},
                                 {}),
                     ModelHarness::kAafOptions, true);
  FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
  // Nothing has to be filled between these items, so the indices 0, 1 and 2 mean the same clips
  // before and after the walk.
  FcpEffectClip* transition = static_cast<FcpEffectClip*>(list->clips().getAt(1));
  EXPECT_EQ(transition->effect(), nullptr);
  EXPECT_DOUBLE_EQ(transition->duration(25), 21) << "length and timebase are read without an effect";
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  EXPECT_DOUBLE_EQ(list->clips().getAt(0)->end(), 100);
  EXPECT_DOUBLE_EQ(list->clips().getAt(2)->start(), 100);
  // The item carries no rate, yet after the walk it reports 25, which is also the sequence's
  // timebase.
  EXPECT_EQ(transition->transitionTimebase(), 25);
  // The transition stays in the list but is not written; the log line is what tells the user that
  // it was dropped.
  EXPECT_EQ(linesWith(calls, "CreateTransition").size(), 0u);
  EXPECT_EQ(model.logCount("** transition effect ignored [90,111]\n"), 1);
  // A length worked out with a missing timebase would show up in the calls as "nan".
  EXPECT_EQ(calls.find("nan"), std::string::npos);
}

TEST(Transition, NeighbourEdgesWithAnEffect) {
  // A previous end of -1 takes the transition's end; a defined next start stays.
  ModelHarness model(sequenceXml({clipItem("a", 0, -1, 0, 110, fileElement("a", "a.mov")) +
                                  transitionItem(90, 110, "center") +
                                  clipItem("b", 95, 600, 0, 505, "<file id='a'/>")},
                                 {}),
                     ModelHarness::kAafOptions, true);
  // Before this the first clip's end is still -1, as read from the XML.
  model.walk(RecordingExport::Format::Aaf);
  FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
  EXPECT_DOUBLE_EQ(list->clips().getAt(0)->end(), 110);
  // The second clip ends at 600 with the sequence, so no filler follows it and the last clip of
  // the list is the one to look at.
  FcpBaseClip* next = list->clips().getAt(list->clips().count() - 1);
  EXPECT_STREQ(next->name(), "b");
  // The start of 95 lies inside the transition's 90 to 110. It is kept because only an open edge
  // takes its value from the transition.
  EXPECT_DOUBLE_EQ(next->start(), 95);
}

TEST(Transition, UntranslatableBecomesDissolveOrCrossFade) {
  std::string video =
      "<transitionitem>" + rate() + "<start>0</start><end>20</end><alignment>center</alignment><effect>"
      "<name>Scale</name><effectid>Scale</effectid><mediatype>video</mediatype></effect></transitionitem>";
  std::string audio =
      "<transitionitem>" + rate() + "<start>0</start><end>20</end><alignment>center</alignment><effect>"
      "<name>Scale</name><effectid>Scale</effectid><mediatype>audio</mediatype></effect></transitionitem>";
  // The transitions' own effect is not written: each is replaced by the
  // kind of a dissolve or a cross fade.
  StandInEffectFactory effects;
  // The factory is prepared before the model is built, because the transitions' effects are made
  // while the XML is read. No walk runs here, and the list of made effects is already complete.
  effects.kindsByName = {{"Scale", 16}};
  effects.notExportable = {16};
  ModelHarness model(sequenceXml({video}, {audio}), ModelHarness::kOmfOptions, true);
  FcpEffectClip* v =
      static_cast<FcpEffectClip*>(videoTrack(model.sequence())->clipLists().getAt(0)->clips().getAt(0));
  FcpEffectClip* a =
      static_cast<FcpEffectClip*>(audioTrack(model.sequence())->clipLists().getAt(0)->clips().getAt(0));
  ASSERT_NE(v->effect(), nullptr);
  ASSERT_NE(a->effect(), nullptr);
  // The replacement depends on the track's data kind: the same untranslatable effect becomes kind
  // 31 on video and kind 39 on audio.
  EXPECT_EQ(v->effect()->getKind(), 31);
  EXPECT_EQ(a->effect()->getKind(), 39);
  EXPECT_EQ(model.eventCount(309), 2);
  EXPECT_NE(FcpExportContext::instance().record.warnings & 0x800, 0u);
  // The order matters: for each transition the effect from the XML is made first, found to be not
  // exportable, and then followed by its replacement.
  EXPECT_EQ(effects.made, (std::vector<std::string>{"node 'Scale' video transition", "kind 31",
                                                     "node 'Scale' audio transition", "kind 39"}));
}

// --- tracks, slots and labels ----------------------------------------------

TEST(Track, ThreeVideoListsShareOneScopeThreeAudioListsGetSlots) {
  std::string fa = fileElement("a", "a.mov");
  // The first video clip carries the file's description and the other five refer to it. Each list
  // is covered from 0 to 600, so no fillers or scope references come into the calls.
  std::string clip = clipItem("a", 0, 600, 0, 600, fa);
  std::string ref = clipItem("a", 0, 600, 0, 600, "<file id='a'/>");
  ModelHarness model(sequenceXml({clip, ref, ref}, {ref, ref, ref}), ModelHarness::kAafOptions, true);
  std::string calls = compositionCalls(model.walk(RecordingExport::Format::Aaf));
  EXPECT_EQ(linesWith(calls, "CreateNestedScope def='Picture' length=600 kind=1").size(), 1u);
  EXPECT_EQ(linesWith(calls, "AppendNestedScopeSegment").size(), 3u);
  std::vector<std::string> slots = linesWith(calls, "AppendTimelineSlot");
  // Three video lists share one slot through the scope and three audio lists take one each, which
  // makes four. Slot numbers run on across both kinds, from 2 to 5, while the physical number
  // starts again at 1 for sound.
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_NE(slots[0].find("segment=scope#"), std::string::npos);
  EXPECT_NE(slots[0].find("kind=1 slot=2 physical=1"), std::string::npos);
  EXPECT_NE(slots[1].find("kind=2 slot=3 physical=1"), std::string::npos);
  EXPECT_NE(slots[2].find("kind=2 slot=4 physical=2"), std::string::npos);
  EXPECT_NE(slots[3].find("kind=2 slot=5 physical=3"), std::string::npos);
  // The upper video lists refer to the list below where nothing is.
  EXPECT_EQ(linesWith(calls, "CreateScopeReference").size(), 0u);
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

TEST(Track, LabelsAndCounts) {
  std::string fa = fileElement("a", "a.mov");
  // The middle audio track is empty on purpose: it still takes part in the numbering, but not in
  // the count of lists that hold a clip.
  ModelHarness model(sequenceXml({clipItem("v", 0, 10, 0, 10, fa)},
                                 {clipItem("a1", 0, 10, 0, 10, "<file id='a'/>"), "",
                                  clipItem("a2", 0, 10, 0, 10, "<file id='a'/>")}),
                     ModelHarness::kAafOptions, true);
  FcpTrack* audio = audioTrack(model.sequence());
  FcpBaseClip* second = audio->clipLists().getAt(2)->clips().getAt(0);
  // The buffer is read as well as written, so it has to start as a valid string. When it is empty
  // the label stands alone, otherwise the label is added after a colon: "Seq" becomes "Seq:A3".
  char label[32] = "";
  EXPECT_TRUE(audio->trackLabel(second, label, sizeof label));
  EXPECT_STREQ(label, "A3");
  char named[32] = "Seq";
  EXPECT_TRUE(audio->trackLabel(second, named, sizeof named));
  EXPECT_STREQ(named, "Seq:A3");
  char other[32] = "";
  // The sequence is not a clip of this track, so no number can be found and the label gets a
  // question mark.
  audio->trackLabel(model.sequence(), other, sizeof other);
  EXPECT_STREQ(other, "A?");
  // Empty lists count here, so the answer is 3 where count() gives 2. The label above follows this
  // numbering: the clip at list index 2 is on A3.
  EXPECT_EQ(audio->trackCount(2), 3);
  EXPECT_EQ(audio->count(2), 2) << "lists that hold a clip";
  EXPECT_EQ(model.sequence()->trackCount(2), 3);
  EXPECT_TRUE(audio->isFirst(audio->clipLists().getAt(0)));
  EXPECT_FALSE(audio->isFirst(audio->clipLists().getAt(1)));
  // A null list is answered with false and not taken for the first.
  EXPECT_FALSE(audio->isFirst(nullptr));
  EXPECT_EQ(model.sequence()->firstFileClip(2), audio->clipLists().getAt(0)->clips().getAt(0));
}

TEST(Media, OptionsChooseDescriptionsAndDataKinds) {
  std::string fa = fileElement("a", "a.mov");
  std::string xml = sequenceXml({clipItem("v", 0, 600, 0, 600, fa)}, {clipItem("a", 0, 600, 0, 600, "<file id='a'/>")});
  // OptVideo is missing from these options, so the video track of the XML is never turned into a
  // description and video() stays null, although the XML has one.
  ModelHarness audioOnly(xml, OptAaf | OptAudio | OptAafEffects, true);
  EXPECT_EQ(audioOnly.sequence()->media()->video(), nullptr);
  EXPECT_NE(audioOnly.sequence()->media()->audio(), nullptr);
  EXPECT_EQ(audioOnly.sequence()->firstFileClip(1), nullptr);
  EXPECT_NE(audioOnly.sequence()->firstFileClip(2), nullptr);
  // The file's source mob still describes its picture; the composition has none.
  std::string calls = compositionCalls(audioOnly.walk(RecordingExport::Format::Aaf));
  EXPECT_EQ(linesWith(calls, "kind=1").size(), 0u);
  // The walk's line about ignored video tracks needs a video description to ignore.
  EXPECT_EQ(audioOnly.logCount("video tracks ignored"), 0) << "no description, no line";

  // An audio description without "sampleRate" answers the sequence's (absent: -1).
  EXPECT_DOUBLE_EQ(audioOnly.sequence()->media()->audio()->sampleRate(), -1.0);
}

TEST(Media, PhasesReachTracksWithTheirDataKind) {
  // Phase 8 reaches the tracks of both descriptions with data kind 0; phase 6
  // only the video tracks, phase 7 only the audio tracks.
  std::string fa = fileElement("a", "a.mov");
  ModelHarness model(sequenceXml({clipItem("v", 0, 600, 0, 600, fa)}, {clipItem("a", 0, 600, 0, 600, "<file id='a'/>")}),
                     ModelHarness::kAafOptions, true);
  FcpExportContext& context = FcpExportContext::instance();
  // The phases are driven by hand on a writer of its own, so the harness's walk and its log play
  // no part.
  RecordingExport writer(RecordingExport::Format::Aaf, &context, model.sequence(), context.options);
  struct Seen {
    int phase;
    uint32_t kind;
    int type;
  };
  std::vector<Seen> seen;
  // Stands in for a clip list and notes each call. Returning 0 lets the export go on to the next
  // list.
  class Spy : public FcpClipList {
   public:
    Spy(int type, std::vector<Seen>* log) : FcpClipList(type, nullptr, nullptr), log_(log) {}
    int exportPhase(FcpBaseExport* w, int phase, void*, double) override {
      // The data kind is noted during the call, because the media sets it for the time of the
      // phase and puts it back afterwards. Looking at the writer after the phase would always show
      // 0.
      log_->push_back({phase, w->currentDataKind, mediaType()});
      return 0;
    }
    std::vector<Seen>* log_;
  };
  videoTrack(model.sequence())->addClipList(new Spy(1, &seen));
  audioTrack(model.sequence())->addClipList(new Spy(2, &seen));
  for (int phase : {6, 7, 8}) model.sequence()->media()->exportPhase(&writer, phase, nullptr, 600);
  // Phase 6 reaches the video spy, phase 7 the audio spy and phase 8 both, which gives 1 + 1 + 2
  // entries. A phase that reached the wrong track would change the count or the types.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].phase, 6);
  EXPECT_EQ(seen[0].type, 1);
  EXPECT_EQ(seen[0].kind, 1u);
  EXPECT_EQ(seen[1].phase, 7);
  EXPECT_EQ(seen[1].type, 2);
  EXPECT_EQ(seen[1].kind, 2u);
  // The type is not checked for phase 8, so the order in which the two descriptions are visited is
  // left open.
  EXPECT_EQ(seen[2].phase, 8);
  EXPECT_EQ(seen[2].kind, 0u);
  EXPECT_EQ(seen[3].phase, 8);
  EXPECT_EQ(seen[3].kind, 0u);
  EXPECT_EQ(writer.currentDataKind, 0u) << "restored afterwards";
}

// --- markers -------------------------------------------------------------------

TEST(Marker, TextsPositionsAndSlots) {
  std::string fa = fileElement("a", "a.mov");
  // A marker at 12 in a clip that starts at 100 with an in point of 10 lands at 100 + 12 - 10 =
  // 102. Name and comment are joined as "[n]c", and the tab and line break at the comment's end
  // are cut off.
  std::string v1 = clipItem("v1", 100, 200, 10, 110, fa, markerElement("n", "c\t\n", 12));
  // Without a name the comment stands alone, with no brackets.
  std::string v2 = clipItem("v2", 100, 200, 0, 100, "<file id='a'/>", markerElement("", "only comment", 50));
  // Two markers with the same text at the same position: one is written and the other is dropped
  // with a log line.
  std::string a1 = clipItem("a1", 100, 200, 0, 100, "<file id='a'/>",
                            markerElement("dup", "", 30) + markerElement("dup", "", 30) +
                                "<sourcetrack><mediatype>audio</mediatype><trackindex>1</trackindex></sourcetrack>");
  std::string a2 = clipItem("a2", 100, 200, 0, 100, "<file id='a'/>", markerElement("", "", 40));
  // In a sequence of 600 frames the valid positions are 0 to 599. The markers at 600 and -1 lie
  // outside and are refused while the model is built, with one event each.
  std::string sequenceMarkers = markerElement("seq", "", 0) + markerElement("end", "", 599) +
                                markerElement("past", "", 600) + markerElement("neg", "", -1);
  ModelHarness model(sequenceXml({v1, v2}, {a1, a2}, 600, sequenceMarkers), ModelHarness::kAafOptions, true);
  EXPECT_EQ(model.eventCount(345), 2);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  // Compared by index below, so the order in which the markers are written is part of what is
  // tested, not only their contents.
  std::vector<std::string> markers = linesWith(calls, "AddCommentMarker");
  const char* expected[] = {
      // The sequence's markers on the first track, event slot 1001.
      "slot=1001 rate=25000/1000 comment='seq' position=0 described=1 physical=1",
      // Video clip markers: 1002 + track number - 1, the clip's record time.
      "slot=1002 rate=25000/1000 comment='[n]c' position=102 described=2 physical=1",
      "slot=1003 rate=25000/1000 comment='only comment' position=150 described=2 physical=2",
      "slot=1001 rate=25000/1000 comment='end' position=599 described=1 physical=1",
      // Audio markers above the video ones: the counter is 1002 + 2 = 1004.
      "slot=1004 rate=25000/1000 comment='dup' position=130 described=3 physical=1",
      "slot=1005 rate=25000/1000 comment='' position=140 described=4 physical=2",
  };
  ASSERT_EQ(markers.size(), sizeof expected / sizeof expected[0]) << calls;
  for (size_t i = 0; i < markers.size(); ++i) EXPECT_NE(markers[i].find(expected[i]), std::string::npos) << markers[i];
  EXPECT_EQ(model.logCount("   dropping duplicate mkr 'dup'\n"), 1);
  // The counter starts at 1002 and moves up by the two video tracks. The audio slots are worked
  // out from it, so 1005 for the second audio track does not move it further.
  EXPECT_EQ(markerSlotCounter(), 1004);
}

TEST(Marker, DeleteMarkerOfOwnerRemovesEveryMarkerOfTheOwner) {
  std::string fa = fileElement("a", "a.mov");
  // Both clips put their markers into the one list of the export context, three from the first and
  // one from the second.
  std::string v1 = clipItem("v1", 100, 200, 0, 100, fa,
                            markerElement("one", "", 10) + markerElement("two", "", 20) + markerElement("three", "", 30));
  std::string v2 = clipItem("v2", 300, 400, 0, 100, "<file id='a'/>", markerElement("other", "", 10));
  ModelHarness model(sequenceXml({v1 + v2}, {}), ModelHarness::kAafOptions, true);
  TList<FcpxMarker>* markers = FcpExportContext::instance().markers;
  ASSERT_NE(markers, nullptr);
  ASSERT_EQ(markers->count(), 4);
  FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
  FcpBaseClip* first = list->clips().getAt(0);
  // The result says whether something was removed, not how many: three markers go and it returns
  // 1. With none left for this owner the second call returns 0.
  EXPECT_EQ(DeleteMarkerOfOwner(first), 1);
  ASSERT_EQ(markers->count(), 1);
  EXPECT_STREQ(markers->getAt(0)->text(), "other");
  EXPECT_EQ(DeleteMarkerOfOwner(first), 0);
  // A clip that goes away takes its markers with it.
  FcpBaseClip* second = list->clips().getAt(1);
  // The clip is taken off the list before it is deleted, so that the list is not left with a
  // pointer to a clip that is gone.
  list->clips().remove(second);
  delete second;
  EXPECT_EQ(markers->count(), 0);
}

TEST(Marker, MasterComments) {
  // Declared before the document and the comments, so it outlives both of them when the test ends.
  TarnXmlScope scope;
  std::string xml =
      "<clipitem><comments><mastercomment1>one\t\t</mastercomment1><mastercomment2>\n</mastercomment2>"
      "<mastercomment4>four</mastercomment4></comments></clipitem>";
  FcpxXmlDoc doc(xml.data(), xml.size());
  FcpMasterComments comments(doc.root(), nullptr);
  // A known name gives a string in each case: trailing tabs are cut, a comment of just a line
  // break becomes empty, and so does number 3, which the XML leaves out.
  EXPECT_STREQ(comments.getComment("Master Comment 1"), "one");
  EXPECT_STREQ(comments.getComment("Master Comment 2"), "");
  EXPECT_STREQ(comments.getComment("Master Comment 3"), "");
  EXPECT_STREQ(comments.getComment("Master Comment 4"), "four");
  // Names are compared with their case. An unknown name and a null one both give null, which is
  // how a caller tells them from an empty comment.
  EXPECT_EQ(comments.getComment("master comment 1"), nullptr);
  EXPECT_EQ(comments.getComment(nullptr), nullptr);
  EXPECT_EQ(comments.dump(stdout, 0, 0), 0);
}

// --- sequences -----------------------------------------------------------------

TEST(Sequence, InAndOutPoints) {
  // A value of -1 counts as not set, just like a missing element, and with both unset nothing is
  // cut or written. If one of them is set, the other takes the sequence's own edge: an out point
  // of 200 alone gives 0 to 200, an in point of 50 alone gives 50 to 300.
  struct Case {
    const char* inOut;
    bool cut;
    const char* written;
  } cases[] = {
      {"<in>-1</in><out>-1</out>", false, nullptr},
      {"", false, nullptr},
      {"<in>10</in><out>200</out>", true, "SetCompositionStartEnd mob=mob#1 start=10 end=200"},
      {"<in>-1</in><out>200</out>", true, "SetCompositionStartEnd mob=mob#1 start=0 end=200"},
      {"<in>50</in><out>-1</out>", true, "SetCompositionStartEnd mob=mob#1 start=50 end=300"},
  };
  for (const Case& c : cases) {
    ModelHarness model(sequenceXml({}, {}, 300, "", c.inOut), ModelHarness::kAafOptions, true);
    EXPECT_EQ((model.sequence()->flags & FcpSequence::kInOutCut) != 0, c.cut) << c.inOut;
    // The cut is kept beside the duration and does not shorten it: a range of 10 to 200 still
    // reports 300.
    EXPECT_DOUBLE_EQ(model.sequence()->duration(0), 300) << c.inOut;
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    std::vector<std::string> lines = linesWith(calls, "SetCompositionStartEnd");
    if (c.written) {
      ASSERT_EQ(lines.size(), 1u) << c.inOut;
      EXPECT_NE(lines[0].find(c.written), std::string::npos) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << c.inOut;
    }
  }
}

TEST(Sequence, WithoutMediaAndDefaults) {
  // The format element is there but names neither width nor height, so both fall back to their
  // defaults and each fallback is logged.
  std::string xml = "<xmeml><sequence id='e'><name>Empty</name><duration>100</duration>" + rate(24) +
                    "<media><video><format><samplecharacteristics></samplecharacteristics></format></video></media>"
                    "</sequence></xmeml>";
  ModelHarness model(xml, ModelHarness::kAafOptions, true);
  FcpSequence* sequence = model.sequence();
  int width = 0, height = 0;
  EXPECT_TRUE(sequence->frameSize(&width, &height));
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(model.logCount("** jamming sequence width 720\n"), 1);
  EXPECT_EQ(model.logCount("** jamming sequence height 480\n"), 1);
  // A rate read from the XML is written over 1000, so 24 gives 24000/1000; the fallback for a
  // missing rate further down is 30/1.
  EXPECT_EQ(sequence->editRate(), (Rational{24000, 1000}));
  EXPECT_DOUBLE_EQ(sequence->sampleRate(), -1.0);

  ModelHarness bare("<xmeml><sequence id='b'><name>Bare</name><duration>10</duration></sequence></xmeml>",
                    ModelHarness::kOmfOptions, true);
  EXPECT_EQ(bare.sequence()->media(), nullptr);
  // Without media the sequence still reports one track, so a caller cannot take a count of 1 as
  // proof that there is media to look into.
  EXPECT_EQ(bare.sequence()->trackCount(1), 1);
  EXPECT_EQ(bare.sequence()->firstFileClip(1), nullptr);
  EXPECT_EQ(bare.sequence()->editRate(), (Rational{30, 1})) << "a missing timebase counts as 30";
  EXPECT_EQ(bare.sequence()->timebase(), 30);
  std::string calls = bare.walk(RecordingExport::Format::Omf);
  std::vector<std::string> timecode = linesWith(calls, "AddTimecodeSlot");
  ASSERT_EQ(timecode.size(), 1u) << calls;
  EXPECT_NE(timecode[0].find(" rate=30/1 "), std::string::npos) << timecode[0];
  EXPECT_NE(timecode[0].find(" fps=30 "), std::string::npos) << "the timecode counts at the rate" << timecode[0];
}

// The nested fixture: "Inner" whole on V1 at 0..300, then its repeat trimmed
// to 50 frames at 300..350, and on A1 once more.
const char* const kNested = "xmeml/nested-repeat.xml";

// Gives null when the item at that index is not a nested clip. The index counts the items of the
// first video list, so it holds as long as nothing is put in or taken out before it.
FcpSubClip* subClipAt(FcpSequence* top, int index) {
  return dynamic_cast<FcpSubClip*>(videoTrack(top)->clipLists().getAt(0)->clips().getAt(index));
}

TEST(Sequence, RepeatSharesFirstInstance) {
  ModelHarness model(std::string(VANTREL_FIXTURES) + "/" + kNested, ModelHarness::kAafOptions);
  FcpSequence* first = subClipAt(model.sequence(), 0)->nestedSequence();
  FcpSequence* repeat = subClipAt(model.sequence(), 1)->nestedSequence();
  EXPECT_FALSE(first->isRepeat());
  EXPECT_TRUE(repeat->isRepeat());
  EXPECT_EQ(repeat->firstInstance(), first);
  // The two sequences share one media object and only the first instance owns it; if both did, it
  // would be deleted twice.
  EXPECT_EQ(repeat->media(), first->media());
  EXPECT_FALSE(repeat->ownsMedia());
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  EXPECT_EQ(model.logCount("   -- dupl sequence 'Inner trimmed'\n"), 1);
  // These hold after the walk, since the composition mob is created by it. The repeat has no mob
  // of its own and answers with that of the first instance.
  EXPECT_EQ(repeat->compositionMob(), first->compositionMob());
  EXPECT_EQ(repeat->cmobTrackCount(), first->cmobTrackCount());
  EXPECT_EQ(repeat->rootCompositionMob(), first->compositionMob());
  // Only the first instance writes the nested composition.
  EXPECT_EQ(linesWith(calls, "usage=22").size(), 1u);
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

// A nest used only from audio tracks (its two channels on A1 and A2, the
// second use a repeat): the first use fills the composition mob it made
// with the nest's sound slots, the slots both uses' source clips name.
TEST(Sequence, AnAudioOnlyNestFillsItsComposition) {
  // Builds one use of the nest. The first has to be called with whole set, so that it carries the
  // sequence's contents; a later use holds just the id, which makes it a repeat.
  auto use = [](int channel, bool whole) {
    std::string sequence =
        whole ? "<sequence id='n'><name>Sound nest</name><duration>200</duration>" + rate() +
                    "<media><audio><track>" + clipItem("x", 0, 200, 0, 200, fileElement("a", "a.mov")) +
                    "</track><track>" + clipItem("y", 0, 200, 0, 200, "<file id='a'/>") +
                    "</track></audio></media></sequence>"
              : std::string("<sequence id='n'/>");
    return "<clipitem><name>Sound nest</name><duration>200</duration>" + rate() +
           "<start>0</start><end>200</end><in>0</in><out>200</out>" + sequence +
           "<sourcetrack><mediatype>audio</mediatype><trackindex>" + std::to_string(channel) +
           "</trackindex></sourcetrack></clipitem>";
  };
  // The second set of options is put together from single flags, and the nest must come out the
  // same with both.
  for (uint32_t options : {ModelHarness::kAafOptions, uint32_t(OptAaf | OptVideo | OptAudio | OptAafEffects)}) {
    SCOPED_TRACE(options);
    ModelHarness model(sequenceXml({}, {use(1, true), use(2, false)}, 200), options, true);
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    std::vector<std::string> nests = linesWith(calls, "usage=22");
    ASSERT_EQ(nests.size(), 1u) << calls;
    // The call's last word is the handle it returned. The searches below add a space after it, so
    // that a handle such as mob#1 does not also match mob#12.
    std::string mob = nests[0].substr(nests[0].rfind(' ') + 1);
    // The slots the nest's composition gets, and those its uses name.
    std::vector<std::string> slots, named;
    for (const std::string& l : linesWith(calls, "AppendTimelineSlot mob=" + mob + " ")) {
      // Takes one character after the six of " slot=", which is enough while slot numbers have a
      // single digit.
      slots.push_back(l.substr(l.find(" slot=") + 6, 1));
    }
    for (const std::string& l : linesWith(calls, " target=" + mob + " ")) {
      named.push_back(l.substr(l.find(" slot=") + 6, 1));
    }
    EXPECT_EQ(slots, (std::vector<std::string>{"3", "4"})) << calls;
    // The use of channel 1 names slot 3 and the use of channel 2 slot 4, the same slots the nest's
    // composition received. A use naming a slot that was never appended would point to nothing.
    EXPECT_EQ(named, (std::vector<std::string>{"3", "4"})) << calls;
  }
}

TEST(Sequence, NestedSequencesWithoutAnIdAreNotRepeats) {
  // Two different nested edits that carry no id: each is built from its own
  // element, with its own media; a third with an id is built as well.
  auto nested = [](const std::string& name, double start, double end, const std::string& id,
                   const std::string& clip) {
    std::ostringstream s;
    // The id is put in as it stands, with its leading space, so an empty string leaves the
    // attribute out. The nest is used whole: out is end minus start, which is also its duration.
    s << "<clipitem><name>" << name << "</name>" << rate() << "<start>" << start << "</start><end>" << end
      << "</end><in>0</in><out>" << end - start << "</out><sequence" << id << "><name>" << name
      << "</name><duration>" << end - start << "</duration>" << rate()
      << "<media><video><track>" << clip << "</track></video></media></sequence></clipitem>";
    return s.str();
  };
  std::string fa = fileElement("a", "a.mov");
  std::string ref = "<file id='a'/>";
  std::string track = nested("One", 0, 100, "", clipItem("x", 0, 100, 0, 100, fa)) +
                      nested("Two", 100, 300, "", clipItem("y", 0, 200, 0, 200, ref)) +
                      nested("Three", 300, 600, " id='three'", clipItem("z", 0, 300, 0, 300, ref));
  ModelHarness model(sequenceXml({track}, {}), ModelHarness::kAafOptions, true);
  FcpSequence* one = subClipAt(model.sequence(), 0)->nestedSequence();
  FcpSequence* two = subClipAt(model.sequence(), 1)->nestedSequence();
  FcpSequence* three = subClipAt(model.sequence(), 2)->nestedSequence();
  for (FcpSequence* s : {one, two, three}) {
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isRepeat()) << s->name();
    // Two nests without an id must not be matched with each other because both ids are missing;
    // otherwise the second would show the clips of the first.
    EXPECT_EQ(s->firstInstance(), nullptr) << s->name();
    EXPECT_TRUE(s->ownsMedia()) << s->name();
  }
  // The durations differ as well, 100 and 200 frames, so a mix-up between the two would show in
  // the numbers.
  EXPECT_NE(one->media(), two->media());
  EXPECT_DOUBLE_EQ(one->durationRecord().frames, 100);
  EXPECT_DOUBLE_EQ(two->durationRecord().frames, 200);
  FcpBaseClip* inner = videoTrack(two)->clipLists().getAt(0)->clips().getAt(0);
  EXPECT_STREQ(inner->name(), "y") << "the second edit keeps its own clips";
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  EXPECT_EQ(model.logCount("dupl sequence"), 0);
  EXPECT_EQ(linesWith(calls, "usage=22").size(), 3u) << "every nested edit writes its composition";
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

TEST(Sequence, TrimmedRepeatGetsItsOwnDummyMediaAndNothingDangles) {
  // With these options a trimmed use of a nest cannot share the first instance's media, unlike
  // with kAafOptions, where the same fixture gives a plain repeat.
  for (uint32_t options : {ModelHarness::kOmfOptions, ModelHarness::kAvidOptions}) {
    ModelHarness model(std::string(VANTREL_FIXTURES) + "/" + kNested, options);
    FcpSubClip* firstClip = subClipAt(model.sequence(), 0);
    FcpSequence* first = firstClip->nestedSequence();
    FcpSequence* trimmed = subClipAt(model.sequence(), 1)->nestedSequence();
    ASSERT_NE(first->media(), nullptr);
    EXPECT_TRUE(first->ownsMedia());
    EXPECT_FALSE(trimmed->isRepeat());
    EXPECT_EQ(trimmed->firstInstance(), nullptr);
    // The trimmed use is marked as dummy media and owns it, so each of the two sequences deletes
    // its own media and neither depends on the other's lifetime.
    EXPECT_TRUE(trimmed->flags & FcpSequence::kDummyMedia);
    EXPECT_TRUE(trimmed->ownsMedia());
    EXPECT_NE(trimmed->media(), first->media()) << "the repeat built its own";
    EXPECT_DOUBLE_EQ(trimmed->durationRecord().frames, 50);
    EXPECT_EQ(trimmed->media()->count(1), 1);
    // One video and two audio lists, which the log line gives as V1A2, with the 50 frames of the
    // trimmed use at a timebase of 25.
    EXPECT_EQ(trimmed->media()->count(2), 2);
    EXPECT_EQ(model.eventCount(313), 1);
    EXPECT_EQ(model.logCount("** dummy media created [50 :25] V1A2\n"), 1);
    // The first instance's media is whole and still walks.
    EXPECT_EQ(first->media()->count(1), 1);
    model.walk(options & OptOmf ? RecordingExport::Format::Omf : RecordingExport::Format::Aaf);
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  }
}

TEST(Sequence, DummyMediaHasVideoEvenWithoutVideoInTheExport) {
  // Without OptVideo no video description is read from the XML, but the dummy
  // media of a trimmed nested sequence has one, and its walk says so.
  {
    // In a block of its own, so that this harness is gone before the next one is built on the same
    // export context.
    ModelHarness model(std::string(VANTREL_FIXTURES) + "/" + kNested, OptOmf | OptAudio | OptOmfEffects);
    EXPECT_EQ(model.sequence()->media()->video(), nullptr);
    model.walk(RecordingExport::Format::Omf);
    EXPECT_EQ(model.logCount("** video tracks ignored.\n"), 0) << "nothing of the kind was built";
  }
  // This model is read with video, but the writer below is given options without it. That brings a
  // video description together with an export that does not want it.
  ModelHarness avid(std::string(VANTREL_FIXTURES) + "/" + kNested, ModelHarness::kOmfOptions);
  FcpSequence* trimmed = subClipAt(avid.sequence(), 1)->nestedSequence();
  ASSERT_NE(trimmed->media()->video(), nullptr);
  RecordingExport writer(RecordingExport::Format::Omf, &FcpExportContext::instance(), avid.sequence(),
                         OptOmf | OptAudio | OptOmfEffects);
  // Phase 5 is called on the trimmed sequence alone, so the single log line comes from its dummy
  // media and not from the outer sequence.
  trimmed->exportPhase(&writer, 5, nullptr, 0);
  EXPECT_EQ(avid.logCount("** video tracks ignored.\n"), 1);
}

TEST(Sequence, RepeatForgetsAFirstInstanceThatGoesAway) {
  ModelHarness model(std::string(VANTREL_FIXTURES) + "/" + kNested, ModelHarness::kAafOptions);
  FcpClipList* list = videoTrack(model.sequence())->clipLists().getAt(0);
  FcpSubClip* firstClip = subClipAt(model.sequence(), 0);
  // Fetched before the first clip is removed, because the indices of the list move down
  // afterwards.
  FcpSequence* repeat = subClipAt(model.sequence(), 1)->nestedSequence();
  list->clips().remove(firstClip);
  // Deleting the clip takes its nested sequence along, and with it the media that the repeat was
  // sharing. The repeat has to drop its pointers at that moment, or the calls below would reach
  // into freed memory.
  delete firstClip;
  EXPECT_EQ(repeat->media(), nullptr);
  EXPECT_EQ(repeat->firstInstance(), nullptr);
  // Values that the repeat used to pass on from the first instance now come back as zero, null or
  // false, so a caller needs no check of its own before asking.
  EXPECT_EQ(repeat->cmobTrackCount(), 0);
  EXPECT_EQ(repeat->compositionMob(), 0u);
  EXPECT_FALSE(repeat->hasFlag(0x400000, nullptr));
}

}  // namespace
