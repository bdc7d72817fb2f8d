// Compositions that cover the whole edit: a sequence whose items reach past
// its duration, the layers of a nested scope, and clips of one track that
// overlap with no transition between them, in the AAF and the OMF walk.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/FcpBaseFileClip.h"
#include "model/FcpClipList.h"
#include "model/FcpExportContext.h"
#include "model/FcpSequence.h"
#include "model/FcpTrack.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TranslatedEffects.h"

using namespace cliptest;

namespace {

struct Walk {
  const char* name;
  uint32_t options;
  RecordingExport::Format format;
};

const Walk kWalks[] = {
    {"aaf", ModelHarness::kAafOptions, RecordingExport::Format::Aaf},
    {"avid", ModelHarness::kAvidOptions, RecordingExport::Format::Aaf},
    {"omf", ModelHarness::kOmfOptions, RecordingExport::Format::Omf},
};

// A document of one sequence: its duration, "in" and "out" (none when
// negative), the items of its video and audio tracks and more children.
std::string documentXml(const std::vector<std::string>& video, const std::vector<std::string>& audio, double duration,
                        double in = -2, double out = -2, const std::string& extra = "") {
  std::ostringstream s;
  s << "<xmeml version='4'><sequence id='s'><name>Seq</name><duration>" << duration << "</duration>" << rate();
  if (in > -2) s << "<in>" << in << "</in>";
  if (out > -2) s << "<out>" << out << "</out>";
  s << "<media><video><format><samplecharacteristics><width>1920</width><height>1080</height>"
       "</samplecharacteristics></format>";
  for (const std::string& t : video) s << "<track>" << t << "</track>";
  s << "</video><audio>";
  for (const std::string& t : audio) s << "<track>" << t << "</track>";
  s << "</audio></media>" << extra << "</sequence></xmeml>";
  return s.str();
}

std::string clip(const std::string& name, double start, double end, double in, double out, bool audio,
                 const std::string& extra = "") {
  ClipSpec c;
  c.name = name;
  c.start = start;
  c.end = end;
  c.in = in;
  c.out = out;
  c.file = name == "first" ? fileXml(FileSpec()) : "<file id='f1'/>";
  c.audioTrack = audio ? 1 : 0;
  c.extra = extra;
  return clipXml(c);
}

std::string dissolve(double start, double end, bool audio) {
  std::ostringstream s;
  s << "<transitionitem>" << rate() << "<start>" << start << "</start><end>" << end
    << "</end><alignment>center</alignment><effect>";
  if (audio) {
    s << "<name>Cross Fade (+3dB)</name><effectid>KGAudioTransCrossFade3dB</effectid>"
         "<effecttype>transition</effecttype><mediatype>audio</mediatype>";
  } else {
    s << "<name>Cross Dissolve</name><effectid>Cross Dissolve</effectid><effectcategory>Dissolve</effectcategory>"
         "<effecttype>transition</effecttype><mediatype>video</mediatype>";
  }
  s << "</effect></transitionitem>";
  return s.str();
}

// What the composition phase wrote, read from the writer's calls: "T" and
// the timecode slot's length, then per timeline slot its length, a nested
// scope's as "L[l1,l2,...]" with the lengths of its layers. A sequence is
// as long as its components, minus the transitions that overlap them.
std::string written(const std::string& calls) {
  size_t from = calls.find("-- phase 11\n");
  if (from == std::string::npos) return "";
  std::istringstream in(calls.substr(from, calls.find("-- phase 12", from) - from));
  std::map<std::string, long> length;
  std::map<std::string, std::vector<std::string>> layers;
  std::string timecode, slots;
  auto value = [](const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return std::string();
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
  };
  auto lengthOf = [&](const std::string& handle) {
    if (!layers.count(handle)) return std::to_string(length[handle]);
    std::string text = std::to_string(length[handle]) + "[";
    for (size_t i = 0; i < layers[handle].size(); ++i) {
      text += (i ? "," : "") + std::to_string(length[layers[handle][i]]);
    }
    return text + "]";
  };
  for (std::string line; std::getline(in, line);) {
    size_t arrow = line.find("-> ");
    std::string made = arrow == std::string::npos ? "" : line.substr(arrow + 3);
    std::string l = value(line, "length");
    if (line.rfind("CreateSequence ", 0) == 0) {
      length[made] = 0;
    } else if (line.rfind("AddTimecodeSlot ", 0) == 0) {
      timecode = "T" + l;
    } else if (!made.empty() && !l.empty()) {
      length[made] = std::stol(l);
      if (line.rfind("CreateNestedScope ", 0) == 0) layers[made];
    } else if (line.rfind("AppendComponent ", 0) == 0) {
      std::string component = value(line, "component");
      length[value(line, "seq")] += component.rfind("trans#", 0) == 0 ? -length[component] : length[component];
    } else if (line.rfind("AppendNestedScopeSegment ", 0) == 0) {
      layers[value(line, "scope")].push_back(value(line, "segment"));
    }
    if (line.rfind("AppendTimelineSlot ", 0) == 0) slots += " " + lengthOf(value(line, "segment"));
  }
  return timecode + slots;
}

int count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// "TYPE start..end" of each clip of the first list of a track, "(hidden)"
// after one that is not written.
std::string layout(FcpSequence* sequence, int type) {
  FcpTrack* track = type == 1 ? sequence->media()->video()->track() : sequence->media()->audio()->track();
  FcpClipList* list = track->clipLists().getAt(0);
  std::string text;
  for (TListIterator<FcpBaseClip> it(list->clips()); FcpBaseClip* clip = it.getCurrent(); it.getNext()) {
    std::ostringstream s;
    s << (text.empty() ? "" : ", ") << clip->typeName() << " " << clip->start() << ".." << clip->end()
      << (list->isCovered(clip) ? " (hidden)" : "");
    text += s.str();
  }
  return text;
}

TEST(Timeline, TheCompositionCoversItemsPastTheDuration) {
  std::string marker = "<marker><name>late</name><in>120</in><out>-1</out></marker>";
  std::string base = clip("first", 0, 100, 0, 100, false);
  std::string over = clip("over", 50, 150, 200, 300, false);
  std::string longAudio = clip("a1", 0, 130, 0, 130, true);
  std::string audio = clip("a2", 0, 100, 0, 100, true);
  struct Case {
    const char* what;
    std::string xml;
    double duration;        // the sequence's duration after it was built
    bool cut;               // its in and out points cut it (flag 0x40000)
    const char* written;    // see written()
    bool markerKept;        // the marker at 120 (AAF exports)
    bool layersLogged;      // the picture layers reach past the duration
  } cases[] = {
      {"items past the duration", documentXml({base, over}, {longAudio, audio}, 100, -2, -2, marker), 150, false,
       "T150 150[150,150] 150 150", true, false},
      {"points of the whole duration", documentXml({base, over}, {longAudio, audio}, 100, 0, 100, marker), 150,
       false, "T150 150[150,150] 150 150", true, false},
      // The points keep the duration: each sound track covers its own items,
      // and the picture layers the furthest of them.
      {"points that cut", documentXml({base, over}, {longAudio, audio}, 100, 10, 90, marker), 100, true,
       "T100 150[150,150] 130 100", false, true},
      {"one video track, points that cut", documentXml({over}, {audio}, 100, 10, 90), 100, true, "T100 150 100",
       false, false},
      {"items within the duration", documentXml({clip("first", 0, 80, 0, 80, false)}, {audio}, 100), 100, false,
       "T100 100 100", false, false},
  };
  for (const Case& c : cases) {
    for (const Walk& w : kWalks) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.name);
      ModelHarness model(c.xml, w.options, true);
      FcpSequence* sequence = model.sequence();
      ASSERT_NE(sequence, nullptr);
      EXPECT_DOUBLE_EQ(sequence->duration(0), c.duration);
      EXPECT_EQ((sequence->flags & FcpSequence::kInOutCut) != 0, c.cut);
      EXPECT_EQ(model.logCount("?? duration 100 of 'Seq' ends before its items"), c.duration > 100 ? 1 : 0);
      std::string calls = model.walk(w.format);
      EXPECT_EQ(written(calls), c.written);
      EXPECT_EQ(model.logCount("?? video tracks reach 150, past the duration 100"), c.layersLogged ? 1 : 0);
      if (w.options & OptAaf) {
        int markers = FcpExportContext::instance().markers ? FcpExportContext::instance().markers->count() : 0;
        EXPECT_EQ(markers, c.markerKept ? 1 : 0);
        EXPECT_EQ(model.eventCount(345), c.xml.find("late") != std::string::npos && !c.markerKept ? 1 : 0);
      }
      EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    }
  }
}

TEST(Timeline, ALaterClipCoversTheTailOfAnEarlierOne) {
  struct Case {
    const char* what;
    std::vector<std::string> (*items)(bool audio);
    double duration;
    const char* layout;    // after the walk
    int earlier;           // the index of the earlier clip of the overlap
    double in, out;        // its source points after the walk
    int sourceClips;       // written
    const char* logged;    // a line of the diagnostic log ("" none)
  } cases[] = {
      {"tail",
       [](bool a) { return std::vector<std::string>{clip("first", 0, 60, 10, 70, a), clip("b", 50, 100, 0, 50, a)}; },
       100, "FILECLIP 0..50, FILECLIP 50..100", 0, 10, 60, 2,
       "** overlapping clips: 'first' 0-60 cut to end at 50 where 'b' starts"},
      {"inside",
       [](bool a) { return std::vector<std::string>{clip("first", 0, 60, 10, 70, a), clip("b", 20, 40, 0, 20, a)}; },
       100, "FILECLIP 0..20, FILECLIP 20..40, FILLCLIP 40..100", 0, 10, 30, 2,
       "** overlapping clips: 40-60 of 'first' after 'b' is lost"},
      {"covered whole",
       [](bool a) { return std::vector<std::string>{clip("first", 10, 40, 10, 40, a), clip("b", 0, 100, 0, 100, a)}; },
       100, "FILECLIP 10..40 (hidden), FILECLIP 0..100", 0, 10, 40, 1,
       "** overlapping clips: 'first' 10-40 lies under 'b' 0-100 and is not written"},
      {"after a transition",
       [](bool a) {
         return std::vector<std::string>{clip("first", 0, -1, 0, 60, a), dissolve(40, 60, a),
                                         clip("b", -1, 100, 100, 160, a), clip("c", 90, 150, 200, 260, a)};
       },
       150, "FILECLIP 0..60, EFFECTCLIP 40..60, FILECLIP 40..90, FILECLIP 90..150", 2, 100, 150, 3,
       "** overlapping clips: 'b' 40-100 cut to end at 90 where 'c' starts"},
      {"touching",
       [](bool a) { return std::vector<std::string>{clip("first", 0, 50, 10, 60, a), clip("b", 50, 100, 0, 50, a)}; },
       100, "FILECLIP 0..50, FILECLIP 50..100", 0, 10, 60, 2, ""},
      {"a slug under a clip",
       [](bool a) {
         return std::vector<std::string>{
             "<clipitem><name>slug</name><start>0</start><end>60</end><in>0</in><out>60</out>"
             "<file id='s'><name>Slug</name><mediaSource>Slug</mediaSource></file></clipitem>",
             clip("first", 50, 100, 0, 50, a)};
       },
       100, "FILLCLIP 0..50, FILECLIP 50..100", -1, 0, 0, 1,
       "** overlapping clips: 'slug' 0-60 cut to end at 50 where 'first' starts"},
  };
  for (const Case& c : cases) {
    for (int type : {1, 2}) {
      for (const Walk& w : kWalks) {
        SCOPED_TRACE(std::string(c.what) + (type == 1 ? ", video, " : ", audio, ") + w.name);
        std::vector<std::string> items = c.items(type == 2);
        std::string track;
        for (const std::string& item : items) track += item;
        ModelHarness model(type == 1 ? documentXml({track}, {}, c.duration) : documentXml({}, {track}, c.duration),
                           w.options, true);
        std::string calls = model.walk(w.format);
        EXPECT_EQ(layout(model.sequence(), type), c.layout);
        // The track is as long as the edit, and nothing after the overlap
        // moves.
        std::string length = std::to_string(static_cast<long>(c.duration));
        EXPECT_EQ(written(calls), "T" + length + " " + length);
        size_t phase11 = calls.find("-- phase 11\n");
        EXPECT_EQ(count(calls.substr(phase11, calls.find("-- phase 12") - phase11), "CreateSourceClip "),
                  c.sourceClips);
        if (c.earlier >= 0) {
          FcpBaseFileClip* earlier = mediaClipAt(model.sequence(), type, 0, c.earlier);
          ASSERT_NE(earlier, nullptr);
          EXPECT_DOUBLE_EQ(earlier->getIn(), c.in);
          EXPECT_DOUBLE_EQ(earlier->getOut(), c.out);
        }
        if (*c.logged) {
          EXPECT_EQ(model.logCount(c.logged), 1) << model.log();
        } else {
          EXPECT_EQ(model.logCount("overlapping clips"), 0) << model.log();
        }
        EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
      }
    }
  }
}

TEST(Timeline, ASpeedClipUnderALaterOneLosesTheSourceFramesItPlayed) {
  // The clip's speed is what the time-remap translation hands it.
  TranslatedEffectsScope translated;
  // At half speed 10 record frames play 5 source frames.
  std::string track = clip("first", 0, 60, 0, 60, false, timeRemap(50)) + clip("b", 50, 100, 0, 50, false);
  double in = 0, out = 0;
  {
    // One harness at a time: the same clip alone first.
    ModelHarness whole(documentXml({clip("first", 0, 60, 0, 60, false, timeRemap(50))}, {}, 100),
                       ModelHarness::kAafOptions, true);
    whole.walk(RecordingExport::Format::Aaf);
    FcpBaseFileClip* full = mediaClipAt(whole.sequence(), 1, 0, 0);
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(full->flags & FcpBaseFileClip::kSpeedEffect);
    in = full->getIn();
    out = full->getOut();
  }

  ModelHarness model(documentXml({track}, {}, 100), ModelHarness::kAafOptions, true);
  std::string calls = model.walk(RecordingExport::Format::Aaf);
  FcpBaseFileClip* cut = mediaClipAt(model.sequence(), 1, 0, 0);
  ASSERT_NE(cut, nullptr);
  EXPECT_DOUBLE_EQ(cut->end(), 50);
  EXPECT_DOUBLE_EQ(cut->getIn(), in);
  EXPECT_DOUBLE_EQ(cut->getOut(), out - 5);
  EXPECT_EQ(written(calls), "T100 100");
}

TEST(Timeline, ANestedSequenceWrittenInPlaceKeepsItsEnd) {
  // OMF and Avid-compatible AAF write the nested sequence's own composition
  // in place of the sub-clip: its length cannot follow a moved end, so the
  // overlap stays (and is logged). Where the nested composition is referred
  // to, the sub-clip's end moves like any clip's.
  std::string nested =
      "<clipitem><name>nest</name><duration>60</duration>" + rate() +
      "<start>0</start><end>60</end><in>0</in><out>60</out><sequence id='n'><name>Nest</name><duration>60"
      "</duration>" +
      rate() + "<media><video><track>" + clip("first", 0, 60, 0, 60, false) +
      "</track></video></media></sequence></clipitem>";
  std::string track = nested + clip("b", 50, 100, 0, 50, false);
  struct Case {
    const Walk& walk;
    double end;  // the sub-clip's end after the walk
  } cases[] = {{kWalks[0], 50}, {kWalks[1], 60}, {kWalks[2], 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.walk.name);
    ModelHarness model(documentXml({track}, {}, 100), c.walk.options, true);
    model.walk(c.walk.format);
    FcpBaseClip* sub = clipAt(model.sequence(), 1, 0, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->typeName(), "SUBCLIP");
    EXPECT_DOUBLE_EQ(sub->end(), c.end);
    EXPECT_EQ(model.logCount("** overlapping clips: 'nest' 0-60 ends under 'b' at 50 and cannot be cut"),
              c.end == 60 ? 1 : 0);
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  }
}

}  // namespace
