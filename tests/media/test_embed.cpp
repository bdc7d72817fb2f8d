/*
 * Exercises the operation at the end of a chain, which opens the export's media, writes each
 * block, pads sound with zeros to the job's length in frames and closes. EmbedRun plays the part
 * of the chain and is called in the order open, write, close on one embedding, because the
 * embedding carries the written total and any refusal from call to call. Some tests use a writer
 * that records its calls as text lines, others one that keeps the bytes. Refusals are provoked by
 * telling the writer which call of a method has to fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/MovieSource.h"
#include "media/OpEmbedData.h"
#include "media/OpStatus.h"
#include "model/OpJob.h"
#include "tests/support/RecordingExport.h"
#include "tests/support/SampleKeepingExport.h"
#include "tests/support/TestLog.h"

namespace {

// Drives one embedding as a chain does: open on a start packet of the job,
// one execute per block, close on a closing packet; the status it reports.
struct EmbedRun {
  OpJob job;
  MovieSource source;
  bool opened = false;
  bool closed = false;
  uint32_t status = 0;

  // The frames and the edit rate together give the length that close pads to; 0 frames switch the
  // padding off.
  EmbedRun(int64_t frames, uint32_t editN, uint32_t editD) {
    job.frameCount = frames;
    job.editRate[0] = editN;
    job.editRate[1] = editD;
    job.channels = 1;
  }
  // The packet only points at this run's job and source, so the run has to outlive the calls that
  // use it.
  OpStackData* empty(bool video) {
    OpStackData* p = new OpStackData(video);
    p->job = &job;
    p->source = &source;
    return p;
  }
  void open(OpEmbedData& embed, bool video = false) {
    OpStack stack;
    stack.push(empty(video));
    opened = embed.open(&stack);
  }
  // Bytes per sample are rounded up, so 16 bits take 2 bytes and 24 bits take 3. The block is
  // given the embedding's own rate, which leaves the sample size as the only thing that can
  // differ.
  void write(OpEmbedData& embed, int32_t bits, int32_t count, uint8_t fill = 0x11) {
    Handle h = Handle::allocate(static_cast<size_t>(count) * static_cast<size_t>((bits + 7) / 8), false);
    std::memset(h.bytes(), fill, h.size());
    OpStack stack;
    stack.push(new OpStackData(embed.opRate, bits, count, OpBlockMiddle, h, true));
    EXPECT_TRUE(embed.execute(&stack));
    // The packet is taken off the stack in each case, also when the media could not be opened or
    // the write was refused.
    EXPECT_EQ(stack.count(), 0);
  }
  void close(OpEmbedData& embed, bool video = false) {
    OpStack stack;
    stack.push(empty(video));
    closed = embed.close(&stack);
    // Close leaves its packet on the stack and reports through it, including a refusal that
    // happened in an earlier open or write.
    status = stack.top()->status;
  }
};

TEST(Embed, PadsSoundToTheFramesLength) {
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf);
  OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 47990, log.file());
  // 25 frames at 25 per second are one second, 48000 samples. The two blocks bring 30000 + 17990 =
  // 47990, so close has to add 10.
  EmbedRun run(25, 25, 1);
  run.open(embed);
  run.write(embed, 16, 30000);
  run.write(embed, 16, 17990);
  run.close(embed);
  EXPECT_TRUE(run.opened);
  EXPECT_TRUE(run.closed);
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(embed.samplesWritten, 48000);
  ASSERT_EQ(writer.lines().size(), 5u);
  EXPECT_EQ(writer.lines()[0].find("OpenAudioMedia"), 0u);
  EXPECT_NE(writer.lines()[0].find("slot=1 channels=1 rate=25/1 samplerate=48000/1 bytes=2"), std::string::npos);
  EXPECT_NE(writer.lines()[1].find("samples=30000 bytes=60000"), std::string::npos);
  EXPECT_NE(writer.lines()[2].find("samples=17990 bytes=35980"), std::string::npos);
  EXPECT_NE(writer.lines()[3].find("samples=10 bytes=20"), std::string::npos);
  EXPECT_EQ(writer.lines()[4], "CloseAudioMedia");
  EXPECT_EQ(log.count("   padding 10 samples to achieve 25 len\n"), 1);
  EXPECT_EQ(log.count("   embed close total:48000\n"), 1);
}

TEST(Embed, MetFramesPadNothing) {
  TestLog log;
  SampleKeepingExport writer;
  OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 48000, log.file());
  EmbedRun run(25, 25, 1);
  run.open(embed);
  run.write(embed, 16, 48000);
  run.close(embed);
  EXPECT_EQ(writer.writeCounts, (std::vector<uint32_t>{48000}));
  EXPECT_EQ(log.count("padding"), 0);
}

TEST(Embed, PaddingAtDropFrameRatesOverFourHours) {
  // 4 hours at 30000/1001 and 48 kHz: 431568 frames need
  // ceil(431568 x 48000 x 1001 / 30000) = 691199309 samples; the products
  // do not fit 32 bits.
  TestLog log;
  SampleKeepingExport writer;
  OpEmbedData embed(&writer, 1, 1, 48000, 1, 24, 0, log.file());
  EmbedRun run(431568, 30000, 1001);
  run.open(embed);
  // The total is set by hand instead of writing hours of sound. It is 9 samples short of the need,
  // and 9 samples of 3 bytes give the 27 bytes expected below.
  embed.samplesWritten = 691199300;
  run.close(embed);
  EXPECT_EQ(embed.samplesWritten, 691199309);
  EXPECT_EQ(writer.sampleCount(), 9u);
  EXPECT_EQ(writer.bytes.size(), 27u);
  EXPECT_EQ(writer.bytesPerSample, 3u);
  EXPECT_EQ(writer.editRate[0], 30000);
  EXPECT_EQ(writer.editRate[1], 1001);

  // One sample more than whole frames needs no padding.
  SampleKeepingExport other;
  OpEmbedData met(&other, 1, 1, 48000, 1, 24, 0, log.file());
  EmbedRun full(431568, 2997, 100);  // the canonical rate is 30000/1001
  full.open(met);
  EXPECT_EQ(other.editRate[0], 30000);
  // The exact length is 691199308.8 samples, so the rounded-up total already covers the last
  // frame.
  met.samplesWritten = 691199309;
  full.close(met);
  EXPECT_EQ(other.sampleCount(), 0u);
}

TEST(Embed, LongPaddingIsWrittenInBoundedBlocks) {
  TestLog log;
  SampleKeepingExport writer;
  OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 0, log.file());
  // Nothing is written before the close, so all 480000 samples are padding. At no more than 65536
  // per write that takes at least eight writes.
  EmbedRun run(250, 25, 1);  // ten seconds
  run.open(embed);
  run.close(embed);
  EXPECT_EQ(writer.sampleCount(), 480000u);
  EXPECT_GT(writer.writeCounts.size(), 1u);
  for (uint32_t n : writer.writeCounts) EXPECT_LE(n, 65536u);
  for (uint8_t b : writer.bytes) ASSERT_EQ(b, 0);
}

TEST(Embed, SampleSizesWritten) {
  // The size written follows the job's bits and not the block's: 24 gives 3 bytes, and the other
  // sizes in the table, 8 and 32 included, give 2. Blocks of another size are converted first.
  struct Case {
    int32_t destBits, inBits;
    uint32_t bytes;
  } cases[] = {{24, 16, 3}, {16, 24, 2}, {16, 64, 2}, {8, 16, 2}, {32, 24, 2}, {24, 24, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.destBits) + " from " + std::to_string(c.inBits));
    TestLog log;
    SampleKeepingExport writer;
    OpEmbedData embed(&writer, 1, 1, 48000, 1, c.destBits, 0, log.file());
    // With 0 frames there is no padding, so the byte total comes from the 100 samples alone.
    EmbedRun run(0, 25, 1);
    run.open(embed);
    run.write(embed, c.inBits, 100, 0);
    run.close(embed);
    EXPECT_EQ(writer.bytesPerSample, c.bytes);
    EXPECT_EQ(writer.bytes.size(), 100u * c.bytes);
    EXPECT_EQ(run.status, 0u);
  }
}

TEST(Embed, RefusalsSetTheStatusAndStopWriting) {
  TestLog log;
  {
    // A refused open answers false; nothing is written or closed.
    RecordingExport writer(RecordingExport::Format::Aaf);
    writer.failOn("OpenAudioMedia", 1, -50);
    OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 0, log.file());
    EmbedRun run(25, 25, 1);
    run.open(embed);
    run.write(embed, 16, 100);
    run.close(embed);
    EXPECT_FALSE(run.opened);
    EXPECT_EQ(run.status, OpStatusNoData);
    // The one line is the refused open itself; the later write and close do not reach the writer.
    EXPECT_EQ(writer.lines().size(), 1u);
    // The log shows the error as 32 bits in hexadecimal, so -50 reads ffffffce.
    EXPECT_EQ(log.count("** openAudioMedia failed ffffffce\n"), 1);
  }
  {
    // A refused write: nothing more, no padding.
    RecordingExport writer(RecordingExport::Format::Aaf);
    // The second block is refused, and the third is then dropped without a call to the writer. The
    // media was opened, so it is still closed, which makes four lines: open, two writes, close.
    writer.failOn("WriteAudioSamples", 2, 7);
    OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 0, log.file());
    EmbedRun run(25, 25, 1);
    run.open(embed);
    run.write(embed, 16, 100);
    run.write(embed, 16, 100);
    run.write(embed, 16, 100);
    run.close(embed);
    EXPECT_TRUE(run.opened);
    EXPECT_EQ(run.status, OpStatusNoData);
    ASSERT_EQ(writer.lines().size(), 4u);
    EXPECT_NE(writer.lines()[2].find("-> error 7"), std::string::npos);
    EXPECT_EQ(writer.lines()[3], "CloseAudioMedia");
    EXPECT_EQ(log.count("** embed write failed 7\n"), 1);
  }
  {
    // A refused pad.
    RecordingExport writer(RecordingExport::Format::Aaf);
    // Only one block is written, so the second write is the padding made by close.
    writer.failOn("WriteAudioSamples", 2, 9);
    OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 0, log.file());
    EmbedRun run(25, 25, 1);
    run.open(embed);
    run.write(embed, 16, 100);
    run.close(embed);
    EXPECT_EQ(run.status, OpStatusNoData);
    EXPECT_EQ(log.count("** embed write pad failed 9\n"), 1);
  }
  {
    // A refused close.
    RecordingExport writer(RecordingExport::Format::Aaf);
    writer.failOn("CloseAudioMedia", 1, 3);
    OpEmbedData embed(&writer, 1, 1, 48000, 1, 16, 0, log.file());
    // No frames and no blocks, so the close is the only call after the open, and its error alone
    // sets the status.
    EmbedRun run(0, 25, 1);
    run.open(embed);
    run.close(embed);
    EXPECT_FALSE(run.closed);
    EXPECT_EQ(run.status, OpStatusNoData);
  }
}

TEST(Embed, VideoFramesWithTheSourceDescription) {
  TestLog log;
  RecordingExport writer(RecordingExport::Format::Aaf);
  OpEmbedData embed(&writer, 1, 0, 25, 1, -1, 2, log.file());
  embed.setTarget(0, 0, 0);
  EmbedRun run(2, 25, 1);
  // The fields of a QuickTime image description lie at fixed offsets in big-endian order, so they
  // are set byte by byte: 02 D0 is 2 x 256 + 208 = 720. The depth takes two bytes, of which only
  // the low one, at 83, is needed for 24.
  uint8_t* d = run.source.imageDescription.bytes;
  std::memcpy(d + 4, "dvcp", 4);
  d[32] = 0x02, d[33] = 0xD0;  // 720
  d[34] = 0x02, d[35] = 0x40;  // 576
  d[44] = 0, d[45] = 0x02, d[46] = 0x32, d[47] = 0x80;  // 144000
  d[83] = 24;
  run.open(embed, true);
  for (int i = 0; i < 2; ++i) {
    OpStack stack;
    uint32_t rate[2] = {25, 1};
    stack.push(OpStackData::videoFrame(rate, 1, i ? OpBlockLast : OpBlockFirst, Handle::allocate(144000), true));
    embed.execute(&stack);
  }
  run.close(embed, true);
  // One open, one write for each of the two frames and one close; video gets no padding.
  ASSERT_EQ(writer.lines().size(), 4u);
  EXPECT_NE(writer.lines()[0].find("rate=25/1 description=(codec='dvcp' size=720x576 depth=24 data=144000)"),
            std::string::npos)
      << writer.lines()[0];
  EXPECT_NE(writer.lines()[1].find("WriteVideoSamples master=0 frames=1 bytes=144000"), std::string::npos)
      << writer.lines()[1];
  EXPECT_EQ(writer.lines()[3], "CloseVideoMedia");
  EXPECT_EQ(log.count("   embed write 1 [144000]\n"), 2);
}

}  // namespace
