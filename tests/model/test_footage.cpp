// Footage variants: the stretches of a media file that clips with handles
// are given, how a clip's window joins, grows or folds them, and how they
// stay within the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpFileInfo.h"
#include "model/FcpSequence.h"
#include "tests/model/test_phases_support.h"
#include "tests/support/FakeMedia.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TranslatedEffects.h"

using namespace phasestest;

namespace {

// An AAF export that creates its video media, with handles.
const uint32_t kVideoHandles =
    OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects | OptVideoMedia | OptVideoCreate | OptHandles;

class Footage : public PhasesTest {
 protected:
  // A 1000-frame file whose timecode starts at frame 1000 (00:00:40:00 at
  // 25 fps), so that record frames and clip in points differ.
  FileSpec file() {
    FileSpec f("f", "take.mov");
    f.tcFrame = 1000;
    f.audioChannels = 0;
    return f;
  }
  // The clips of a video track, each as long on the timeline as its window,
  // in the order the windows are given (source in and out points).
  std::string track(const std::vector<std::pair<double, double>>& windows) {
    std::string t;
    double at = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
      ClipSpec c(std::string(1, static_cast<char>('A' + i)), at, at + (windows[i].second - windows[i].first),
                 windows[i].first, windows[i].second, i == 0 ? fileElement(file()) : fileRef("f"));
      at = c.end;
      t += clipItem(c);
    }
    return t;
  }
  // The walk, with the media fakes logging into its writer.
  std::string walk(ModelHarness& model) {
    model.beforeWalk = [this](RecordingExport* w) {
      runner_.setSink(w);
      factory_.setSink(w);
    };
    return model.walk(RecordingExport::Format::Aaf);
  }
  FakeMediaRunner runner_;
  FakeMediaWriterFactory factory_;
};

}  // namespace

// A clip whose window starts before the variant made for an earlier clip
// and ends inside it. Handles of 10 frames; timecode frames of the file:
//
//   clip A wants [1300, 1400]       -> new variant [1290, 1410], A in = 10
//   clip B wants [1250, 1350]       -> B starts before the variant (1250 <
//                                      1290) and ends inside it (1350 <=
//                                      1410): the variant grows back to B's
//                                      start with its handles, [1240, 1410],
//                                      and keeps its end
//   B's in                          -> its window's start in the variant:
//                                      min(H, 1250 - 1240) = 10
//   A's in                          -> moves with the variant's start,
//                                      10 + (1290 - 1240) = 60
TEST_F(Footage, WorkedExampleOfAClipThatStartsBeforeItsVariant) {
  FcpExportContext::instance().handleFrames = 10;
  ModelHarness model(sequenceXml({track({{300, 400}, {250, 350}})}, {}), kVideoHandles, true);
  walk(model);
  FcpBaseFileClip* a = videoClip(model.sequence(), 0);
  FcpBaseFileClip* b = videoClip(model.sequence(), 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  FcpFileInfo* record = a->getFileInfo(false);
  EXPECT_EQ(variants(record), "1240..1410 x2");
  EXPECT_EQ(b->getFileInfo(true), a->getFileInfo(true)) << "both clips play from one variant";
  EXPECT_DOUBLE_EQ(b->getIn(), 10);
  EXPECT_DOUBLE_EQ(a->getIn(), 60);
  EXPECT_EQ(model.logCount("++ new footage "), 1);
  EXPECT_EQ(model.logCount("   adj clip:'B' [1250,1350] in=10"), 1);
  EXPECT_EQ(model.logCount("   readj clip:'A' [1240,1410] in=60"), 1);
}

TEST_F(Footage, WindowsJoinGrowOrFoldVariants) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> windows;  // source in and out of each clip
    const char* variants;                             // the record's variants afterwards
    std::vector<double> ins;                          // each clip's in point in its variant
  } cases[] = {
      {"a window inside a variant re-uses it as it is", {{300, 400}, {320, 380}}, "1290..1410 x2", {10, 30}},
      {"a window around a variant takes it over", {{300, 400}, {250, 450}}, "1240..1460 x2", {60, 10}},
      {"a window past a variant's end stretches it", {{300, 400}, {350, 500}}, "1290..1510 x2", {10, 60}},
      {"apart windows get a variant each", {{100, 200}, {600, 700}}, "1090..1210 x1, 1590..1710 x1", {10, 10}},
      {"handles stop at the file's start", {{5, 100}}, "1000..1110 x1", {5}},
      {"handles stop at the file's end", {{950, 1000}}, "1940..2000 x1", {10}},
      {"a variant that grows into the next one takes it in",
       {{100, 200}, {500, 600}, {150, 550}},
       "1090..1610 x3, 1490..1610 x0 off",
       {10, 410, 60}},
      {"a variant that ends up inside another is dropped",
       {{300, 320}, {600, 620}, {100, 700}},
       "1090..1710 x3, 1590..1630 x0 off",
       {210, 510, 10}},
  };
  FcpExportContext::instance().handleFrames = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelHarness model(sequenceXml({track(c.windows)}, {}), kVideoHandles, true);
    walk(model);
    FcpFileInfo* record = videoClip(model.sequence(), 0)->getFileInfo(false);
    EXPECT_EQ(variants(record), c.variants);
    for (size_t i = 0; i < c.ins.size(); ++i) {
      EXPECT_DOUBLE_EQ(videoClip(model.sequence(), static_cast<int>(i))->getIn(), c.ins[i]) << "clip " << i;
    }
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
  }
}

TEST_F(Footage, WithoutHandlesTheVariantIsTheWindow) {
  // "No handles" still cuts the footage, to the frames the clip plays.
  ModelHarness model(sequenceXml({track({{300, 400}})}, {}), (kVideoHandles & ~OptHandles) | OptNoHandles, true);
  walk(model);
  EXPECT_EQ(variants(videoClip(model.sequence(), 0)->getFileInfo(false)), "1300..1400 x1");
  EXPECT_DOUBLE_EQ(videoClip(model.sequence(), 0)->getIn(), 0);
}

TEST_F(Footage, WholeMediaMakesNoVariants) {
  ModelHarness model(sequenceXml({track({{300, 400}})}, {}), kVideoHandles & ~OptHandles, true);
  walk(model);
  FcpBaseFileClip* a = videoClip(model.sequence(), 0);
  EXPECT_EQ(a->getFileInfo(false)->footage().count(), 0);
  EXPECT_EQ(a->getFileInfo(true), a->getFileInfo(false));
  EXPECT_EQ(model.logCount("   preparing all media 'take.mov' V 'R1'"), 1);
  EXPECT_DOUBLE_EQ(a->getIn(), 300);
}

TEST_F(Footage, EachVariantMakesItsMobsForAClipOfItsOwn) {
  // Two apart windows: two variants, two master mobs, each named after the
  // clip it serves.
  FcpExportContext::instance().handleFrames = 10;
  ModelHarness model(sequenceXml({track({{100, 200}, {600, 700}})}, {}), kVideoHandles, true);
  std::string calls = walk(model);
  std::vector<std::string> masters = linesWith(calls, "CreateMasterMob");
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_NE(masters[0].find("name='A'"), std::string::npos);
  EXPECT_NE(masters[1].find("name='B'"), std::string::npos);
  EXPECT_EQ(linesWith(calls, "CreateTapeMob kind=1 name='R1'").size(), 2u);
  // One MXF file per variant.
  EXPECT_EQ(linesWith(calls, "new MXF ").size(), 2u);
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
}

// Sound played at another speed is made at that speed, from the frames the
// clip plays: with handles, without them and where media is made of whole
// files alike. The job starts at the clip's source in (300 remapped frames
// at 20 % are source frame 60, at 200 % frame 600, of a file whose
// timecode starts at 1000) and renders the clip's 100 frames; the master
// mob is as long as that media and the clip plays it from its start.
TEST_F(Footage, SoundAtAnotherSpeedIsMadeOfTheFramesItsClipPlays) {
  TranslatedEffectsScope translated;
  struct Case {
    const char* what;
    double percent;
    uint32_t handles;
    int32_t handleFrames;
    const char* job;
  } cases[] = {
      {"20 %, whole files", 20, 0, -1, "frames=100 samples=192000 start=1060 sourcestart=1000 "},
      {"20 %, no handles", 20, OptNoHandles, 0, "frames=100 samples=192000 start=1060 sourcestart=1000 "},
      {"20 %, handles of 10", 20, OptHandles, 10, "frames=100 samples=192000 start=1060 sourcestart=1000 "},
      {"200 %, whole files", 200, 0, -1, "frames=100 samples=192000 start=1600 sourcestart=1000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcpExportContext::instance().handleFrames = c.handleFrames;
    FileSpec f = file();
    f.video = false;
    f.audioChannels = 1;
    ClipSpec a("Take", 0, 100, 300, 400, fileElement(f));
    a.channel = 1;
    a.extra = speedFilter(c.percent);
    ModelHarness model(sequenceXml({}, {clipItem(a)}),
                       OptAaf | OptAudio | OptAafEffects | OptAudioMedia | OptAudioCreate | c.handles, true);
    std::string calls = walk(model);
    std::vector<std::string> jobs = linesWith(calls, "job audio ");
    ASSERT_EQ(jobs.size(), 1u) << calls;
    EXPECT_NE(jobs[0].find(c.job), std::string::npos) << jobs[0];
    EXPECT_EQ(linesWith(calls, "AddMasterMobSlot mob=mob#1 kind=2 ").size(), 1u) << calls;
    EXPECT_EQ(linesWith(calls, "AddMasterMobSlot mob=mob#1 kind=2 rate=25000/1000 slot=2 fileslot=1 name='' "
                               "length=100 ").size(),
              1u)
        << calls;
    EXPECT_EQ(linesWith(calls, "CreateSourceClip kind=2 length=100 ref=(0.0.0 slot=2 start=0) target=mob#1 ").size(),
              1u)
        << calls;
    // Handles are not made for sound at another speed, and said so only
    // where there were handles to make.
    EXPECT_EQ(model.logCount("** forcing H=0 cuz of speed"), c.handleFrames > 0 ? 1 : 0);
  }
  FcpExportContext::instance().handleFrames = -1;
}

// A picture clip at 150 % (its time remap as the editor writes it: keys at
// the start, in, out and end of an 864-frame file) plays its 107 record
// frames over 161 source frames (107 x 1.5 = 160.5, rounded), one more than
// its in and out points (source frames 65 and 225) span: the media made for
// it holds every frame the composition's copy of the clip plays.
TEST_F(Footage, PictureAtAnotherSpeedIsMadeOfEveryFrameItsClipPlays) {
  TranslatedEffectsScope translated;
  auto key = [](const char* kind, double when, double value) {
    std::ostringstream k;
    k << "<keyframe><when>" << when << "</when><value>" << value << "</value><" << kind << ">TRUE</" << kind
      << "></keyframe>";
    return k.str();
  };
  std::string remap =
      "<filter><effect><name>Time Remap</name><effectid>timeremap</effectid><effecttype>motion</effecttype>"
      "<parameter><parameterid>variablespeed</parameterid><value>0</value></parameter>"
      "<parameter><parameterid>speed</parameterid><value>150</value></parameter>"
      "<parameter><parameterid>reverse</parameterid><value>FALSE</value></parameter>"
      "<parameter><parameterid>graphdict</parameterid>" +
      key("speedkfstart", 0, 0.4626) + key("speedkfin", 43, 65) + key("speedkfout", 150, 225.593) +
      key("speedkfend", 576, 864.463) + "</parameter></effect></filter>";
  FcpExportContext::instance().handleFrames = 0;
  FileSpec f = file();
  f.duration = 864;
  ClipSpec v("Take", 0, 107, 43, 150, fileElement(f));
  v.extra = remap;
  ModelHarness model(sequenceXml({clipItem(v)}, {}), (kVideoHandles & ~OptHandles) | OptNoHandles, true);
  std::string calls = walk(model);
  EXPECT_EQ(model.logCount("   footage len=161 (vs clip len=107) SPEED"), 1) << model.log();
  EXPECT_EQ(linesWith(calls, "AddMasterMobSlot mob=mob#1 kind=1 rate=25000/1000 slot=1 fileslot=1 name='' "
                             "length=161 ").size(),
            1u)
      << calls;
  EXPECT_EQ(linesWith(calls, "job video ").size(), 1u) << calls;
  EXPECT_NE(calls.find(" frames=161 "), std::string::npos) << calls;
  std::vector<std::string> played = linesWith(calls, "CloneSourceClip ");
  ASSERT_EQ(played.size(), 1u) << calls;
  EXPECT_NE(played[0].find(" length=161 "), std::string::npos) << played[0];
  FcpExportContext::instance().handleFrames = -1;
}
