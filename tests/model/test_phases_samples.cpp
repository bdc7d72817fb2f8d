// Every real sequence of the shared samples walks every phase, media phases
// included, for AAF and for OMF: with media made (and handles), embedded,
// or re-linked on a media server, with no writer object left over and none
// released twice. The media jobs and files go to the fakes.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "tests/model/test_phases_support.h"
#include "tests/support/FakeMedia.h"
#include "tests/support/ModelHarness.h"

using namespace phasestest;

namespace {

struct MediaMode {
  const char* name;
  uint32_t options;
  RecordingExport::Format format;
  int32_t handleFrames;
  int fileFormat;
};

const MediaMode kModes[] = {
    {"aaf, new media with handles",
     OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects | OptAudioMedia | OptAudioCreate | OptVideoMedia |
         OptVideoCreate | OptHandles,
     RecordingExport::Format::Aaf, 30, 0},
    {"aaf, embedded media without handles",
     OptAaf | OptVideo | OptAudio | OptAafEffects | OptFcpEffects | OptFcpText | OptAudioMedia | OptAudioEmbed |
         OptVideoMedia | OptVideoEmbed | OptNoHandles,
     RecordingExport::Format::Aaf, 0, 0},
    {"aaf, media on a media server",
     OptAaf | OptVideo | OptAudio | OptAafEffects | OptAvidEffects | OptVideoSync | OptAudioSync,
     RecordingExport::Format::Aaf, -1, 0},
    {"omf, embedded audio with handles", 0x2050221, RecordingExport::Format::Omf, 30, 1},
    {"omf, audio files of whole media", OptOmf | OptAudio | OptOmfEffects | OptAudioMedia | OptAudioCreate,
     RecordingExport::Format::Omf, -1, 1},
};

class PhasesSamples : public PhasesTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PhasesSamples, EveryPhaseForAafAndOmf) {
  std::string path = ModelHarness::samplesFolder() + "/" + GetParam();
  int jobs = 0;
  for (const MediaMode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    FcpExportContext::instance().handleFrames = mode.handleFrames;
    prefs->setFileFormat(mode.fileFormat);
    FakeMediaRunner runner;
    FakeMediaWriterFactory factory;
    ModelHarness model(path, mode.options);
    ASSERT_NE(model.sequenceNode(), nullptr);
    model.beforeWalk = [&](RecordingExport* w) {
      runner.setSink(w);
      factory.setSink(w);
    };
    std::string calls = model.walk(mode.format);
    EXPECT_NE(calls.find("-- phase 12"), std::string::npos);
    EXPECT_TRUE(model.writer()->outstanding().empty()) << model.writer()->balance();
    EXPECT_TRUE(model.writer()->violations().empty()) << model.writer()->balance();
    if (mode.options & (OptAudioMedia | OptVideoMedia)) {
      EXPECT_NE(calls.find("-- phase 9"), std::string::npos);
    }
    // Every master-mob slot shows a file mob: generated, dummy and offline
    // media have records that make one.
    size_t at = calls.find(" filemob=0 ");
    EXPECT_EQ(at, std::string::npos) << calls.substr(calls.rfind('\n', at) + 1, 200);
    jobs += runner.jobs;
    FcpExportContext::instance().record.clear();
  }
  // (A sequence without sound has no jobs in the audio-only modes.)
  EXPECT_GT(jobs, 0) << "the media of a real sequence is moved";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PhasesSamples);
INSTANTIATE_TEST_SUITE_P(Xmeml, PhasesSamples, ::testing::ValuesIn(ModelHarness::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return ModelHarness::sampleTestName(info.param);
                         });

}  // namespace
