// Speed changes and freeze frames: time-remap filters decoded into one
// speed or a new source range for their clips (the shapes of the graph,
// flushes, rounding of graph frames, speeds of 0 and not numbers, reverse
// play of video and of processed audio, the Avid-compatible effect), and
// the freeze frame's parameter in every target.

#include <gtest/gtest.h>

#include <string>

#include "effects/FcpEffect.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpSubClip.h"
#include "model/FcpTrack.h"
#include "model/FcpClipList.h"
#include "model/FcpMedia.h"
#include "model/FcpAudm.h"
#include "model/FcpVidm.h"
#include "share/TListIterator.h"
#include "tests/effects/handler_test_support.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TestLog.h"

using namespace cliptest;
using effecttest::XmlText;
using handlertest::runKind;
using handlertest::Target;
using handlertest::TargetScope;

namespace {

std::string graphKey(const char* kind, double when, double value, bool virtualKey = false) {
  std::ostringstream s;
  s << "<keyframe><when>" << when << "</when><value>" << value << "</value><" << kind << "/>"
    << (virtualKey ? "<speedvirtualkf/>" : "") << "</keyframe>";
  return s.str();
}

std::string graph(const std::string& keys) {
  return "<parameter><parameterid>graphdict</parameterid><name>Time Graph</name>" + keys + "</parameter>";
}

// What a clip's time remap left: the speed effect's kind and parameters
// (or "no effect"), then the clip's speed and source range.
struct Remapped {
  std::string effect;
  double speed = 0, speedIn = 0, speedTail = 0, in = 0, out = 0;
  bool speedFlag = false;
  std::string log;  // the diagnostic log of the model's making
};

Remapped remap(const std::string& filter, uint32_t options = ModelHarness::kAafOptions, bool audio = false,
               double in = 0, double out = 100) {
  ClipSpec spec;
  spec.file = fileXml(FileSpec());
  spec.in = in, spec.out = out;
  spec.extra = filter;
  if (audio) spec.audioTrack = 1;
  std::string track = clipXml(spec);
  ModelHarness model(audio ? sequenceXml({}, {track}) : sequenceXml({track}, {}), options, true);
  Remapped r;
  r.log = model.log();
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), audio ? 2 : 1, 0, 0);
  if (!clip) return r;
  FcpEffect* effect = dynamic_cast<FcpEffect*>(clip->findEffect(41));
  if (!effect) effect = dynamic_cast<FcpEffect*>(clip->findEffect(42));
  r.effect = effect ? "kind " + std::to_string(effect->getKind()) + ": " + effecttest::parameters(effect)
                    : std::string("no effect");
  r.speed = clip->speed, r.speedIn = clip->speedIn, r.speedTail = clip->speedTail;
  r.in = clip->in, r.out = clip->out;
  r.speedFlag = (clip->flags & FcpBaseFileClip::kSpeedEffect) != 0;
  return r;
}

TEST(SpeedHandlers, ConstantSpeedsAndGraphShapes) {
  TestLog log;
  struct Case {
    const char* what;
    std::string filter;
    const char* effect;
    double speed;
  } cases[] = {
      // r = 1 / playback speed: record frames per source frame.
      {"speed 50 without a graph", timeRemap(50), "kind 41: id=1 <double> 2.00; id=2 <double> 0.00", 2.0},
      // Mask 24: the speed between the in and out keys.
      {"in and out keys", timeRemap(100, false, graph(graphKey("speedkfin", 0, 0) + graphKey("speedkfout", 100, 50))),
       "kind 41: id=1 <double> 2.00; id=2 <double> 0.00", 2.0},
      // Mask 88: the same backwards, played in reverse.
      {"in and out keys reversed",
       timeRemap(100, true, graph(graphKey("speedkfin", 0, 50) + graphKey("speedkfout", 100, 0))),
       "kind 41: id=1 <double> -2.00; id=2 <double> 0.00", -2.0},
      // The keys of the shared samples: start, in, out and a virtual end (57).
      {"a whole graph",
       timeRemap(60, false,
                 graph(graphKey("speedkfstart", 0, 0.4, true) + graphKey("speedkfin", 10, 6, true) +
                       graphKey("speedkfout", 110, 66, true) + graphKey("speedkfend", 200, 120, true))),
       "kind 41: id=1 <double> 1.67; id=2 <double> 0.00", 1.0 / 0.6},
      // A start key alone (0x20) is no shape the graph decodes: the filter's
      // own speed is used.
      {"an undecoded graph", timeRemap(25, false, graph(graphKey("speedkfstart", 0, 0))),
       "kind 41: id=1 <double> 4.00; id=2 <double> 0.00", 4.0},
      // Keys at one time give no speed either.
      {"keys at one time", timeRemap(50, false, graph(graphKey("speedkfin", 10, 0) + graphKey("speedkfout", 10, 50))),
       "kind 41: id=1 <double> 2.00; id=2 <double> 0.00", 2.0},
  };
  std::string logs;
  for (const Case& c : cases) {
    Remapped r = remap(c.filter);
    logs += r.log;
    EXPECT_EQ(r.effect, c.effect) << c.what;
    EXPECT_FLOAT_EQ(static_cast<float>(r.speed), static_cast<float>(c.speed)) << c.what;
    EXPECT_TRUE(r.speedFlag) << c.what;
  }
  EXPECT_NE(logs.find("** timeremap decode failed [0x20] Using speed = 0.250000\n"), std::string::npos) << logs;
  EXPECT_NE(logs.find("** timeremap decode failed [0x18] Using speed = 0.500000\n"), std::string::npos) << logs;
  // Without a graph the clip keeps its own source range.
  Remapped plain = remap(timeRemap(50));
  EXPECT_EQ(plain.speedIn, -1.0);
  EXPECT_EQ(plain.speedTail, -1.0);
}

TEST(SpeedHandlers, RangesWithoutASpeed) {
  TestLog log;
  // A graph whose in and out keys hold their own times plays at normal
  // speed: only the clip's source range changes (no speed effect).
  Remapped flushed =
      remap(timeRemap(100, false, graph(graphKey("speedkfin", 20, 20.3) + graphKey("speedkfout", 80, 80.2))));
  EXPECT_EQ(flushed.effect, "no effect");
  EXPECT_FALSE(flushed.speedFlag);
  EXPECT_EQ(flushed.in, 20);
  EXPECT_EQ(flushed.out, 80);
  EXPECT_NE(flushed.log.find("** flush timeremap 1.00 20,20 80,80\n"), std::string::npos) << flushed.log;
  EXPECT_NE(flushed.log.find("   adj in=20 out=80\n"), std::string::npos) << flushed.log;

  // Graph frames: a fraction above 0.9 counts as the next frame.
  struct Round {
    double value;
    double in;
  } rounds[] = {{9.95, 10}, {9.5, 9}, {30.91, 31}, {30.9, 30}};
  for (const Round& r : rounds) {
    Remapped shifted = remap(timeRemap(100, false, graph(graphKey("speedkfin", 0, r.value) +
                                                         graphKey("speedkfout", 50, r.value + 50))));
    EXPECT_EQ(shifted.effect, "no effect") << r.value;
    EXPECT_EQ(shifted.in, r.in) << r.value;
  }

  // A speed of 0 is taken as normal speed.
  Remapped stopped = remap(timeRemap(0));
  EXPECT_EQ(stopped.effect, "no effect");
  EXPECT_NE(stopped.log.find("** jamming speed fm 0.0 to 1.0\n"), std::string::npos) << stopped.log;

  // An out key alone sets the out point only: the in point stays the
  // clip's.
  Remapped outOnly = remap(timeRemap(100, false, graph(graphKey("speedkfout", 50, 60))), ModelHarness::kAafOptions,
                           false, 12, 100);
  EXPECT_EQ(outOnly.effect, "no effect");
  EXPECT_EQ(outOnly.in, 12);
  EXPECT_EQ(outOnly.out, 60);

  // A freeze frame made by a time remap: the graph holds one source frame,
  // and the clip plays from that frame for its length.
  Remapped frozen = remap(timeRemap(0, false, graph(graphKey("speedkfin", 0, 412) + graphKey("speedkfout", 100, 412))),
                          ModelHarness::kAafOptions, false, 0, 100);
  EXPECT_EQ(frozen.effect, "no effect");
  EXPECT_EQ(frozen.in, 412);
  EXPECT_EQ(frozen.out, 512);
  EXPECT_NE(frozen.log.find("** flush timeremap in=out 0.00 412,0 412,100\n"), std::string::npos) << frozen.log;
}

TEST(SpeedHandlers, SpeedsThatAreNotNumbersDropTheEffect) {
  TestLog log;
  struct Case {
    const char* speed;
    const char* line;
  } cases[] = {{"nan", "** speed NaN found; ignoring effect\n"}, {"1e39", " out of range; ignoring effect\n"}};
  for (const Case& c : cases) {
    std::string filter = timeRemap(50);
    filter.replace(filter.find("<value>50</value>"), 17, std::string("<value>") + c.speed + "</value>");
    Remapped r = remap(filter);
    EXPECT_EQ(r.effect, "no effect") << c.speed;
    EXPECT_FALSE(r.speedFlag) << c.speed;
    EXPECT_EQ(r.speed, 1.0) << c.speed;
    EXPECT_NE(r.log.find(c.line), std::string::npos) << r.log;
  }
  // A graph key that is not a number is left out of the graph.
  Remapped r = remap(timeRemap(50, false, graph(graphKey("speedkfin", 0, 0) + "<keyframe><when>10</when><value>nan"
                                                "</value><speedkfout/></keyframe>")));
  EXPECT_EQ(r.effect, "kind 41: id=1 <double> 2.00; id=2 <double> 0.00");
  EXPECT_NE(r.log.find("** timeremap key 'speedkfout' is not a number; ignored\n"), std::string::npos) << r.log;
}

TEST(SpeedHandlers, AvidCompatibleSpeed) {
  TestLog log;
  Remapped r = remap(timeRemap(50), ModelHarness::kAvidOptions);
  EXPECT_EQ(r.effect, "kind 42: id=1 <double> 2.00; id=2 <double> 0.00; id=6 <int> 2; id=7 <int> 2");
}

// Reverse play: video plays backwards; processed audio is written forward
// (the speed goes into the media) and the loss is reported.
TEST(SpeedHandlers, ReversedVideoAndAudio) {
  TestLog log;
  const uint32_t kMedia = ModelHarness::kAafOptions | OptAudioMedia | OptAudioCreate;
  Remapped video = remap(timeRemap(20, true));
  EXPECT_EQ(video.effect, "kind 41: id=1 <double> -5.00; id=2 <double> 0.00");

  Remapped linked = remap(timeRemap(20, true), ModelHarness::kAafOptions, true);
  EXPECT_EQ(linked.effect, "kind 41: id=1 <double> -5.00; id=2 <double> 0.00");

  // With processed audio the effect's speed moves into the media.
  {
    ClipSpec spec;
    spec.file = fileXml(FileSpec());
    spec.audioTrack = 1;
    // The graph runs backwards: its decoded speed is negative, and the
    // audio is still written forward.
    spec.extra = timeRemap(20, false, graph(graphKey("speedkfin", 0, 60) + graphKey("speedkfout", 100, 40)));
    ModelHarness model(sequenceXml({}, {clipXml(spec)}), kMedia, true);
    FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 2, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(model.eventCount(319), 1) << model.events();
    EXPECT_NE(FcpExportContext::instance().record.warnings, 0u);
    EXPECT_EQ(model.logCount("   ignoring neg speed -0.20\n"), 1) << model.log();
    EXPECT_EQ(model.logCount("++ clip discarding speed 5.000000 effect chan:1\n"), 1) << model.log();
    EXPECT_EQ(clip->findEffect(41), nullptr);
    ASSERT_NE(clip->getFileInfo(false), nullptr);
    EXPECT_EQ(clip->getFileInfo(false)->footageSpeed, 5.0);
    // The range the graph gave, forward.
    EXPECT_EQ(clip->in, 40);
  }
  // Reversed at normal speed: no speed is left to carry.
  Remapped still = remap(timeRemap(100, true), kMedia, true);
  EXPECT_EQ(still.effect, "no effect");
}

// The freeze frame's "Phase" by target; an AAF export without effects does
// not translate it, an effect mode outside 0 to 3 takes it as the edit
// protocol does.
TEST(SpeedHandlers, FreezeByTarget) {
  TestLog log;
  const Target other = {"AAF mode 7", handlertest::kMode2.options, 7};
  struct Case {
    const Target* target;
    const char* expected;
  } cases[] = {{&handlertest::kMode0, "3 | "},
               {&handlertest::kMode1, "0 | "},
               {&handlertest::kMode2, "0 | "},
               {&handlertest::kMode3, "0 | id=2 <double> 0.00"},
               {&handlertest::kOmf, "0 | id=1 <double> 0.00"},
               {&other, "0 | "}};
  for (const Case& c : cases) {
    TargetScope scope(*c.target);
    EXPECT_EQ(runKind(44, nullptr), c.expected) << c.target->name;
  }
}

// A nested sequence that holds a freeze frame collapses into a copy of that
// clip with a freeze effect, where the target writes one; an AAF export
// without effects leaves it out (it is not translated there) rather than
// write an operation it has no definition for.
TEST(SpeedHandlers, FreezeOfASubClipOnlyWhereWritten) {
  ClipSpec frozen;
  frozen.name = "Frozen", frozen.start = 0, frozen.end = 300, frozen.in = 40, frozen.out = 340;
  frozen.file = fileXml(FileSpec());
  frozen.extra = "<stillframeoffset>40</stillframeoffset>";
  std::string nested = "<clipitem><name>Nest</name><duration>300</duration>" + rate() +
                       "<start>100</start><end>175</end><in>10</in><out>85</out><sequence id='inner'><name>Inner"
                       "</name><duration>300</duration>" + rate() +
                       "<media><video><format><samplecharacteristics><width>1920</width><height>1080</height>"
                       "</samplecharacteristics></format><track>" + clipXml(frozen) +
                       "</track></video></media></sequence></clipitem>";
  struct Run {
    const Target* target;
    bool freeze;
  } runs[] = {{&handlertest::kMode0, false}, {&handlertest::kMode2, true}, {&handlertest::kMode3, true}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.target->name);
    TestLog log;
    ModelHarness model(sequenceXml({nested}, {}), r.target->options, true);
    FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clipAt(model.sequence(), 1, 0, 0));
    ASSERT_NE(sub, nullptr);
    ASSERT_NE(sub->collapsedClip(), nullptr);
    EXPECT_EQ(sub->collapsedClip()->findEffect(44) != nullptr, r.freeze);
    EXPECT_EQ(model.eventCount(311), 0) << model.events();
    std::string calls = model.walk(RecordingExport::Format::Aaf);
    EXPECT_EQ(calls.find("VideoRepeat") != std::string::npos, r.freeze);
    EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
  }
}

}  // namespace

namespace {

void mediaClipsOf(FcpSequence* sequence, std::vector<FcpBaseFileClip*>& clips) {
  if (!sequence || !sequence->media()) return;
  for (FcpTrack* track : {sequence->media()->video() ? sequence->media()->video()->track() : nullptr,
                          sequence->media()->audio() ? sequence->media()->audio()->track() : nullptr}) {
    if (!track) continue;
    for (TListIterator<FcpClipList> l(track->clipLists()); FcpClipList* list = l.getCurrent(); l.getNext()) {
      for (TListIterator<FcpBaseClip> c(list->clips()); FcpBaseClip* clip = c.getCurrent(); c.getNext()) {
        if (FcpBaseFileClip* media = dynamic_cast<FcpBaseFileClip*>(clip)) clips.push_back(media);
        if (FcpSubClip* sub = dynamic_cast<FcpSubClip*>(clip)) mediaClipsOf(sub->nestedSequence(), clips);
      }
    }
  }
}

// The reversed 20 % audio remap of a real sequence (in a nested sequence):
// played backwards at five record frames per source frame. (With processed
// audio, and in the Avid-compatible mode, the nest that holds it becomes
// placeholder media of its range, so its clips are not made.)
TEST(SpeedHandlers, TheReversedAudioOfASample) {
  std::string folder = ModelHarness::samplesFolder();
  if (folder.empty()) GTEST_SKIP() << "the shared samples are not beside this work tree";
  struct Run {
    uint32_t options;
    const char* speed;
    int events;
  } runs[] = {{ModelHarness::kAafOptions, "id=1 <double> -5.00; id=2 <double> 0.00", 0}};
  for (const Run& r : runs) {
    SCOPED_TRACE(r.options);
    ModelHarness model(folder + "/fcp7-v1_elsker_25.xml", r.options);
    std::vector<FcpBaseFileClip*> clips;
    mediaClipsOf(model.sequence(), clips);
    int reversed = 0;
    for (FcpBaseFileClip* clip : clips) {
      if (std::string(clip->name()) != "BUBBLESWA\xe2\x80\xa6TENSITYSI60103801.WAV" || clip->start() != 8) continue;
      ++reversed;
      FcpEffect* speed = dynamic_cast<FcpEffect*>(clip->findEffect(41));
      if (*r.speed) {
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(effecttest::parameters(speed), r.speed);
        EXPECT_FLOAT_EQ(static_cast<float>(clip->speed), -5.0f);
      } else {
        EXPECT_EQ(speed, nullptr) << "the speed is the media's";
        ASSERT_NE(clip->getFileInfo(false), nullptr);
        EXPECT_FLOAT_EQ(static_cast<float>(clip->getFileInfo(false)->footageSpeed), 5.0f);
      }
    }
    EXPECT_EQ(reversed, 4) << "both channels of both uses of the nest";
    EXPECT_EQ(model.eventCount(319), r.events) << model.events();
  }
}

}  // namespace
