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
