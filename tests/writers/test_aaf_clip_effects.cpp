// The effects of clips written into AAF files and read back by the
// independent reader: a speed change as a Video Speed Control around a copy
// of the clip of the frames it plays, and a chain of two effects nested
// with the speed change innermost; every object of the file referenced.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectVval.h"
#include "effects/FcpKeyframe.h"
#include "share/DFile.h"
#include "tests/model/clip_test_support.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"

using namespace cliptest;

namespace {

class AafClipEffects : public aaftest::WriterTest {};

TEST_F(AafClipEffects, SpeedChangesAndChainsReadBackNested) {
  struct Run {
    const char* what;
    uint32_t options;
  } runs[] = {
      {"host effects", ModelHarness::kAafOptions},
      {"Avid compatible", ModelHarness::kAvidOptions},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    // Two clips of 100 frames at half speed; the second also flopped.
    FileSpec a;
    a.audioChannels = 0;
    FileSpec b = a;
    b.id = "f2", b.name = "other.mov", b.pathurl = "file://localhost/Volumes/Media/other.mov";
    ClipSpec first;
    first.file = fileXml(a), first.extra = timeRemap(50);
    ClipSpec second = first;
    second.name = "B", second.start = 100, second.end = 200, second.file = fileXml(b);
    std::string output = file(std::string("clip-effects-") + std::to_string(run.options) + ".aaf");
    {
      ModelHarness model(sequenceXml({clipXml(first) + clipXml(second)}, {}, 200), run.options, true);
      FcpBaseFileClip* flopped = mediaClipAt(model.sequence(), 1, 0, 1);
      ASSERT_NE(flopped, nullptr);
      ASSERT_EQ(flopped->effects().count(), 1);
      flopped->addEffect(new FcpEffect(25, "Flop", flopped));
      DFile out(output.c_str(), PathKindPosix);
      FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), run.options);
      EXPECT_EQ(FcpExportContext::instance().record.firstError, 0);
      EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
    }
    int status = -1;
    std::string report = aaftest::run(aaftest::tool("aafcheck.py") + " effects " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << report;
    std::vector<std::string> effects = aaftest::linesWith(report, "effect top");
    ASSERT_EQ(effects.size(), 3u) << report;
    // The first clip: the speed change plays 50 frames of the clip over 100.
    EXPECT_EQ(effects[0].find("effect top 2 depth=0 op='Video Speed Control' length=100 "
                              "inputs=[Sequence(SourceClip(50))] "),
              0u)
        << report;
    EXPECT_NE(effects[0].find(" Speed Ratio=2/1"), std::string::npos) << report;
    // The second: the flop outermost, the speed change inside it.
    EXPECT_EQ(effects[1].find("effect top 2 depth=0 op='Video Flop' length=100 inputs=[Sequence(Group('Video Speed "
                              "Control'))]"),
              0u)
        << report;
    EXPECT_EQ(effects[2].find("effect top 2 depth=1 op='Video Speed Control' length=100 "
                              "inputs=[Sequence(SourceClip(50))] "),
              0u)
        << report;
    EXPECT_NE(report.find("effects=3"), std::string::npos) << report;
    // The track is as long as the sequence, and the reader finds every
    // object of the file referenced.
    std::string slots = aaftest::run(aaftest::tool("aafcheck.py") + " slots " + aaftest::quote(output), &status);
    EXPECT_EQ(status, 0) << slots;
    EXPECT_NE(slots.find("slot 2 Picture 200 clips=2"), std::string::npos) << slots;
    std::string dump = aaftest::dump(output, &status);
    EXPECT_EQ(status, 0) << dump.substr(0, 2000);
    EXPECT_EQ(aaftest::count(dump, ": OperationGroup\n"), 3);
  }
}

}  // namespace

namespace {

// An owner whose picture is 1920 by 1080.
class Picture : public FcpPlugin {
 public:
  Picture() : FcpPlugin("picture", nullptr, "PICTURE") {}
  bool frameSize(int* width, int* height) override {
    *width = 1920;
    *height = 1080;
    return true;
  }
};

// The writer rescales an effect's points from pixels to its own units
// (2 / width, 2 / height); an effect without a picture of its own is left.
TEST_F(AafClipEffects, AdjustEffectScaleRescalesPoints) {
  FcpExportContext::instance().options = OptAaf;
  FcpAafExport w(&FcpExportContext::instance(), nullptr, OptAaf);
  Picture picture;
  FcpEffect effect(42, "points", &picture);
  effect.setPoint(8, 960.0f, -540.0f);
  effect.addPointKey(9, 0, 480.0f, 270.0f);
  EXPECT_EQ(w.AdjustEffectScale(&effect), 0) << "the parameter set answers 0";
  FcpEffectCval* constant = dynamic_cast<FcpEffectCval*>(effect.keyframes()->find(8));
  ASSERT_NE(constant, nullptr);
  char text[64];
  EXPECT_STREQ(constant->valueText(text, sizeof text), "[xy:1.00,-1.00]");
  FcpEffectVval* keyed = dynamic_cast<FcpEffectVval*>(effect.keyframes()->find(9));
  ASSERT_NE(keyed, nullptr);
  EXPECT_STREQ(FcpEffectVval::valueText(keyed->points.getAt(0), text, sizeof text), "[xy:0.50,0.50]");
  // Without the AAF bit nothing is rescaled.
  FcpExportContext::instance().options = OptOmf;
  EXPECT_EQ(w.AdjustEffectScale(&effect), 0);
  EXPECT_STREQ(constant->valueText(text, sizeof text), "[xy:1.00,-1.00]");
}

}  // namespace

namespace {

// The parameter definitions a dump's dictionary names, as "id name" lines.
std::string definitionLine(const std::string& dump, const std::string& id) {
  size_t at = dump.find("Identification: " + id);
  if (at == std::string::npos) return "missing";
  size_t name = dump.find("Name: ", at);
  size_t end = dump.find('\n', name);
  return id + " " + dump.substr(name + 6, end - name - 6);
}

// Media Composer's own exports (read whole by the independent reader)
// write a speed change as the operation our Avid-compatible mode writes:
// the same operation definition around the clip's frames, the same
// motion-control parameters under the same names, with input and output
// formats 2.
TEST_F(AafClipEffects, AvidSpeedAsMediaComposerWritesIt) {
  std::string samples = std::string(VANTREL_SAMPLES) + "/aaf";
  std::string ours = file("avid-speed.aaf");
  {
    FileSpec a;
    a.audioChannels = 0;
    ClipSpec clip;
    clip.file = fileXml(a), clip.extra = timeRemap(50);
    prefs().setEffectMode(0, 3);
    ModelHarness model(sequenceXml({clipXml(clip)}, {}, 100), ModelHarness::kAvidOptions, true);
    DFile out(ours.c_str(), PathKindPosix);
    FcpAafExport writer(&FcpExportContext::instance(), &out, model.sequence(), ModelHarness::kAvidOptions);
    EXPECT_EQ(model.logCount("unexpected err"), 0) << model.log();
  }
  const char* kSpeedOperation = "9d2ea890-0968-11d3-8a38-0050040ef7d2";
  const char* kInputFormat = "1c5a02d5-e503-4ca6-8617-d7914bb8ac03";
  const char* kOutputFormat = "8dde1839-6862-4874-a1e9-4fbd1164f22a";
  for (const char* name : {"mc18-retime-linear.aaf", "mc18-retime-bezier.aaf"}) {
    SCOPED_TRACE(name);
    std::string path = samples + "/" + name;
    if (!TempHome::exists(path)) GTEST_SKIP() << "the shared samples are not beside this work tree";
    int status = -1;
    // Another system's compound file has its own habits: the reader's
    // checks of our own files' layout are left out.
    std::string theirs = aaftest::run(aaftest::tool("aafdump.py") + " --skip-meta --no-cfb-check " +
                                          aaftest::quote(path) + " 2>&1",
                                      &status);
    EXPECT_EQ(status, 0) << theirs.substr(0, 2000);
    std::string effects = aaftest::run(aaftest::tool("aafcheck.py") + " effects --no-cfb-check " + aaftest::quote(path));
    EXPECT_NE(effects.find("op='Motion Control' length=56 inputs=[Sequence(SourceClip(55))]"), std::string::npos)
        << effects.substr(0, 2000);
    EXPECT_NE(effects.find(" AvidMotionOutputFormat=2 "), std::string::npos) << effects.substr(0, 2000);
    EXPECT_NE(effects.find(" AvidMotionInputFormat=2"), std::string::npos) << effects.substr(0, 2000);
    std::string mine = aaftest::dump(ours, &status);
    EXPECT_EQ(status, 0) << mine.substr(0, 2000);
    for (const char* id : {kSpeedOperation, kInputFormat, kOutputFormat}) {
      EXPECT_NE(definitionLine(theirs, id), "missing") << id;
    }
    EXPECT_EQ(definitionLine(mine, kInputFormat), definitionLine(theirs, kInputFormat));
    EXPECT_EQ(definitionLine(mine, kOutputFormat), definitionLine(theirs, kOutputFormat));
  }
  int status = -1;
  std::string effects = aaftest::run(aaftest::tool("aafcheck.py") + " effects " + aaftest::quote(ours), &status);
  EXPECT_EQ(status, 0) << effects;
  EXPECT_NE(effects.find("op='Video Speed Control' length=100 inputs=[Sequence(SourceClip(50))]"), std::string::npos)
      << effects;
  EXPECT_NE(effects.find(" AvidMotionInputFormat=2"), std::string::npos) << effects;
  EXPECT_NE(effects.find(" AvidMotionOutputFormat=2"), std::string::npos) << effects;
  EXPECT_NE(aaftest::dump(ours).find("Identification: " + std::string(kSpeedOperation)), std::string::npos);
}

}  // namespace
