/*
 * Turns jobs into lists of operation codes and those codes into operation objects, and checks both
 * steps. The first test looks at the codes alone, the next two at the objects appended to a list,
 * and the last one runs two such objects on a stack. Lines counted in the test log show which
 * codes were refused and why. The table of operation factories is shared by all tests, so a
 * replaced entry has to be put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/MovieSource.h"
#include "media/OpEmbedData.h"
#include "media/OpInstantiate.h"
#include "media/OpSpeedAdj.h"
#include "model/OpJob.h"
#include "tests/support/FakeMediaOps.h"
#include "tests/support/TestLog.h"

namespace {

OpJob soundJob(uint32_t source, uint32_t dest) {
  OpJob job;
  job.channels = 2;
  job.channel = 1;
  job.sourceRate[0] = source;
  job.sourceRate[1] = 1;
  job.destRate[0] = dest;
  job.destRate[1] = 1;
  job.sourceBits = 16;
  job.destBits = 24;
  return job;
}

// Zeros are dropped wherever they stand, so the result shows the order of the codes but not their
// slots: {1, 0, 15} and {1, 15} compare equal.
std::vector<int32_t> planOf(OpJob* job) {
  int32_t codes[kOpPlanSize] = {};
  EXPECT_TRUE(buildOpPlan(codes, job));
  std::vector<int32_t> plan;
  for (int32_t c : codes) {
    if (c) plan.push_back(c);
  }
  return plan;
}

TEST(ChainPlan, RatesChooseTheOperations) {
  struct Case {
    uint32_t source, dest;
    bool speed;
    std::vector<int32_t> plan;
    uint32_t labelled;  // destRate afterwards
  } cases[] = {
      {44100, 48000, false, {2, 15}, 48000},  {44100, 96000, false, {2, 3, 15}, 96000},
      {96000, 96000, false, {1, 15}, 96000},  {48048, 48000, false, {1, 15}, 48048},
      {96000, 48000, false, {1, 3, 15}, 48000}, {88200, 44100, false, {1, 3, 15}, 44100},
      {48000, 96000, false, {1, 3, 15}, 96000}, {48048, 96000, false, {1, 3, 15}, 96000},
      {32000, 48000, false, {2, 15}, 48000},  {44100, 44100, false, {1, 15}, 44100},
      {48000, 48000, true, {1, 4, 15}, 48000},  {44100, 96000, true, {2, 3, 4, 15}, 96000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.dest));
    OpJob job = soundJob(c.source, c.dest);
    job.speedChange = c.speed ? 1 : 0;
    EXPECT_EQ(planOf(&job), c.plan);
    // Building the plan may rewrite the job. 48048 to 48000 gets neither code 2 nor 3, and
    // destRate then says 48048, the rate the samples still have.
    EXPECT_EQ(job.destRate[0], c.labelled);
    EXPECT_EQ(job.destRate[1], 1u);
  }
  // A job left at its defaults, with no channels and no rates set, gets the video plan.
  OpJob video;
  EXPECT_EQ(planOf(&video), (std::vector<int32_t>{17, 15}));
}

TEST(ChainPlan, InstantiateMakesOneOperationPerCode) {
  TestLog log;
  FakeSoundSpec spec;
  ScopedSoundReader reader(spec);
  OpJob job = soundJob(44100, 96000);
  job.speedChange = 1;
  job.speed[0] = 2;
  job.speed[1] = 1;
  job.masterMob = 11;
  job.trackMob = 12;
  job.sourceMob = 13;
  job.sampleCount = 1000;
  TList<OpBase> ops;
  MovieSource source;
  OpInstantiate* instantiate = new OpInstantiate(nullptr, 3, &job, &source, &ops, log.file());
  EXPECT_STREQ(instantiate->name, "Instantiate");
  EXPECT_EQ(instantiate->missing, 0);
  // The operations stay in the list after the object that made them is gone, and the rest of the
  // test reads them.
  delete instantiate;
  std::vector<std::string> names;
  for (OpBase* op = ops.getFirst(); op; op = ops.getNext()) names.push_back(op->name);
  EXPECT_EQ(names, (std::vector<std::string>{"FakeRead", "TWResample", "TWResample", "Embed"}));

  OpBase* resample = ops.getAt(1);
  EXPECT_EQ(resample->rate().numerator, 96000);
  EXPECT_EQ(resample->bits(), 24);
  EXPECT_EQ(resample->count(), 1000);
  // The speed change bears the same name as the resampler before it, so only the cast tells the
  // two apart.
  OpSpeedAdj* speed = dynamic_cast<OpSpeedAdj*>(ops.getAt(2));
  ASSERT_NE(speed, nullptr);
  // The job's speed of 2/1 arrives inverted, as 1/2.
  EXPECT_EQ(speed->speed, 0.5);
  EXPECT_EQ(speed->rate().numerator, 44100);
  OpEmbedData* embed = dynamic_cast<OpEmbedData*>(ops.getAt(3));
  ASSERT_NE(embed, nullptr);
  EXPECT_EQ(embed->track, 3);
  EXPECT_EQ(embed->channels, 2);
  EXPECT_EQ(embed->masterMob, 11u);
  EXPECT_EQ(embed->trackMob, 12u);
  EXPECT_EQ(embed->sourceMob, 13u);
  EXPECT_EQ(embed->rate().numerator, 96000);
  EXPECT_EQ(embed->writtenBits(), 24);
}

TEST(ChainPlan, UnknownAndUnregisteredCodes) {
  TestLog log;
  OpJob job = soundJob(48000, 48000);
  TList<OpBase> ops;
  // The zero still counts as a slot, so 40 is reported as op[4]. Codes 5 and 40 are refused, which
  // leaves 22, 23 and 15 as the three operations. Refused codes do not raise the returned count.
  int32_t plan[kOpPlanSize] = {5, 0, 22, 23, 40, 15};
  OpMakeArgs args{nullptr, 1, &job, nullptr, log.file()};
  EXPECT_EQ(OpInstantiate::appendOperations(plan, args, &ops), 0);
  EXPECT_EQ(log.count("** unsupported op[0]=5\n"), 1);
  EXPECT_EQ(log.count("** unsupported op[4]=40\n"), 1);
  EXPECT_EQ(ops.count(), 3);
  EXPECT_STREQ(ops.getAt(0)->name, "Plog");

  // The readers' codes without a registered reader.
  OpFactory saved = OpInstantiate::registerOperation(OpCodeQTConvert, nullptr);
  int32_t readers[kOpPlanSize] = {1, 15};
  TList<OpBase> more;
  // A known code whose factory is null does count as missing, and the codes after it are still
  // made: the list holds the operation for 15.
  EXPECT_EQ(OpInstantiate::appendOperations(readers, args, &more), 1);
  EXPECT_EQ(log.count("** no operation for op[0]=1\n"), 1);
  EXPECT_EQ(more.count(), 1);
  OpInstantiate::registerOperation(OpCodeQTConvert, saved);
}

TEST(ChainPlan, PlogMessageLogsTheTopPacket) {
  TestLog log;
  TList<OpBase> ops;
  OpJob job;
  int32_t plan[kOpPlanSize] = {22, 23};
  OpInstantiate::appendOperations(plan, OpMakeArgs{nullptr, 1, &job, nullptr, log.file()}, &ops);
  OpStack stack;
  // The stack is still empty here, and execute has to succeed all the same.
  EXPECT_TRUE(ops.getAt(0)->execute(&stack));
  stack.push(new OpStackData(44100, 1, 24, 512, OpBlockFirst, Handle(), false));
  EXPECT_TRUE(ops.getAt(1)->execute(&stack));
  // Logging only looks at the packet; it stays on the stack for the next operation.
  EXPECT_EQ(stack.count(), 1);
  EXPECT_EQ(log.count("** UNTESTED (NULL)\n"), 1);
  EXPECT_EQ(log.count("   Stack: 44100Hz [24] 512\n"), 1);
}

}  // namespace
