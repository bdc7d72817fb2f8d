// The test job feeder drives a writer's media operations in the order of
// the media chain's embedding operation: open, blocks, the padding to the
// job's frames, close; video frames one by one. It does so through the
// media chain (its reader the chain's first operation) and directly, with
// the same calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/FcpBaseExport.h"
#include "model/FcpMediaJobRunner.h"
#include "model/OpJob.h"
#include "tests/support/MediaJobFeeder.h"

namespace {

// Logs every media call with its arguments.
class CallLog : public FcpBaseExport {
 public:
  CallLog() : FcpBaseExport(nullptr, nullptr, 0) {}
  const char* GetFormatName() override { return "LOG"; }

  int32_t OpenAudioMedia(uintptr_t master, uintptr_t, uintptr_t, uint32_t slot, uint32_t channels, int32_t en,
                         int32_t ed, int32_t sn, int32_t sd, uint32_t bytes) override {
    calls.push_back("openA master=" + std::to_string(master) + " slot=" + std::to_string(slot) + " ch=" +
                    std::to_string(channels) + " edit=" + std::to_string(en) + "/" + std::to_string(ed) +
                    " rate=" + std::to_string(sn) + "/" + std::to_string(sd) + " bytes=" + std::to_string(bytes));
    return openResult;
  }
  int32_t WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) override {
    // The tag " bytes?" marks a missing block or one that is not two bytes a sample. That suits
    // 16-bit jobs only, so the 24-bit test compares the open call and the sample total, not the
    // writes.
    calls.push_back("writeA " + std::to_string(count) + (block && block->size == count * 2 ? "" : " bytes?"));
    samples += count;
    if (block && block->size >= 4) {
      first.assign(block->bytes, block->bytes + 4);
    }
    return 0;
  }
  int32_t CloseAudioMedia() override {
    calls.push_back("closeA");
    return 0;
  }
  int32_t OpenVideoMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t slot, int32_t rn, int32_t rd,
                         const FcpVideoSourceDesc* desc) override {
    calls.push_back("openV slot=" + std::to_string(slot) + " rate=" + std::to_string(rn) + "/" + std::to_string(rd) +
                    " size=" + std::to_string(desc ? desc->dataSize : -1));
    return openResult;
  }
  int32_t WriteVideoSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) override {
    // Logged before the overwrite below, so the entry shows the frame as it was handed in. The
    // bytes go in as text, which is why the test frames are made of letters.
    calls.push_back("writeV " + std::to_string(count) + " " +
                    std::string(reinterpret_cast<char*>(block->bytes), block->size));
    block->bytes[0] = '#';  // a writer may change what it is given
    return 0;
  }
  int32_t CloseVideoMedia() override {
    calls.push_back("closeV");
    return 0;
  }

  std::vector<std::string> calls;
  int64_t samples = 0;
  std::vector<uint8_t> first;
  int32_t openResult = 0;
};

// A two-channel, 48000 Hz, 16-bit source of which channel 1 is taken; the writer is expected to be
// opened for a single channel. `frames`, at 25 a second unless a test changes the rate, sets the
// length that padding fills up to. `rate` and `bits` change the destination only.
OpJob soundJob(uint32_t samples, int64_t frames, uint32_t rate = 48000, int32_t bits = 16) {
  OpJob job;
  job.path = "/media/tone.wav";
  job.frameCount = frames;
  job.sampleCount = samples;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  job.channels = 2;
  job.channel = 1;
  job.sourceRate[0] = 48000;
  job.sourceRate[1] = 1;
  job.sourceBits = 16;
  job.destRate[0] = rate;
  job.destRate[1] = 1;
  job.destBits = bits;
  job.masterMob = 7;
  return job;
}

// Counts down the asks: from 2, the first answers no and the second yes, as do later ones. It
// keeps its value between tests, so it has to be set before each run that uses it.
int g_cancelAfter = 0;
bool cancelSoon() { return --g_cancelAfter <= 0; }

// Runs each test twice, through the media chain and directly, against the same expected calls. The
// feeder is a member, so it is installed before the test body starts and gone after it.
class MediaJobFeederModes : public ::testing::TestWithParam<bool> {
 protected:
  MediaJobFeeder feeder;
  void SetUp() override { feeder.throughChain = GetParam(); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(ChainAndDirect, MediaJobFeederModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Chain" : "Direct"; });

TEST_P(MediaJobFeederModes, SoundIsOpenedWrittenInBlocksPaddedToItsFramesAndClosed) {
  feeder.blockSamples = 20000;
  // 25 frames at 25 a second make 48000 samples at 48000 Hz. The feeder delivers 47990, in blocks
  // of 20000, 20000 and 7990, and pads the last 10; `written` counts the padding and `delivered`
  // does not.
  feeder.soundLength = [](const OpJob&) { return int64_t(47990); };
  CallLog writer;
  OpJob job = soundJob(47990, 25);
  EXPECT_EQ(runOpChainBySamples(&writer, 3, &job, nullptr), 0);
  std::vector<std::string> want = {"openA master=7 slot=3 ch=1 edit=25/1 rate=48000/1 bytes=2", "writeA 20000",
                                   "writeA 20000", "writeA 7990", "writeA 10", "closeA"};
  EXPECT_EQ(writer.calls, want);
  ASSERT_EQ(feeder.jobs.size(), 1u);
  EXPECT_EQ(feeder.jobs[0].delivered, 47990);
  EXPECT_EQ(feeder.jobs[0].written, 48000);
  EXPECT_TRUE(feeder.jobs[0].closed);
  EXPECT_EQ(feeder.jobs[0].writer, "LOG");
}

TEST_P(MediaJobFeederModes, SoundMeetingItsFramesGetsNoPaddingAndNtscRatesAreCanonical) {
  CallLog writer;
  // 30 frames at 30000/1001 last 1.001 seconds, exactly 48048 samples at 48000 Hz, so nothing is
  // left to pad. The job states the rate as 2997/100, and the writer has to get 30000/1001.
  OpJob job = soundJob(48048, 30);
  job.editRate[0] = 2997;
  job.editRate[1] = 100;
  runOpChainBySamples(&writer, 2, &job, nullptr);
  ASSERT_FALSE(writer.calls.empty());
  EXPECT_EQ(writer.calls.front(), "openA master=7 slot=2 ch=1 edit=30000/1001 rate=48000/1 bytes=2");
  EXPECT_EQ(writer.samples, 48048);
  EXPECT_EQ(feeder.jobs[0].written, 48048);
  EXPECT_EQ(writer.calls.back(), "closeA");
}

TEST_P(MediaJobFeederModes, SoundIsMadeAtTheDestinationRateAndSize) {
  CallLog writer;
  // 44100 samples at 44100 Hz are one second, so 48000 have to reach the writer; 24 bits become 3
  // bytes a sample in the open call.
  OpJob job = soundJob(44100, 0, 48000, 24);
  job.sourceRate[0] = 44100;
  runOpChainBySamples(&writer, 2, &job, nullptr);
  EXPECT_EQ(writer.samples, 48000);
  EXPECT_EQ(writer.calls.front(), "openA master=7 slot=2 ch=1 edit=25/1 rate=48000/1 bytes=3");
  // The sine's first samples: 0, then rising.
  uint8_t sine[6];
  MediaJobFeeder::sineSamples(1, 48000, 1, 24, 0, 2, sine);
  EXPECT_EQ(sine[0] | sine[1] | sine[2], 0);
  EXPECT_GT(sine[3] | sine[4] << 8 | sine[5] << 16, 0);
}

TEST_P(MediaJobFeederModes, ARefusedSoundOpenWritesAndClosesNothing) {
  CallLog writer;
  writer.openResult = -43;
  OpJob job = soundJob(100, 0);
  runOpChainBySamples(&writer, 2, &job, nullptr);
  EXPECT_EQ(writer.calls.size(), 1u);
  EXPECT_EQ(feeder.jobs[0].openResult, -43);
  EXPECT_FALSE(feeder.jobs[0].closed);
}

TEST_P(MediaJobFeederModes, ACancelEndsTheRunAfterTheCurrentBlockWithoutPadding) {
  feeder.blockSamples = 1000;
  CallLog writer;
  OpJob job = soundJob(48000, 25);
  // The second ask cancels, so two blocks of 1000 are written out of 48000. The missing 46000 are
  // not padded, yet the media is still closed, and the run answers 1001.
  g_cancelAfter = 2;
  job.userAborted = cancelSoon;
  EXPECT_EQ(runOpChainBySamples(&writer, 2, &job, nullptr), 1001);
  std::vector<std::string> want = {"openA master=7 slot=2 ch=1 edit=25/1 rate=48000/1 bytes=2", "writeA 1000",
                                   "writeA 1000", "closeA"};
  EXPECT_EQ(writer.calls, want);
}

TEST_P(MediaJobFeederModes, GivenVideoFramesAreHandedOverInTurnAsCopies) {
  // Two frames for a job of three: the third write starts over at the first frame. CallLog has
  // overwritten the first byte it was given by then, so handing over the feeder's own buffer
  // instead of a copy would log "#b" there.
  feeder.frames = {{'a', 'b'}, {'c', 'd'}};
  CallLog writer;
  OpJob job;
  job.frameCount = 3;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  EXPECT_EQ(runOpChainByFrames(&writer, 1, &job, nullptr), 0);
  std::vector<std::string> want = {"openV slot=1 rate=25/1 size=2", "writeV 1 ab", "writeV 1 cd", "writeV 1 ab",
                                   "closeV"};
  EXPECT_EQ(writer.calls, want);
  EXPECT_EQ(feeder.jobs[0].written, 3);
  EXPECT_TRUE(feeder.jobs[0].video);
}

TEST_P(MediaJobFeederModes, ARefusedVideoOpenWritesAndClosesNothing) {
  feeder.frames = {{'a'}};
  CallLog writer;
  writer.openResult = -50;
  OpJob job;
  job.frameCount = 3;
  job.editRate[0] = 25;
  job.editRate[1] = 1;
  runOpChainByFrames(&writer, 1, &job, nullptr);
  std::vector<std::string> want = {"openV slot=1 rate=25/1 size=1"};
  EXPECT_EQ(writer.calls, want);
}

TEST(MediaJobFeeder, InstallingPutsThePreviousRunnerBack) {
  // The runners are compared by address. The inner block ends the feeder's life, and that has to
  // put the earlier runner back.
  FcpMediaJobRunner* before = &FcpMediaJobRunner::installed();
  {
    MediaJobFeeder feeder;
    EXPECT_EQ(&FcpMediaJobRunner::installed(), &feeder);
  }
  EXPECT_EQ(&FcpMediaJobRunner::installed(), before);
}
