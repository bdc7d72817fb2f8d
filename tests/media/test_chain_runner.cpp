/*
 * Runs whole chains with a fake reader at the front and a sample-keeping writer at the end, and
 * checks what reaches the writer, the event log, the warning bits and the progress bar. The
 * fixture puts its own log and bar into the shared export context before each test and restores
 * the old ones afterwards. A scoped object registers the reader, so it has to live until the run
 * is over. The abort callback is a plain function, which is why its state is kept in globals that
 * are reset for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "media/OpChainRunner.h"
#include "media/OpStatus.h"
#include "model/FcpExportContext.h"
#include "model/FcpReportTables.h"
#include "model/OpJob.h"
#include "platform/progress/Progress2Bars.h"
#include "share/FcpxEventLog.h"
#include "share/TListIterator.h"
#include "tests/support/FakeMediaOps.h"
#include "tests/support/SampleKeepingExport.h"
#include "tests/support/TestLog.h"

namespace {

// The second bar's values as the runner sets them.
class BarRecorder : public Progress2Bars {
 public:
  BarRecorder() : Progress2Bars("", FcpExportContext::kStageWeights, 15) {}
  // The value is kept before the base class sees it, so the list shows just what the runner sent,
  // even if it were out of range.
  bool setSecondValue(uint32_t value) override {
    values.push_back(value);
    return Progress2Bars::setSecondValue(value);
  }
  std::vector<uint32_t> values;
};

int g_abortAfter = -1;  // polls answered false before the cancel; -1 never
int g_polls = 0;
// Polls are counted only while a cancel is armed, because the && stops at -1. With g_abortAfter at
// 2 the first two polls answer false and the third answers true. A test that wants to count polls
// without a cancel sets a limit it will not reach.
bool abortCallback() { return g_abortAfter >= 0 && g_polls++ >= g_abortAfter; }

struct Event {
  int code;
  std::string text;
  uint32_t frame;
  uint32_t fps;
};

class ChainRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.record.clear();
    savedEvents_ = ctx.eventLog;
    events_ = new FcpxEventLog("test");
    ctx.eventLog = events_;
    savedProgress_ = ctx.progress;
    bar_.open("test", false);
    ctx.progress = &bar_;
    g_abortAfter = -1;
    g_polls = 0;
    writer_.sequenceTimebase = 25;
  }
  // The context gets its old log back before the test's log is deleted, so it is not left pointing
  // at freed memory.
  void TearDown() override {
    FcpExportContext& ctx = FcpExportContext::instance();
    ctx.eventLog = savedEvents_;
    ctx.progress = savedProgress_;
    delete events_;
    ctx.record.clear();
  }
  // Copies the entries out of the log, with a null text turned into an empty string so that the
  // texts can be compared directly.
  std::vector<Event> events() {
    std::vector<Event> out;
    TListIterator<LogEvent> it(events_->events());
    for (LogEvent* e = it.getFirst(); e; e = it.getNext()) out.push_back({e->code, e->text ? e->text : "", e->frame, e->fps});
    return out;
  }
  // The codes are sorted, so comparisons tell which events were posted, and how often, but not in
  // what order.
  std::vector<int> eventCodes() {
    std::vector<int> codes;
    for (const Event& e : events()) codes.push_back(e.code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  bool warned(int code) { return (FcpExportContext::instance().record.warnings & fcpWarningBit(code)) != 0; }

  // The frames, at 25 per second, set the length the sound is padded to: 25 frames at 48000 Hz ask
  // for 48000 samples, and 0 frames ask for no padding. The sample count is separate and need not
  // agree with them.
  OpJob soundJob(uint32_t source, uint32_t dest, int64_t frames, uint32_t samples) {
    OpJob job;
    job.path = "Disk:media:tone.wav";
    job.channels = 1;
    job.channel = 1;
    job.sourceRate[0] = source;
    job.sourceRate[1] = 1;
    job.destRate[0] = dest;
    job.destRate[1] = 1;
    job.sourceBits = 16;
    job.destBits = 16;
    job.frameCount = frames;
    job.editRate[0] = 25;
    job.editRate[1] = 1;
    job.sampleCount = samples;
    job.userAborted = abortCallback;
    return job;
  }
  // Channels and rates stay at their defaults, which is what makes this a video job.
  OpJob videoJob(int64_t frames) {
    OpJob job;
    job.path = "Disk:media:clip.mov";
    job.frameCount = frames;
    job.editRate[0] = 25;
    job.editRate[1] = 1;
    job.userAborted = abortCallback;
    return job;
  }
  // The values may repeat but not fall, may not pass 100 and must end at 100. They have to come
  // from a single run, as a second run starts again at 0. A failed ASSERT leaves only this helper,
  // and the calling test goes on.
  void expectBarSane() {
    ASSERT_FALSE(bar_.values.empty());
    for (size_t i = 0; i < bar_.values.size(); ++i) {
      EXPECT_LE(bar_.values[i], 100u);
      if (i) {
        EXPECT_GE(bar_.values[i], bar_.values[i - 1]) << "the bar moved back at " << i;
      }
    }
    EXPECT_EQ(bar_.values.back(), 100u);
  }

  OpChainRunner runner_;
  SampleKeepingExport writer_;
  BarRecorder bar_;
  FcpxEventLog* events_ = nullptr;
  FcpxEventLog* savedEvents_ = nullptr;
  Progress2Bars* savedProgress_ = nullptr;
};

TEST_F(ChainRunner, EveryStatusBitToEventWarningAndResult) {
  // One status bit per row, reported by a reader whose open otherwise succeeds. Video answers -43
  // for 0x2 and 0x10 and -128 for 0x80, while sound answers 0 on every row. A zero event code
  // means that none is posted, as for 0x80 and 0x100.
  struct Case {
    uint32_t bit;
    int videoEvent, soundEvent;
    int32_t videoResult;
    const char* videoText;
  } cases[] = {
      {0x1, 340, 339, 0, "Disk:media:clip.mov"},
      {0x2, 335, 335, -43, "File not found, Disk:media:clip.mov"},
      {0x4, 336, 336, 0, "Disk:media:clip.mov"},
      {0x8, 337, 337, 0, "Disk:media:clip.mov"},
      {0x10, 338, 338, -43, "Codec missing/failure, Disk:media:clip.mov"},
      {0x40, 341, 341, 0, "Disk:media:clip.mov"},
      {0x80, 0, 0, -128, ""},
      {0x8000, 342, 342, 0, "Disk:media:clip.mov"},
      {0x100, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    TestLog log;
    {
      FakeVideoSpec spec;
      spec.frames = 2;
      spec.openStatus = c.bit;
      ScopedVideoReader reader(spec);
      FcpExportContext::instance().record.clear();
      events_->events().removeAll(1);
      OpJob job = videoJob(2);
      EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), c.videoResult);
      // The warning is set for each bit in the table, also for those that post no event: 321 for
      // video, 320 for sound.
      EXPECT_TRUE(warned(321));
      std::vector<Event> got = events();
      ASSERT_EQ(got.size(), c.videoEvent ? 1u : 0u);
      if (c.videoEvent) {
        EXPECT_EQ(got[0].code, c.videoEvent);
        EXPECT_EQ(got[0].text, c.videoText);
        EXPECT_EQ(got[0].frame, 0u);
        EXPECT_EQ(got[0].fps, 25u);
      }
    }
    {
      FakeSoundSpec spec;
      spec.samples.assign(100, 0.0);
      spec.openStatus = c.bit;
      ScopedSoundReader reader(spec);
      FcpExportContext::instance().record.clear();
      events_->events().removeAll(1);
      OpJob job = soundJob(48000, 48000, 0, 100);
      EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
      EXPECT_TRUE(warned(320));
      EXPECT_FALSE(warned(321));
      std::vector<Event> got = events();
      ASSERT_EQ(got.size(), c.soundEvent ? 1u : 0u);
      if (c.soundEvent) {
        EXPECT_EQ(got[0].code, c.soundEvent);
        // Sound posts the bare path even where the video text has a reason in front of it.
        EXPECT_EQ(got[0].text, "Disk:media:tone.wav");
      }
    }
  }
}

TEST_F(ChainRunner, BitsTurnIntoEventsLowestFirst) {
  TestLog log;
  FakeVideoSpec spec;
  spec.frames = 1;
  // Four bits at once: -128 from 0x80 wins over the -43 that 0x2 and 0x10 give on their own. Only
  // three events follow, because 0x80 has none.
  spec.openStatus = 0x80 | 0x10 | 0x2 | 0x1;
  ScopedVideoReader reader(spec);
  OpJob job = videoJob(1);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), -128);
  EXPECT_EQ(eventCodes(), (std::vector<int>{335, 338, 340}));
}

TEST_F(ChainRunner, VideoWhoseReaderCannotOpenRunsNoCycle) {
  TestLog log;
  FakeVideoSpec spec;
  spec.frames = 5;
  // Here the open itself answers false, unlike the rows above that only report a bit. The writer
  // must then be neither opened nor closed, yet the event, the warning and the bar's final 100
  // still come.
  spec.openResult = false;
  spec.openStatus = OpStatusNotFound;
  ScopedVideoReader reader(spec);
  OpJob job = videoJob(5);
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), -43);
  EXPECT_EQ(writer_.opens, 0);
  EXPECT_EQ(writer_.writeCounts.size(), 0u);
  EXPECT_EQ(writer_.closes, 0);
  EXPECT_EQ(g_polls, 0);
  EXPECT_EQ(eventCodes(), (std::vector<int>{335}));
  EXPECT_EQ(events()[0].text, "File not found, Disk:media:clip.mov");
  EXPECT_TRUE(warned(321));
  expectBarSane();
}

TEST_F(ChainRunner, VideoFramesReachTheWriter) {
  TestLog log;
  FakeVideoSpec spec;
  spec.frames = 4;
  spec.frameBytes = 32;
  ScopedVideoReader reader(spec);
  OpJob job = videoJob(4);
  job.masterMob = 5;
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), 0);
  EXPECT_EQ(writer_.writeCounts, (std::vector<uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(writer_.bytes.size(), 128u);
  // Byte 96 is the first of the fourth frame, which is number 3 counted from 0, so the frames
  // arrived in order.
  EXPECT_EQ(writer_.bytes[32 * 3], 3);
  EXPECT_EQ(writer_.video.codec, 0x64766370u);
  EXPECT_EQ(writer_.video.width, 720);
  EXPECT_EQ(writer_.masterMob, 5u);
  EXPECT_EQ(writer_.closes, 1);
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(warned(321));
  expectBarSane();
  // Four frames move the bar by 25 each. The last frame already brings it to 100, and the end of
  // the run sets 100 once more, as it also does when no cycle ran.
  EXPECT_EQ(bar_.values, (std::vector<uint32_t>{0, 0, 25, 50, 75, 100, 100}));
}

TEST_F(ChainRunner, CancelEndsTheChainAfterTheCurrentCycle) {
  TestLog log;
  {
    FakeSoundSpec spec;
    spec.samples.assign(1000, 100.0);
    spec.blocks = {100};
    ScopedSoundReader reader(spec);
    OpJob job = soundJob(48000, 48000, 25, 1000);
    // Polls one and two answer false and the third cancels, so three blocks of 100 samples are
    // written. The job's 25 frames would ask for 48000 samples, so any padding after the cancel
    // would show in the count.
    g_abortAfter = 2;
    EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 1001);
    EXPECT_EQ(writer_.sampleCount(), 300u) << "three cycles, then the cancel; no padding after it";
    EXPECT_EQ(log.count("** user abort\n"), 1);
  }
  {
    // The cancel's result stays, though the bits map to -43; events are
    // still posted.
    FakeVideoSpec spec;
    spec.frames = 10;
    spec.openStatus = OpStatusCodec;
    ScopedVideoReader reader(spec);
    OpJob job = videoJob(10);
    g_polls = 0;
    // Zero makes the very first poll answer true.
    g_abortAfter = 0;
    EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), 1001);
    EXPECT_EQ(eventCodes(), (std::vector<int>{338}));
  }
}

TEST_F(ChainRunner, ZeroCountsNeitherCrashNorMoveTheBarOutOfRange) {
  TestLog log;
  {
    FakeSoundSpec spec;
    spec.samples.assign(480, 1.0);
    ScopedSoundReader reader(spec);
    // The job announces 0 samples while the reader delivers 480, so the bar has no total to
    // measure against. All 480 must still be written.
    OpJob job = soundJob(48000, 48000, 0, 0);
    EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
    EXPECT_EQ(writer_.sampleCount(), 480u);
    expectBarSane();
    // The next run starts its bar at 0 again, which expectBarSane would take for a step back from
    // this run's 100.
    bar_.values.clear();
  }
  {
    FakeVideoSpec spec;
    spec.frames = 3;
    ScopedVideoReader reader(spec);
    OpJob job = videoJob(0);
    EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &job, log.file()), 0);
  }
  expectBarSane();
}

TEST_F(ChainRunner, SoundProgressCountsEachSampleOnce) {
  // 44.1 kHz to 96 kHz through a resampler, for a job of 4 seconds.
  TestLog log;
  FakeSoundSpec spec;
  spec.rate[0] = 44100;
  spec.samples.assign(4 * 44100, 0.0);
  // 176400 samples in blocks of 22050 make eight cycles of half a second, 12.5 percent each.
  spec.blocks = {22050};
  ScopedSoundReader reader(spec);
  OpJob job = soundJob(44100, 96000, 100, 4 * 44100);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
  // 176400 x 96000 / 44100 is 384000. The job's 100 frames at 25 per second ask for the same
  // number, so the total includes whatever padding was added at the close.
  EXPECT_EQ(writer_.sampleCount(), 384000u);
  expectBarSane();
  // Eight cycles deliver eight equal parts: the bar passes through them
  // (after its 0 at the start).
  ASSERT_GE(bar_.values.size(), 9u);
  for (int k = 1; k <= 7; ++k) EXPECT_NEAR(bar_.values[static_cast<size_t>(k)], 12.5 * k, 1.5) << k;
}

TEST_F(ChainRunner, ReaderAtAnotherRateGetsAResampler) {
  // A 96 kHz job (plan 1, 15) whose reader delivers 48 kHz, as a converter
  // capped at 48 kHz does: the media still gets 96 kHz samples of the
  // whole length.
  TestLog log;
  FakeSoundSpec spec;
  spec.rate[0] = 48000;
  for (int i = 0; i < 48000; ++i) spec.samples.push_back(8000.0 * std::sin(2 * M_PI * 1000.0 * i / 48000.0));
  spec.blocks = {10000};
  ScopedSoundReader reader(spec);
  // The job counts 96000 samples for one second and the reader has 48000 for the same second, so
  // the length matches in time though not in samples.
  OpJob job = soundJob(96000, 96000, 25, 96000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
  EXPECT_EQ(log.count("++ adding resampler 48000Hz -> 96000Hz\n"), 1);
  EXPECT_EQ(writer_.sampleRate[0], 96000);
  EXPECT_NEAR(static_cast<double>(writer_.sampleCount()), 96000.0, 2.0);
  std::vector<int32_t> got = writer_.samples();
  // The sine keeps its frequency: about 1000 periods, 2000 zero crossings.
  int crossings = 0;
  // A period takes 96 samples at 96 kHz and crosses zero twice, so leaving out the last 100
  // samples costs about two crossings of 2000. The accepted range is 1992 to 2000.
  for (size_t i = 1; i < got.size() - 100; ++i) crossings += (got[i - 1] < 0) != (got[i] < 0);
  EXPECT_NEAR(crossings, 1996, 4);
  EXPECT_TRUE(events().empty());
}

TEST_F(ChainRunner, ResamplerFedAtItsOwnRatePassesBlocksUntouched) {
  // A 96 kHz source for 48 kHz (plan 1, 3, 15) whose reader already
  // delivers 48 kHz.
  TestLog log;
  FakeSoundSpec spec;
  spec.rate[0] = 48000;
  // Whole numbers from -10000 to 9999 fit 16 bits exactly, so the output can be compared for
  // equality. The sharp jump at each wrap would show any filtering.
  for (int i = 0; i < 4800; ++i) spec.samples.push_back((i * 37) % 20000 - 10000);
  ScopedSoundReader reader(spec);
  OpJob job = soundJob(96000, 48000, 0, 4800);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
  std::vector<int32_t> got = writer_.samples();
  ASSERT_EQ(got.size(), 4800u);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int32_t>(spec.samples[i])) << i;
}

TEST_F(ChainRunner, RefusedOpenLetsTheSoundChainGoOn) {
  TestLog log;
  FakeSoundSpec spec;
  spec.samples.assign(1000, 1.0);
  spec.blocks = {250};
  ScopedSoundReader reader(spec);
  // The first call of OpenAudioMedia is refused with -34.
  writer_.failOn("OpenAudioMedia", 1, -34);
  OpJob job = soundJob(48000, 48000, 1, 1000);
  // The limit is never reached; it only arms the callback so that the polls are counted.
  g_abortAfter = 100;
  EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
  EXPECT_EQ(g_polls, 5) << "every cycle ran";
  EXPECT_EQ(writer_.sampleCount(), 0u);
  // This is the event of bit 0x8000 in the table above. For sound, a medium that cannot be opened
  // leaves the result at 0 and shows only in the event and the warning.
  EXPECT_EQ(eventCodes(), (std::vector<int>{342}));
  EXPECT_TRUE(warned(320));
}

TEST_F(ChainRunner, MissingReaderRunsNothingAndSaysCodec) {
  TestLog log;
  // The table of factories is shared, so the saved entry goes back right after the run, before the
  // checks.
  OpFactory saved = OpInstantiate::registerOperation(OpCodeQTConvert, nullptr);
  OpJob job = soundJob(48000, 48000, 25, 48000);
  EXPECT_EQ(runner_.runOpChainBySamples(&writer_, 1, &job, log.file()), 0);
  OpInstantiate::registerOperation(OpCodeQTConvert, saved);
  EXPECT_EQ(eventCodes(), (std::vector<int>{338}));
  EXPECT_EQ(writer_.opens, 0) << "no media is opened for a chain without its reader";
  EXPECT_EQ(writer_.closes, 0);
  EXPECT_TRUE(warned(320));

  OpFactory savedVideo = OpInstantiate::registerOperation(OpCodeQTVideoConvert, nullptr);
  OpJob video = videoJob(3);
  // The same lack of a reader makes a video run answer -43, where the sound run above answers 0.
  EXPECT_EQ(runner_.runOpChainByFrames(&writer_, 1, &video, log.file()), -43);
  OpInstantiate::registerOperation(OpCodeQTVideoConvert, savedVideo);
}

}  // namespace
