/*
 * Checks how sample data is held, handed on and converted between operations. A Handle is a shared
 * block that can be disposed through one copy for the others, and an OpStackData packet carries
 * such a block with a flag saying whether deleting the packet disposes it. OpBase::getData takes a
 * packet and answers either the same pointer or a new one after deleting its input, so the tests
 * go on with the returned pointer. The remaining tests cover the status and the source format that
 * OpBase passes along with the stack.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/Handle.h"
#include "media/MovieSource.h"
#include "media/OpBase.h"
#include "media/OpStackData.h"
#include "tests/support/TestLog.h"

namespace {

// Packs four characters with the first in the highest byte: "sowt" becomes 0x736F7774. The string
// must have at least four characters, all ASCII, since a negative char would spread its sign over
// the higher bytes.
uint32_t code(const char* s) {
  return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 | static_cast<uint32_t>(s[2]) << 8 |
         static_cast<uint32_t>(s[3]);
}

// The caller gets a raw pointer to delete or to hand on. Samples take whole bytes: 24 bits take 3
// and 12 bits take 2, so three bytes at 24 bits make one sample. bits must be at least 1, or the
// division is by zero.
OpStackData* packetOf(int32_t bits, const std::vector<uint8_t>& bytes, bool owns = true) {
  Handle h = Handle::allocate(bytes.size(), false);
  if (!bytes.empty()) std::memcpy(h.bytes(), bytes.data(), bytes.size());
  int32_t count = static_cast<int32_t>(bytes.size() / static_cast<size_t>((bits + 7) / 8));
  return new OpStackData(48000, 1, bits, count, OpBlockOnly, h, owns);
}

TEST(Handle, SharedBlockDisposedForEveryCopy) {
  Handle a = Handle::allocate(4);
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(a.bytes()[3], 0);
  Handle b = a;
  EXPECT_TRUE(b.sameBlock(a));
  b.bytes()[0] = 7;
  EXPECT_EQ(a.bytes()[0], 7);
  // Growing through one copy must show in the other, and the added bytes must read as zero.
  ASSERT_TRUE(a.setSize(100));
  EXPECT_EQ(b.size(), 100u);
  EXPECT_EQ(b.bytes()[0], 7);
  EXPECT_EQ(b.bytes()[99], 0);
  a.dispose();
  EXPECT_FALSE(b.valid());
  EXPECT_TRUE(b.disposed());
  EXPECT_EQ(b.bytes(), nullptr);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_FALSE(b.setSize(8));
}

TEST(Handle, AllocationLimitFailsWithoutThrowing) {
  // The limit applies to the whole process, so it goes back to 0 before the checks; otherwise
  // later tests would run under it. A size equal to the limit still succeeds, one byte more does
  // not.
  Handle::setAllocationLimit(16);
  Handle big = Handle::allocate(17);
  Handle small = Handle::allocate(16);
  bool grew = small.setSize(64);
  Handle::setAllocationLimit(0);
  EXPECT_TRUE(big.isNull());
  EXPECT_TRUE(small.valid());
  EXPECT_FALSE(grew);
  // A refused growth leaves the old block and its size in place.
  EXPECT_EQ(small.size(), 16u);
}

TEST(OpStackData, OwnershipDecidesWhoDisposes) {
  Handle data = Handle::allocate(8);
  delete new OpStackData(48000, 1, 16, 4, OpBlockOnly, data, false);
  EXPECT_TRUE(data.valid()) << "a packet without ownsData leaves its Handle alone";

  OpStackData* owner = new OpStackData(48000, 1, 16, 4, OpBlockOnly, data, true);
  OpStackData* copy = new OpStackData(*owner);
  EXPECT_TRUE(copy->data.sameBlock(data));
  EXPECT_EQ(copy->ownsData, 1);
  // Copying a packet copies the flag too, so for a moment both claim the block. Without this line,
  // deleting owner would dispose the data that copy still uses.
  owner->ownsData = 0;  // the copy takes the data over
  delete owner;
  EXPECT_TRUE(data.valid());
  delete copy;
  EXPECT_TRUE(data.disposed());
}

TEST(OpBase, BaseOperationsAndEmptyStack) {
  TestLog log;
  OpBase op(0, 0, 16, 10, log.file(), "Test");
  EXPECT_EQ(op.rate().numerator, 0);
  EXPECT_EQ(op.rate().denominator, 1);
  EXPECT_EQ(op.sampleFormat, code("????"));
  OpStack stack;
  EXPECT_TRUE(op.close(&stack)) << "closing an empty stack answers true";
  EXPECT_EQ(stack.count(), 0);
  EXPECT_FALSE(op.open(&stack));
  EXPECT_FALSE(op.execute(&stack));

  op.status = 0x41;
  stack.push(new OpStackData(false));
  stack.top()->status = 0x2;
  EXPECT_TRUE(op.close(&stack));
  ASSERT_EQ(stack.count(), 1);
  // Closing merges the operation's status bits into the packet on top: 0x41 | 0x2 is 0x43.
  EXPECT_EQ(stack.top()->status, 0x43u);
}

TEST(OpBase, OpenTakesFormatAndFloatFlagFromTheSource) {
  // fl32 is float whatever its flags say, lpcm follows bit 0 of the flags, and for sowt that bit
  // has no effect.
  struct Case {
    const char* format;
    uint32_t flags;
    bool isFloat;
  } cases[] = {{"fl32", 0, true}, {"lpcm", 1, true}, {"lpcm", 0, false}, {"in32", 0, false}, {"sowt", 1, false}};
  for (const Case& c : cases) {
    // Declared before the stack, so it outlives the packet that points to it.
    MovieSource source;
    source.soundFormat.format = code(c.format);
    source.soundFormat.formatFlags = c.flags;
    OpStack stack;
    OpStackData* start = new OpStackData(false);
    start->source = &source;
    stack.push(start);
    OpBase op(48000, 1, 16, 0, nullptr, "Test");
    op.open(&stack);
    EXPECT_EQ(op.sampleFormat, source.soundFormat.format) << c.format;
    EXPECT_EQ(op.sourceIsFloat != 0, c.isFloat) << c.format << " " << c.flags;
  }
}

TEST(OpBase, GetDataPacketsAndTargets) {
  TestLog log;
  OpBase op(48000, 1, 16, 0, log.file(), "Test");

  OpStackData* p16 = packetOf(16, {1, 2, 3, 4});
  EXPECT_EQ(op.getData(OpData16, p16), p16) << "16-bit packet to target 4 is the same packet";
  delete p16;

  // In place: the same packet, now 16-bit.
  OpStackData* p24 = packetOf(24, {0x00, 0x34, 0x12});
  // Little-endian 00 34 12 is 0x123400; dropping the lowest byte leaves 0x1234, stored as 34 12.
  EXPECT_EQ(op.getData(OpData16, p24), p24);
  EXPECT_EQ(p24->bits, 16);
  EXPECT_EQ(p24->data.bytes()[0], 0x34);
  EXPECT_EQ(p24->data.bytes()[1], 0x12);
  delete p24;

  // A new packet: the input is deleted (its owned Handle goes with it).
  OpStackData* in = packetOf(16, {0x00, 0x80});
  // This copy shares the packet's block, so it can show that the block was disposed after in
  // itself is gone.
  Handle inData = in->data;
  OpStackData* out = op.getData(OpDataDouble, in);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(inData.disposed());
  EXPECT_EQ(out->bits, 64);
  EXPECT_EQ(out->count, 1);
  double v;
  std::memcpy(&v, out->data.bytes(), 8);
  // The value keeps its 16-bit scale: 0x8000 becomes -32768.0, not -1.0.
  EXPECT_EQ(v, -32768.0);
  delete out;
  EXPECT_EQ(log.count("++ getData: 1 [16 -> 64] \n"), 1);

  OpStackData* video = OpStackData::videoFrame(op.opRate, 1, OpBlockOnly, Handle::allocate(10), true);
  EXPECT_EQ(op.getData(OpData16, video), video);
  delete video;

  OpStackData* odd = packetOf(12, {1, 2});
  EXPECT_EQ(op.getData(OpData16, odd), odd);
  // A width getData does not convert comes back as the same packet, and the refusal shows in the
  // status alone.
  EXPECT_EQ(op.status, 0x8000u);
  delete odd;
}

// Both packets say just "32 bits"; sourceIsFloat in the operation decides how these are read, and
// the log names the choice.
TEST(OpBase, GetDataReadsThirtyTwoBitsByTheFloatFlag) {
  TestLog log;
  float f = 0.5f;
  int32_t i = 0x40000000;
  std::vector<uint8_t> fb(4), ib(4);
  std::memcpy(fb.data(), &f, 4);
  std::memcpy(ib.data(), &i, 4);

  OpBase floats(48000, 1, 16, 0, log.file(), "Test");
  floats.sourceIsFloat = 1;
  OpStackData* a = floats.getData(OpData16, packetOf(32, fb));
  // 0.5 x 32767 is 16383.5, so the expected 16383 allows no rounding up.
  EXPECT_EQ(*reinterpret_cast<int16_t*>(a->data.bytes()), 16383);
  delete a;

  OpBase integers(48000, 1, 16, 0, log.file(), "Test");
  OpStackData* b = integers.getData(OpData16, packetOf(32, ib));
  // The integer path keeps the upper 16 bits of 0x40000000.
  EXPECT_EQ(*reinterpret_cast<int16_t*>(b->data.bytes()), 0x4000);
  delete b;
  EXPECT_EQ(log.count("[32 -> 16] FLOAT\n"), 1);
  EXPECT_EQ(log.count("[32 -> 16] LONG\n"), 1);
}

}  // namespace
