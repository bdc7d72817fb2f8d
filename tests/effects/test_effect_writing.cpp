// The effects of clips as they are written in phase 11, in the AAF and the
// OMF layout, against golden writer-call logs: chains of one, two and three
// effects, effects of two and three inputs on the first track and on a
// higher one, speed changes and a freeze with the copies of the clip they
// play, and what failing writer calls leave.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "effects/FcpEffect.h"
#include "model/ExportOptionWord.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"

using namespace cliptest;

namespace {

// An effect put on a clip: its kind and name, and for speed changes the
// value of "Speed" (parameter 1).
struct EffectSpec {
  EffectSpec(int32_t k, const char* n, double s = std::nan("")) : kind(k), name(n), speed(s) {}
  int32_t kind;
  const char* name;
  double speed;
};

struct WritingCase {
  WritingCase(const char* n, std::vector<EffectSpec> e, int t = 1, double l = 100,
              std::map<std::string, int32_t> i = {})
      : name(n), effects(std::move(e)), track(t), length(l), inputs(std::move(i)) {}
  const char* name;
  std::vector<EffectSpec> effects;
  int track;      // the clip of the first (1) or the second (2) video track
  double length;  // of both clips
  std::map<std::string, int32_t> inputs;  // input counts by effect id
};

const double kInfinity = std::numeric_limits<double>::infinity();

const std::vector<WritingCase> kCases = {
    {"one effect", {{31, "Dissolve"}}},
    {"two effects", {{31, "Outer"}, {0, "Inner"}}},
    {"three effects", {{31, "First"}, {0, "Second"}, {45, "Third"}}},
    {"two inputs on the first track", {{47, "PiP"}}, 1, 100, {{"omfi:effect:Picture-In-Picture_v2", 2}}},
    {"two inputs on a higher track", {{47, "PiP"}}, 2, 100, {{"omfi:effect:Picture-In-Picture_v2", 2}}},
    {"three inputs under another effect",
     {{31, "Outer"}, {50, "Title"}},
     1,
     100,
     {{"omfi:effect:Title", 3}}},
    {"speed 2.0 over 100 frames", {{41, "Speed", 2.0}}},
    {"speed 0.3 over 10 frames", {{41, "Speed", 0.3}}, 1, 10},
    {"speed -2.0 (reverse)", {{41, "Speed", -2.0}}},
    {"speed 0", {{41, "Speed", 0.0}}},
    {"speed infinite", {{41, "Speed", kInfinity}}},
    {"freeze", {{44, "Freeze"}}},
    {"speed and a filter", {{41, "Speed", 2.0}, {31, "Filter"}}},
};

std::string clipsXml(double length) {
  FileSpec a;
  a.audioChannels = 0;
  FileSpec b = a;
  b.id = "f2", b.name = "other.mov", b.pathurl = "file://localhost/Volumes/Media/other.mov";
  ClipSpec first;
  first.end = length, first.out = length, first.file = fileXml(a);
  ClipSpec second = first;
  second.name = "B", second.file = fileXml(b);
  return sequenceXml({clipXml(first), clipXml(second)}, {}, length);
}

// The calls of phase 11.
std::string phase11(const std::string& calls) {
  std::istringstream in(calls);
  std::string out;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "-- phase 11") inside = true;
    else if (line.rfind("-- phase", 0) == 0) inside = false;
    else if (inside) out += line + "\n";
  }
  return out;
}

std::string writeCase(const WritingCase& c, RecordingExport::Format format, uint32_t options) {
  ModelHarness model(clipsXml(c.length), options, true);
  FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, c.track - 1, 0);
  if (!clip) return "no clip\n";
  for (const EffectSpec& e : c.effects) {
    FcpEffect* effect = new FcpEffect(e.kind, e.name, clip);
    if (!std::isnan(e.speed)) effect->putFloatNamed(static_cast<float>(e.speed), 1, "Speed");
    clip->addEffect(effect);
  }
  model.beforeWalk = [&](RecordingExport* w) { w->inputCounts = c.inputs; };
  std::string calls = model.walk(format);
  std::string text = "== " + std::string(c.name) + "\n" + phase11(calls) + model.writer()->balance() + "\n";
  EXPECT_TRUE(model.writer()->outstanding().empty()) << c.name << "\n" << calls;
  EXPECT_TRUE(model.writer()->violations().empty()) << c.name << "\n" << calls;
  EXPECT_EQ(model.logCount("unexpected err"), 0) << c.name;
  return text;
}

TEST(ClipEffectWriting, AafLayout) {
  std::string all;
  for (const WritingCase& c : kCases) all += writeCase(c, RecordingExport::Format::Aaf, ModelHarness::kAvidOptions);
  EXPECT_TRUE(matchesGolden(all, "effects/clip-effects-aaf.txt"));
}

TEST(ClipEffectWriting, OmfLayout) {
  std::string all;
  for (const WritingCase& c : kCases) all += writeCase(c, RecordingExport::Format::Omf, ModelHarness::kOmfOptions);
  EXPECT_TRUE(matchesGolden(all, "effects/clip-effects-omf.txt"));
}

// What the layouts amount to, told without the golden files.
TEST(ClipEffectWriting, NestingAndCopies) {
  auto lines = [](const std::string& text, const std::string& needle) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.find(needle) != std::string::npos) found.push_back(line);
    }
    return found;
  };
  // AAF: the speed change innermost around a copy of 50 frames, the filter
  // around it; the clip appends the filter's group.
  std::string aaf = writeCase(kCases[12], RecordingExport::Format::Aaf, ModelHarness::kAvidOptions);
  std::vector<std::string> clones = lines(aaf, "CloneSourceClip");
  ASSERT_EQ(clones.size(), 1u) << aaf;
  EXPECT_NE(clones[0].find(" length=50 "), std::string::npos) << aaf;
  std::vector<std::string> groups = lines(aaf, "CreateOperationGroup");
  ASSERT_EQ(groups.size(), 2u) << aaf;
  EXPECT_NE(groups[0].find("VideoSpeedControl"), std::string::npos);
  EXPECT_NE(groups[1].find("SimpleVideoDissolve"), std::string::npos);
  // OMF: no sort; the speed change at index 0 plays the copy, the filter's
  // nested scope holds a sequence with the speed change's group.
  std::string omf = writeCase(kCases[12], RecordingExport::Format::Omf, ModelHarness::kOmfOptions);
  EXPECT_EQ(lines(omf, "CloneSourceClip").size(), 1u) << omf;
  EXPECT_EQ(lines(omf, "CreateNestedScope def='Picture' length=100 kind=1").size(), 2u) << omf;
  for (double speed : {0.0, kInfinity}) {
    WritingCase c{"speed", {{41, "Speed", speed}}};
    std::string text = writeCase(c, RecordingExport::Format::Aaf, ModelHarness::kAvidOptions);
    std::vector<std::string> copies = lines(text, "CloneSourceClip");
    ASSERT_EQ(copies.size(), 1u) << text;
    EXPECT_NE(copies[0].find(" length=100 "), std::string::npos) << text;
  }
}

// A failing writer call is an unexpected error; the rest is written and
// nothing is left held. Without an operation the clip keeps its segment.
TEST(ClipEffectWriting, FailingWriterCalls) {
  struct Case {
    const char* what;
    const char* operation;
    int nth;
    bool groupAppended;
  } cases[] = {
      {"no operation definition", "LookupOperationDef", 0, false},
      {"no operation group", "CreateOperationGroup", 0, false},
      {"no sequence", "CreateSequence", 3, true},
      {"no input", "AddOperationInput", 1, true},
  };
  for (RecordingExport::Format format : {RecordingExport::Format::Aaf, RecordingExport::Format::Omf}) {
    bool aaf = format == RecordingExport::Format::Aaf;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (aaf ? " AAF" : " OMF"));
      ModelHarness model(clipsXml(100), aaf ? ModelHarness::kAvidOptions : ModelHarness::kOmfOptions, true);
      FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
      ASSERT_NE(clip, nullptr);
      clip->addEffect(new FcpEffect(31, "Dissolve", clip));
      model.beforeWalk = [&](RecordingExport* w) { w->failOn(c.operation, c.nth, 0x80004005); };
      std::string calls = phase11(model.walk(format));
      EXPECT_GE(model.logCount("unexpected err"), 1) << calls;
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0) << "warnings only, no error of the export";
      EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance() << "\n" << calls;
      EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance() << "\n" << calls;
      // The sequence of the track takes the clip's segment or the effect.
      bool appendsGroup = calls.find(aaf ? "component=group#" : "component=scope#") != std::string::npos;
      EXPECT_EQ(appendsGroup, c.groupAppended) << calls;
      if (!c.groupAppended) {
        EXPECT_EQ(model.logCount("** clip effect 'VideoDissolve' not written\n"), 1);
      }
    }
  }
}

// An effect whose writing answers a status of its own.
class AnsweringEffect : public FcpEffect {
 public:
  AnsweringEffect(int32_t status, FcpPlugin* owner) : FcpEffect(31, "answering", owner), status_(status) {}
  int exportPhase(FcpBaseExport* w, int phase, void* argument, double length) override {
    int result = FcpEffect::exportPhase(w, phase, argument, length);
    return phase == 11 ? status_ : result;
  }

 private:
  int32_t status_;
};

// What the effect before another answers goes on as a warning when it is
// one; anything else (a writer's failure, reported where it happened) is
// not made an error of the export.
TEST(ClipEffectWriting, ChainedStatusesGoOnAsWarningsOnly) {
  for (RecordingExport::Format format : {RecordingExport::Format::Aaf, RecordingExport::Format::Omf}) {
    bool aaf = format == RecordingExport::Format::Aaf;
    uint32_t plain = 0;  // the warnings of the walk itself
    for (int32_t status : {0, 316, 123, -2147467259}) {
      SCOPED_TRACE(testing::Message() << status << (aaf ? " AAF" : " OMF"));
      ModelHarness model(clipsXml(100), aaf ? ModelHarness::kAvidOptions : ModelHarness::kOmfOptions, true);
      FcpBaseFileClip* clip = mediaClipAt(model.sequence(), 1, 0, 0);
      ASSERT_NE(clip, nullptr);
      clip->addEffect(new AnsweringEffect(status, clip));
      clip->addEffect(new FcpEffect(31, "Dissolve", clip));
      model.walk(format);
      const FcpErrorRecord& record = FcpExportContext::instance().record;
      EXPECT_EQ(record.firstError, 0);
      if (status == 0) plain = record.warnings;
      EXPECT_EQ(record.warnings != plain, status == 316) << std::hex << record.warnings;
      EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    }
  }
}

}  // namespace
