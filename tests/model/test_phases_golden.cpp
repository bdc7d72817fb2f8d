// Whole walks of small sequences of ours through every phase, against
// golden writer-call logs: master mobs and their slots, tape and import
// mobs with their 120-hour tracks, file mobs and pulldown clips, timecode
// tracks, sub-clip composition mobs, effect chains, the size estimate and
// one media job (with the file it fills) per media file made.

#include <gtest/gtest.h>

#include <string>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "share/Settings.h"
#include "tests/model/test_phases_support.h"
#include "tests/support/FakeMedia.h"
#include "tests/support/Golden.h"
#include "tests/support/ModelHarness.h"

using namespace phasestest;

namespace {

struct WalkCase {
  const char* name;  // the golden files' base name under tests/fixtures/model/
  const char* file;  // under tests/fixtures/
  uint32_t options;
  RecordingExport::Format format;
  int32_t handleFrames;
  int fileFormat;  // 0 AAF, 1 OMF: the export options' block in force
  bool reelsIgnored;  // "ignorereelnameenable", as an AMA link sets it
};

// The AAF defaults: Avid-compatible effects, media linked, no handles.
const uint32_t kAafDefaults = 0x1003032;
// OMF for audio workstations: audio embedded, handles of 30 frames.
const uint32_t kOmfEmbedded = 0x2050221;
// AAF that makes new MXF video and AIFC audio files, with handles.
const uint32_t kAafCreate = OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects | OptAudioMedia |
                            OptAudioCreate | OptVideoMedia | OptVideoCreate | OptHandles;

const WalkCase kCases[] = {
    {"phases-linked-aaf", "xmeml/phases-linked.xml", kAafDefaults, RecordingExport::Format::Aaf, 0, 0, false},
    {"phases-embedded-omf", "xmeml/phases-embedded.xml", kOmfEmbedded, RecordingExport::Format::Omf, 30, 1, false},
    {"phases-handles-aaf", "xmeml/phases-handles.xml", kAafCreate, RecordingExport::Format::Aaf, 30, 0, false},
    // The linked sequence with reel names ignored: each file gets an import
    // mob of its own, named by its path, with the drop-frame 120-hour tracks.
    {"phases-import-aaf", "xmeml/phases-linked.xml", kAafDefaults, RecordingExport::Format::Aaf, 0, 0, true},
};

class PhasesGolden : public PhasesTest, public ::testing::WithParamInterface<WalkCase> {};

}  // namespace

TEST_P(PhasesGolden, WholeWalk) {
  const WalkCase& c = GetParam();
  FcpExportContext& ctx = FcpExportContext::instance();
  ctx.handleFrames = c.handleFrames;
  prefs->setFileFormat(c.fileFormat);
  setSettingIgnoreReelNameEnable(c.reelsIgnored);
  FakeMediaRunner runner;
  FakeMediaWriterFactory factory;
  ModelHarness model(std::string(VANTREL_FIXTURES) + "/" + c.file, c.options);
  model.beforeWalk = [&](RecordingExport* w) {
    runner.setSink(w);
    factory.setSink(w);
  };
  std::string calls = model.walk(c.format);
  // What the writer was told of the media: the size estimate of phase 4,
  // the files it expects and the media done in phase 9.
  RecordingExport* w = model.writer();
  calls += "estimate " + std::to_string(w->estimatedBytes) + " bytes, " + std::to_string(w->estimatedTracks) +
           " tracks; " + std::to_string(w->mediaNumber) + " media done; records V" +
           std::to_string(w->recordsWithVideo) + " A" + std::to_string(w->recordsWithAudio) + "\n";
  std::string base = std::string("model/") + c.name;
  EXPECT_TRUE(matchesGolden(calls, base + ".walk.txt"));
  EXPECT_TRUE(matchesGolden(model.events(), base + ".events.txt"));
  EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
  EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PhasesGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });
