/*
 * Feeds hand-made sound blocks to the sample-size converters and compares the packets they leave,
 * byte for byte, with tables of expected results. A conversion takes one path: packetOf wraps
 * bytes in a packet, run pushes it on a stack, calls execute and takes back what is there, and
 * bytesOf cuts out the bytes to compare. The family table drives the failure cases with their log
 * messages, while the samples table holds single input samples with their exact output. The
 * remaining tests chain two converters on one stack, give a count larger than the data, and call
 * open and close directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "media/OpSampleConvert.h"
#include "media/OpStatus.h"
#include "tests/support/TestLog.h"

namespace {

typedef std::vector<uint8_t> Bytes;

const uint32_t kRaw = 0x72617720;   // 'raw '
const uint32_t kTwos = 0x74776F73;  // 'twos'

Bytes le16(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// Keeps the low three bytes, lowest first, so a negative sample can be given as its bit pattern:
// 0x800000 is the 24-bit minimum, -8388608, and 0xFFFFFF is -1.
Bytes le24(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)}; }
Bytes le32(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes f32(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
// Copies the bit pattern in the host's byte order. Expected doubles are therefore compared
// exactly, without a tolerance, and even 0.0 and -0.0 would count as different.
Bytes f64(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}

typedef std::function<OpSampleConvert*(FILE*)> Make;

struct Family {
  const char* name;
  int inBits, outBits;
  // True for a converter that reuses its input block. On a wrong size it leaves the samples as
  // they were, and it has no out-of-memory case, which is why noMem is null in exactly these rows.
  bool inPlace;
  Make make;
  const char* noData;
  const char* wrongSize;  // the message a wrong size logs
  const char* noMem;      // null for the in-place ones
};

std::vector<Family> family() {
  return {
      {"8bDouble", 8, 64, false, [](FILE* l) { return new Op8bDouble(48000, 1, 64, 0, l, kTwos); },
       "** 8bdouble no data\n", "** 8bdouble numbits\n", "** 8bdouble no mem\n"},
      {"8bto16b", 8, 16, false, [](FILE* l) { return new Op8bTo16b(48000, 1, 16, 0, l, kTwos); },
       "** Op8bTo16b no data\n", "** Op8bTo16b fatal\n", "** Op8bTo16b no mem\n"},
      {"8bto24b", 8, 24, false, [](FILE* l) { return new Op8bTo24b(48000, 1, 24, 0, l, kTwos); },
       "** Op8bTo24b no data\n", "** Op8bTo24b fatal\n", "** Op8bTo24b no mem\n"},
      {"16bDouble", 16, 64, false, [](FILE* l) { return new Op16bDouble(48000, 1, 64, 0, l); },
       "** 16bdouble no data\n", "** 16bdouble numbits\n", "** 16bdouble no mem\n"},
      {"Shorten", 16, 24, false, [](FILE* l) { return new Op16bTo24b(48000, 1, 24, 0, l); },
       "** Op16bTo24b no data\n", "** Op16bTo24b fatal\n", "** Op16bTo24b no mem\n"},
      {"24bDouble", 24, 64, false, [](FILE* l) { return new Op24bDouble(48000, 1, 64, 0, l); },
       "** 24bDouble no data\n", "** 24bDouble numbits\n", "** 24bDouble no mem\n"},
      {"Shorten", 24, 16, true, [](FILE* l) { return new Op24bTo16b(48000, 1, 16, 0, l); },
       "** Op24bTo16b no data\n", "** Op24bTo16b fatal\n", nullptr},
      {"Double16b", 64, 16, true, [](FILE* l) { return new OpDouble16b(48000, 1, 16, 0, l); },
       "** double16b no data\n", "** double16b fatal\n", nullptr},
      {"Double24b", 64, 24, true, [](FILE* l) { return new OpDouble24b(48000, 1, 24, 0, l); },
       "** double24b no data\n", "** double24b fatal\n", nullptr},
      {"Float16b", 32, 16, true, [](FILE* l) { return new OpFloat16b(48000, 1, 16, 0, l); },
       "** float16b no data\n", "** float16b fatal\n", nullptr},
      {"Float24b", 32, 24, true, [](FILE* l) { return new OpFloat24b(48000, 1, 24, 0, l); },
       "** float24b no data\n", "** float24b fatal\n", nullptr},
      {"FloatDouble", 32, 64, false, [](FILE* l) { return new OpFloatDouble(48000, 1, 64, 0, l); },
       "** floatDouble no data\n", "** floatDouble numbits\n", "** floatDouble no mem\n"},
  };
}

// Takes the count separately from the bytes, so a test can claim more samples than the handle
// holds. The packet's rate of 44100 differs on purpose from the 48000 the converters are built
// with, which shows whose rate ends up in the result.
OpStackData* packetOf(int32_t bits, const Bytes& bytes, int32_t count) {
  Handle h = Handle::allocate(bytes.size(), false);
  // An empty vector may give a null data pointer, which memcpy must not receive even for a length
  // of zero.
  if (!bytes.empty()) std::memcpy(h.bytes(), bytes.data(), bytes.size());
  OpStackData* p = new OpStackData(44100, 1, bits, count, OpBlockMiddle, h, true);
  return p;
}

// Runs one conversion on one input block; the packet it leaves.
std::unique_ptr<OpStackData> run(OpSampleConvert* op, int32_t bits, const Bytes& bytes, int32_t count) {
  OpStack stack;
  stack.push(packetOf(bits, bytes, count));
  EXPECT_TRUE(op->execute(&stack));
  EXPECT_EQ(stack.count(), 1);
  // pop takes the packet off the stack, so the unique_ptr becomes its owner and the result
  // outlives the local stack.
  return std::unique_ptr<OpStackData>(stack.pop());
}

Bytes bytesOf(const OpStackData& p) {
  // Rounds the sample size up to whole bytes, so three 24-bit samples take 3 * 3 = 9. The smaller
  // of this and the handle's size is copied: a handle too short for its count gives a shorter
  // vector, which fails the comparison instead of reading past the end.
  size_t n = static_cast<size_t>(p.count) * static_cast<size_t>((p.bits + 7) / 8);
  return Bytes(p.data.bytes(), p.data.bytes() + std::min(n, p.data.size()));
}

TEST(SampleConvert, FamilyNamesSizesAndMessages) {
  for (const Family& f : family()) {
    // Two rows share the name "Shorten", so the no-data message identifies the row in a failure.
    SCOPED_TRACE(f.noData);
    TestLog log;
    std::unique_ptr<OpSampleConvert> op(f.make(log.file()));
    EXPECT_STREQ(op->name, f.name);
    EXPECT_EQ(op->inputBits(), f.inBits);
    EXPECT_EQ(op->outputBits(), f.outBits);
    EXPECT_EQ(op->inPlace(), f.inPlace);

    // No data.
    OpStack empty;
    EXPECT_TRUE(op->execute(&empty));
    EXPECT_EQ(op->status, OpStatusNoData);
    EXPECT_EQ(log.count(f.noData), 1);

    // The wrong size: in place keeps the samples, else a silent block.
    std::unique_ptr<OpSampleConvert> wrong(f.make(log.file()));
    // Picks a size the converter does not take: 16 bits, or 24 where 16 is its input. Three
    // samples are then 6 or 9 bytes, filled with 0x5A so that kept input cannot be mistaken for
    // silence.
    int other = f.inBits == 16 ? 24 : 16;
    Bytes input(static_cast<size_t>(3 * ((other + 7) / 8)), 0x5A);
    auto out = run(wrong.get(), other, input, 3);
    EXPECT_EQ(wrong->status, OpStatusNoData);
    EXPECT_EQ(log.count(f.wrongSize), 1);
    EXPECT_EQ(out->count, 3);
    if (f.inPlace) {
      EXPECT_EQ(out->bits, other);
      EXPECT_EQ(bytesOf(*out), input);
    } else {
      EXPECT_EQ(out->bits, f.outBits);
      EXPECT_EQ(bytesOf(*out), Bytes(static_cast<size_t>(3 * ((f.outBits + 7) / 8)), 0));
    }

    // No memory for a new block: the input goes back unconverted.
    if (f.noMem) {
      std::unique_ptr<OpSampleConvert> starved(f.make(log.file()));
      // From 8 to 16 bits, 64 samples take 64 bytes and need 128; from 24 bits to doubles they
      // take 192 and need 512. A limit equal to the input's size therefore refuses the new block
      // in each of these rows.
      Bytes in(static_cast<size_t>(64 * ((f.inBits + 7) / 8)), 1);
      OpStack stack;
      stack.push(packetOf(f.inBits, in, 64));
      // Every new block is larger than its input: none can be had.
      Handle::setAllocationLimit(in.size());
      starved->execute(&stack);
      // The limit is set through a static call and would reach later tests. It has to be reset
      // before the ASSERT below, which leaves the test at once when it fails.
      Handle::setAllocationLimit(0);
      ASSERT_EQ(stack.count(), 1);
      EXPECT_EQ(stack.top()->bits, f.inBits);
      EXPECT_EQ(bytesOf(*stack.top()), in);
      EXPECT_EQ(starved->status, OpStatusNoData);
      EXPECT_EQ(log.count(f.noMem), 1);
    }
  }
}

// One input sample and what it becomes.
struct Sample {
  const char* what;
  std::function<OpSampleConvert*()> make;
  int inBits;
  Bytes in;
  Bytes out;
};

std::vector<Sample> samples() {
  // Returns a maker with the format and output size bound by value, since the maker is called long
  // after this lambda has returned. With kRaw a byte is an offset from 0x80, so 0xFF is 127 and
  // becomes 0x7F00; with kTwos it is signed, so 0xFF is -1 and becomes 0xFF00.
  auto raw8 = [](uint32_t format, int outBits) -> std::function<OpSampleConvert*()> {
    return [=]() -> OpSampleConvert* {
      if (outBits == 16) return new Op8bTo16b(48000, 1, 16, 0, nullptr, format);
      if (outBits == 24) return new Op8bTo24b(48000, 1, 24, 0, nullptr, format);
      return new Op8bDouble(48000, 1, 64, 0, nullptr, format);
    };
  };
  auto floatOp = [](int outBits, bool isFloat) -> std::function<OpSampleConvert*()> {
    return [=]() -> OpSampleConvert* {
      OpSampleConvert* op;
      if (outBits == 16) op = new OpFloat16b(48000, 1, 16, 0, nullptr);
      else if (outBits == 24) op = new OpFloat24b(48000, 1, 24, 0, nullptr);
      else op = new OpFloatDouble(48000, 1, 64, 0, nullptr);
      // The same 32-bit input can hold a float or an integer, and this flag selects the reading,
      // so it must be set before execute runs.
      op->floatFlag = isFloat ? 1 : 0;
      return op;
    };
  };
  auto d16 = [] { return static_cast<OpSampleConvert*>(new OpDouble16b(48000, 1, 16, 0, nullptr)); };
  // Doubles use the 16-bit scale, so 24-bit output is the value times 256: 40000.0 gives 10240000,
  // or 0x9C4000. That is past 0x7FFFFF and still is not clipped, unlike in d16. With 1e300 and
  // -1e300 the result is the low three bytes of the 32-bit limits 0x7FFFFFFF and 0x80000000.
  auto d24 = [] { return static_cast<OpSampleConvert*>(new OpDouble24b(48000, 1, 24, 0, nullptr)); };
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Going up, 0x7FFFFF / 256 is 32767.99609375; going down, the low bytes are dropped without
  // rounding. Floats to 16 bits are scaled by 32767, so 0.5 gives 16383.5 and is cut to 16383. For
  // 24 bits, -1.0 reaches 0x800000, while 1.0 stops at 0x7FFFFF. An integer becomes a double by
  // dividing by 65536.
  return {
      {"24-bit max to double", [] { return new Op24bDouble(48000, 1, 64, 0, nullptr); }, 24, le24(0x7FFFFF),
       f64(32767.99609375)},
      {"24-bit min to double", [] { return new Op24bDouble(48000, 1, 64, 0, nullptr); }, 24, le24(0x800000),
       f64(-32768.0)},
      {"24-bit max to 16", [] { return new Op24bTo16b(48000, 1, 16, 0, nullptr); }, 24, le24(0x7FFFFF), le16(0x7FFF)},
      {"24-bit -1 to 16", [] { return new Op24bTo16b(48000, 1, 16, 0, nullptr); }, 24, le24(0xFFFFFF), le16(0xFFFF)},
      {"40000.0 to 16 clips", d16, 64, f64(40000.0), le16(32767)},
      {"-40000.0 to 16 clips", d16, 64, f64(-40000.0), le16(-32768)},
      {"1.9 to 16 truncates", d16, 64, f64(1.9), le16(1)},
      {"-1.9 to 16 truncates", d16, 64, f64(-1.9), le16(-1)},
      {"1e300 to 16 saturates", d16, 64, f64(1e300), le16(32767)},
      {"NaN to 16", d16, 64, f64(nan), le16(0)},
      {"40000.0 to 24 wraps", d24, 64, f64(40000.0), le24(0x9C4000)},
      {"-1.0 to 24", d24, 64, f64(-1.0), le24(0xFFFF00)},
      {"1e300 to 24 saturates", d24, 64, f64(1e300), le24(0xFFFFFF)},
      {"-1e300 to 24 saturates", d24, 64, f64(-1e300), le24(0x000000)},
      {"NaN to 24", d24, 64, f64(nan), le24(0)},
      {"raw 0x80 to double", raw8(kRaw, 64), 8, {0x80}, f64(0.0)},
      {"raw 0x80 to 16", raw8(kRaw, 16), 8, {0x80}, le16(0)},
      {"raw 0x80 to 24", raw8(kRaw, 24), 8, {0x80}, le24(0)},
      {"raw 0xFF to 16", raw8(kRaw, 16), 8, {0xFF}, le16(0x7F00)},
      {"signed -1 to double", raw8(kTwos, 64), 8, {0xFF}, f64(-256.0)},
      {"signed -1 to 16", raw8(kTwos, 16), 8, {0xFF}, le16(0xFF00)},
      {"signed -1 to 24", raw8(kTwos, 24), 8, {0xFF}, Bytes{0, 0, 0xFF}},
      {"16 to double", [] { return new Op16bDouble(48000, 1, 64, 0, nullptr); }, 16, le16(-32768), f64(-32768.0)},
      {"16 to 24", [] { return new Op16bTo24b(48000, 1, 24, 0, nullptr); }, 16, le16(0x1234), le24(0x123400)},
      {"float 1.0 to 16", floatOp(16, true), 32, f32(1.0f), le16(32767)},
      {"float 0.5 to 16", floatOp(16, true), 32, f32(0.5f), le16(16383)},
      {"float 2.0 to 16 saturates", floatOp(16, true), 32, f32(2.0f), le16(32767)},
      {"float -2.0 to 16 saturates", floatOp(16, true), 32, f32(-2.0f), le16(-32768)},
      {"integer to 16", floatOp(16, false), 32, le32(0x12345678), le16(0x1234)},
      {"float 1.0 to 24", floatOp(24, true), 32, f32(1.0f), le24(0x7FFFFF)},
      {"float -1.0 to 24", floatOp(24, true), 32, f32(-1.0f), le24(0x800000)},
      {"float 4.0 to 24 saturates", floatOp(24, true), 32, f32(4.0f), le24(0x7FFFFF)},
      {"integer to 24", floatOp(24, false), 32, le32(0x12345678), le24(0x123456)},
      {"float 1.0 to double", floatOp(64, true), 32, f32(1.0f), f64(32767.0)},
      {"integer to double", floatOp(64, false), 32, le32(65536), f64(1.0)},
  };
}

TEST(SampleConvert, EverySampleRule) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.what);
    std::unique_ptr<OpSampleConvert> op(s.make());
    auto out = run(op.get(), s.inBits, s.in, 1);
    EXPECT_EQ(op->status, 0u);
    EXPECT_EQ(out->bits, op->outputBits());
    EXPECT_EQ(out->count, 1);
    // The rate comes from the input packet, not from the 48000 given to the converter.
    EXPECT_EQ(out->rate[0], 44100u);
    EXPECT_EQ(out->flags, static_cast<uint32_t>(OpBlockMiddle));
    EXPECT_EQ(bytesOf(*out), s.out);
  }
}

TEST(SampleConvert, SixteenBitsThroughDoublesAreExact) {
  Bytes in;
  // Steps of 7 give 9363 values from -32768 to 32766. As 7 is odd, the low byte runs through all
  // 256 values while the test stays short.
  for (int v = -32768; v <= 32767; v += 7) {
    Bytes b = le16(v);
    in.insert(in.end(), b.begin(), b.end());
  }
  int32_t n = static_cast<int32_t>(in.size() / 2);
  Op16bDouble up(48000, 1, 64, n, nullptr);
  OpDouble16b down(48000, 1, 16, n, nullptr);
  OpStack stack;
  stack.push(packetOf(16, in, n));
  up.execute(&stack);
  down.execute(&stack);
  std::unique_ptr<OpStackData> out(stack.pop());
  EXPECT_EQ(bytesOf(*out), in);
}

TEST(SampleConvert, HandleShorterThanItsCountIsTheWrongSize) {
  TestLog log;
  Op16bDouble op(48000, 1, 64, 0, log.file());
  // Four bytes hold two 16-bit samples, but the count claims ten. The silent block follows the
  // count: 10 * 8 = 80 zero bytes.
  auto out = run(&op, 16, Bytes(4, 1), 10);
  EXPECT_EQ(op.status, OpStatusNoData);
  EXPECT_EQ(out->count, 10);
  EXPECT_EQ(bytesOf(*out), Bytes(80, 0));
}

TEST(SampleConvert, OpenAndCloseByKind) {
  OpStack stack;
  Op16bDouble plain(48000, 1, 64, 0, nullptr);
  // An arbitrary status bit shows whether close hands the converter's status to the packet. The
  // plain converter must go first: its check needs the packet's status still at 0, and the float
  // converter's close then sets it.
  plain.status = 0x8000;
  stack.push(new OpStackData(false));
  EXPECT_FALSE(plain.open(&stack));
  EXPECT_FALSE(plain.close(&stack));
  EXPECT_EQ(stack.top()->status, 0u);

  OpFloat16b floats(48000, 1, 16, 0, nullptr);
  floats.status = 0x8000;
  EXPECT_TRUE(floats.close(&stack));
  EXPECT_EQ(stack.top()->status, 0x8000u);
}

}  // namespace
