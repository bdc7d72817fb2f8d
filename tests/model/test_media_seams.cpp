/*
 * Exercises the replaceable media back ends: the job runner, the media writer factory and the
 * sound file probe. Their built-in defaults move, make and recognise nothing, and the tests pin
 * down the results, log lines and warning bits they give instead. Warnings collect in the record
 * of the export context singleton, which the fixture clears around each test. The installed runner
 * is static state as well, so the test that swaps one in also puts the previous one back.
 */
#include <gtest/gtest.h>

#include "model/FcpExportContext.h"
#include "model/FcpMediaJobRunner.h"
#include "model/FcpMediaWriterFactory.h"
#include "model/FcpSoundFileProbe.h"
#include "model/OpJob.h"
#include "share/DFile.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/TestLog.h"

namespace {

class CountingRunner : public FcpMediaJobRunner {
 public:
  // The bases 100 and 200 keep the two entry points apart, and the added track shows that the
  // argument arrives: track 1 by frames gives 101, track 3 by samples 203.
  int32_t runOpChainByFrames(FcpBaseExport*, int32_t track, OpJob*, FILE*) override { return 100 + track; }
  int32_t runOpChainBySamples(FcpBaseExport*, int32_t track, OpJob*, FILE*) override { return 200 + track; }
};

class MediaSeams : public ::testing::Test {
 protected:
  // A bit left over from an earlier test would satisfy the mask checks below.
  void SetUp() override { FcpExportContext::instance().record.clear(); }
  void TearDown() override { FcpExportContext::instance().record.clear(); }
};

}  // namespace

TEST_F(MediaSeams, WithoutAChainRunnerNoMediaMovesAndTheUserIsWarned) {
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf);
  OpJob job;
  job.path = "Vol:Media:clip.mov";
  // The defaults answer differently: the frame job returns -43, the sample job 0, so a result of 0
  // does not mean that sound was moved.
  EXPECT_EQ(runOpChainByFrames(&writer, 1, &job, log.file()), -43);
  EXPECT_EQ(runOpChainBySamples(&writer, 2, &job, log.file()), 0);
  EXPECT_EQ(log.count("** media chain not available; no video moved for 'Vol:Media:clip.mov'"), 1);
  EXPECT_EQ(log.count("** media chain not available; no audio moved for 'Vol:Media:clip.mov'"), 1);
  uint32_t mask = FcpExportContext::instance().record.warnings;
  EXPECT_NE(mask & 0x800000u, 0u);  // 321, video media event
  EXPECT_NE(mask & 0x400000u, 0u);  // 320, audio media event
}

TEST_F(MediaSeams, AnInstalledRunnerTakesTheJobsAndCanBeRemoved) {
  CountingRunner runner;
  FcpMediaJobRunner* previous = FcpMediaJobRunner::install(&runner);
  OpJob job;
  EXPECT_EQ(runOpChainByFrames(nullptr, 1, &job, nullptr), 101);
  EXPECT_EQ(runOpChainBySamples(nullptr, 3, &job, nullptr), 203);
  // The runner lives on the stack and must be uninstalled before it goes out of scope. The 0 that
  // follows is the default's answer, not 203.
  EXPECT_EQ(FcpMediaJobRunner::install(previous), &runner);
  EXPECT_EQ(runOpChainBySamples(nullptr, 3, &job, nullptr), 0);
}

TEST_F(MediaSeams, WithoutMediaWritersNothingIsMadeAndSyncingWarns) {
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf);
  FcpMediaWriterFactory& factory = FcpMediaWriterFactory::installed();
  DFile path("/tmp/media/clip_V01TEMP.mxf", PathKindPosix);
  FcpExportContext* ctx = &FcpExportContext::instance();
  EXPECT_EQ(factory.newMxfVideo(ctx, &path, nullptr, 1, &writer, nullptr, nullptr), nullptr);
  EXPECT_EQ(factory.newMxfAudio(ctx, &path, 3, nullptr, 1, &writer, nullptr, nullptr), nullptr);
  EXPECT_EQ(factory.newWave(ctx, &path, nullptr, 0), nullptr);
  EXPECT_EQ(factory.newAifc(ctx, &path, nullptr, 0), nullptr);
  EXPECT_EQ(log.count(" writer not available for "), 4);
  factory.syncMxf(ctx, &path, &writer, nullptr, nullptr, 1, 75);
  EXPECT_NE(FcpExportContext::instance().record.warnings & 0x20000000u, 0u);  // 328
}

TEST_F(MediaSeams, WithoutSoundProbesNoFileIsRecognised) {
  FcpSoundFileProbe& probe = FcpSoundFileProbe::installed();
  DFile wav("/tmp/take.wav", PathKindPosix);
  bool yes = false, no = false;
  // The 7 marks an output as untouched; frames still holds it after both failed reads.
  int32_t rate = 7, bits = 7, frames = 7;
  EXPECT_EQ(probe.probeAiff(&wav, &yes, &no), -50);
  EXPECT_EQ(probe.isWave(&wav, &yes, &no), -50);
  EXPECT_EQ(probe.readWaveInfo(&wav, &rate, &bits, &frames, nullptr), -50);
  EXPECT_EQ(probe.readAiffFormat(&wav, &rate, &bits, &frames), -50);
  EXPECT_FALSE(yes);
  EXPECT_FALSE(no);
  EXPECT_EQ(frames, 7);
}
