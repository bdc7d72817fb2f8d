// The MXF writer's index table: BER lengths, KLV items, the Index Table
// Segment's bytes, its completion (constant edit units, frames of varying
// size over several segments) and the scan that finds it in a closed file.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempHome.h"
#include "writers/MxfKLVData.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (uint8_t x : b) {
    std::snprintf(t, sizeof t, "%02X ", x);
    s += t;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

void be(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

Bytes serialized(MxfKLVData* segment, TList<MxfKLVData>* following = nullptr) {
  Bytes out;
  EXPECT_TRUE(SerializeIndexTable(segment, following, &out));
  return out;
}

// A local item's value by its tag in a serialized segment (the items start
// after the 25 bytes of key and length).
Bytes item(const Bytes& segment, uint16_t tag) {
  for (size_t at = 25; at + 4 <= segment.size();) {
    uint16_t t = uint16_t(segment[at] << 8 | segment[at + 1]);
    size_t n = size_t(segment[at + 2] << 8 | segment[at + 3]);
    if (t == tag) return Bytes(segment.begin() + long(at + 4), segment.begin() + long(at + 4 + n));
    at += 4 + n;
  }
  return {};
}

uint64_t number(const Bytes& b) {
  uint64_t v = 0;
  for (uint8_t x : b) v = v << 8 | x;
  return v;
}

TEST(MxfKlv, BerLengths) {
  struct Case {
    uint64_t value;
    int wanted, maximum;
    const char* bytes;
  } cases[] = {
      {100, 0, 9, "83 00 00 64"},                          // from the value: 4 bytes up to 0xFFFFFF
      {300, 2, 9, "83 00 01 2C"},                          // 2 bytes do not hold 300
      {300, 3, 9, "82 01 2C"},                             // 3 do
      {100, 1, 9, "64"},                                   // the short form
      {0x80, 1, 9, "83 00 00 80"},                         // 0x80 is no short form
      {0x1000000, 0, 9, "87 00 00 00 01 00 00 00"},        // 8 bytes below 2^56
      {96000, 9, 9, "88 00 00 00 00 00 01 77 00"},         // the 9-byte form, as the SDK writes
      {uint64_t(1) << 60, 0, 9, "88 10 00 00 00 00 00 00 00"},
      {100, 0, 2, "81 64"},                                // cut to the room there is
  };
  for (const Case& c : cases) {
    uint8_t out[9] = {};
    int n = EncodeBerLength(out, c.maximum, c.value, c.wanted);
    EXPECT_EQ(hex(Bytes(out, out + n)), c.bytes) << c.value << " wanted " << c.wanted;
  }
  uint8_t b[8];
  EXPECT_EQ(WriteBE16(b, 0x1234), 2);
  EXPECT_EQ(WriteBE32(b, 0x12345678), 4);
  EXPECT_EQ(hex(Bytes(b, b + 4)), "12 34 56 78");
  EXPECT_EQ(WriteBE64(b, 0x0102030405060708ull), 8);
  EXPECT_EQ(hex(Bytes(b, b + 8)), "01 02 03 04 05 06 07 08");
}

TEST(MxfKlv, ItemsAndTheirSizes) {
  MxfKLVData four(0x3f05, uint32_t(7));
  EXPECT_EQ(four.GetSize(), 8u);
  uint8_t out[16] = {};
  EXPECT_EQ(four.Write(out, sizeof out), 8u);
  EXPECT_EQ(hex(Bytes(out, out + 8)), "3F 05 00 04 00 00 00 07");
  EXPECT_EQ(four.Write(out, 7), 0u);  // no room: nothing written

  MxfKLVData rate(0x3f0b, uint32_t(30000), uint32_t(1001));
  EXPECT_EQ(rate.GetSize(), 12u);
  MxfKLVData one(0x3f08, uint8_t(0));
  EXPECT_EQ(one.GetSize(), 5u);

  // SetValue64 finds only an 8-byte item of its tag.
  const uint8_t key[16] = {1};
  MxfKLVData packet(key);
  packet.AddChild(new MxfKLVData(0x3f0d, uint32_t(1)));
  packet.AddChild(new MxfKLVData(0x3f0d, uint64_t(1)));
  EXPECT_TRUE(packet.SetValue64(0x3f0d, 42));
  EXPECT_FALSE(packet.SetValue64(0x3f0c, 42));
  EXPECT_EQ(number(packet.childAt(1)->value()), 42u);
  EXPECT_EQ(number(packet.childAt(0)->value()), 1u);
  EXPECT_FALSE(packet.AddChild(nullptr));
  // A packet counts 25 bytes of key and length, whatever form it writes.
  EXPECT_EQ(packet.GetSize(), 25u + 8 + 12);
  packet.setBerSize(1);
  Bytes b(packet.GetSize());
  EXPECT_EQ(packet.Write(b.data(), uint32_t(b.size())), 16u + 1 + 20);
  EXPECT_EQ(b[16], 20);

  // A local item longer than its 16-bit length is never written cut.
  Bytes big(70000, 1);
  MxfKLVData large(0x3f0a, big.data(), uint32_t(big.size()));
  Bytes room(large.GetSize());
  EXPECT_EQ(large.Write(room.data(), uint32_t(room.size())), 0u);
  MxfKLVData holder(key);
  holder.AddChild(new MxfKLVData(0x3f0a, big.data(), uint32_t(big.size())));
  Bytes whole(holder.GetSize());
  EXPECT_EQ(holder.Write(whole.data(), uint32_t(whole.size())), 0u);
}

TEST(MxfKlv, ConstantSegmentBytes) {
  MxfKLVData* segment = BuildIndexTableSegment({48000, 1}, 2);
  CompleteIndexTable(segment, {48000, 1}, 2, 96000, {}, nullptr);
  Bytes got = serialized(segment);
  Bytes want = {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x53, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x10, 0x01, 0x00,
                0x88, 0, 0, 0, 0};
  be(want, 85, 4);
  be(want, 0x3C0A0010, 4);
  for (uint8_t x : {0xAA, 0x09, 0x00, 0x00, 0xFF, 0xC0, 0x25, 0x00, 0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F, 0x2A, 0x80})
    want.push_back(x);
  be(want, 0x3F0B0008, 4), be(want, 48000, 4), be(want, 1, 4);
  be(want, 0x3F0C0008, 4), be(want, 0, 8);
  be(want, 0x3F0D0008, 4), be(want, 96000, 8);
  be(want, 0x3F050004, 4), be(want, 2, 4);
  be(want, 0x3F060004, 4), be(want, 2, 4);
  be(want, 0x3F070004, 4), be(want, 1, 4);
  be(want, 0x3F080001, 4), want.push_back(0);
  ASSERT_EQ(want.size(), 110u);
  EXPECT_EQ(hex(got), hex(want));
  delete segment;
}

TEST(MxfKlv, VariableSizeEntries) {
  // Three frames: four offsets (the last the end), IndexDuration 4.
  MxfKLVData* segment = BuildIndexTableSegment({25, 1}, 0);
  CompleteIndexTable(segment, {25, 1}, 0, 3, {0, 1000, 2500, 4100}, nullptr);
  Bytes got = serialized(segment);
  ASSERT_EQ(got.size(), 110u + 12 + 12 + 11 * 4);
  EXPECT_EQ(number(item(got, 0x3f0d)), 4u);
  EXPECT_EQ(number(item(got, 0x3f05)), 0u);
  EXPECT_EQ(hex(item(got, 0x3f09)), "00 00 00 00 00 00 00 06");
  Bytes entries = item(got, 0x3f0a);
  ASSERT_EQ(entries.size(), 8u + 44);
  EXPECT_EQ(number(Bytes(entries.begin(), entries.begin() + 4)), 4u);
  EXPECT_EQ(number(Bytes(entries.begin() + 4, entries.begin() + 8)), 11u);
  EXPECT_EQ(hex(Bytes(entries.begin() + 8 + 22, entries.begin() + 8 + 33)), "00 00 80 00 00 00 00 00 00 09 C4");
  // At offset 110 and 122, as the segment's layout has them.
  EXPECT_EQ(hex(Bytes(got.begin() + 110, got.begin() + 114)), "3F 09 00 08");
  EXPECT_EQ(hex(Bytes(got.begin() + 122, got.begin() + 126)), "3F 0A 00 34");
  delete segment;
}

TEST(MxfKlv, LongVariableMediaGetsConsecutiveSegments) {
  // 6000 frames: 6001 offsets, more than one entry array holds.
  std::vector<int64_t> offsets;
  for (int i = 0; i <= 6000; ++i) offsets.push_back(int64_t(i) * 700 + (i ? 13 : 0));
  MxfKLVData* segment = BuildIndexTableSegment({25, 1}, 0);
  TList<MxfKLVData> following;
  CompleteIndexTable(segment, {25, 1}, 0, 6000, offsets, &following);
  ASSERT_EQ(following.count(), 1);
  Bytes first = serialized(segment);
  Bytes second = serialized(following.getAt(0));
  EXPECT_EQ(number(item(first, 0x3f0c)), 0u);
  EXPECT_EQ(number(item(first, 0x3f0d)), uint64_t(kMxfMaxIndexEntries));
  Bytes firstEntries = item(first, 0x3f0a);
  ASSERT_EQ(firstEntries.size(), 65535u);
  EXPECT_EQ(number(Bytes(firstEntries.begin(), firstEntries.begin() + 4)), kMxfMaxIndexEntries);
  EXPECT_EQ(number(item(second, 0x3f0c)), uint64_t(kMxfMaxIndexEntries));
  EXPECT_EQ(number(item(second, 0x3f0d)), 6001u - kMxfMaxIndexEntries);
  EXPECT_NE(hex(item(first, 0x3c0a)), hex(item(second, 0x3c0a)));
  // The second's last entry is the end.
  Bytes entries = item(second, 0x3f0a);
  EXPECT_EQ(number(Bytes(entries.end() - 8, entries.end())), uint64_t(offsets.back()));
  // Both serialize one after the other.
  Bytes all = serialized(segment, &following);
  EXPECT_EQ(all.size(), first.size() + second.size());
  delete segment;
}

// Files with a few KLV items after the end of the essence value at
// 0x80000 + position, the last of them the segment (or not).
class MxfScan : public ::testing::Test {
 protected:
  std::string write(const std::string& name, int itemsBefore, bool withSegment, int64_t position,
                    uint64_t badLength = 0) {
    std::string path = home.file(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    Bytes b(size_t(0x80000 + position), 0);
    for (int i = 0; i < itemsBefore; ++i) {
      const uint8_t fill[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01,
                                0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
      b.insert(b.end(), fill, fill + 16);
      b.push_back(0x88);
      be(b, badLength && i == itemsBefore - 1 ? badLength : uint64_t(10 + i), 8);
      b.insert(b.end(), size_t(10 + i), 0);
    }
    if (withSegment) {
      MxfKLVData* segment = BuildIndexTableSegment({25, 1}, 0);
      Bytes s = serialized(segment);
      b.insert(b.end(), s.begin(), s.end());
      delete segment;
    }
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
  }
  TempHome home;
};

TEST_F(MxfScan, FindsTheSegmentWithinFiveItems) {
  struct Case {
    int before;
    bool segment;
    uint64_t badLength;
    int32_t result;
  } cases[] = {
      {0, true, 0, 0},            // right at the end of the essence
      {4, true, 0, 0},            // the fifth item read
      {5, true, 0, -1},           // one item too far
      {2, false, 0, -1},          // no segment: the scan runs off the end
      {2, true, 1ull << 40, -1},  // a length past the end of the file
  };
  int n = 0;
  for (const Case& c : cases) {
    int64_t position = 1000;
    std::string path = write("scan" + std::to_string(n++) + ".mxf", c.before, c.segment, position, c.badLength);
    int64_t found = -7;
    EXPECT_EQ(LocateIndexTable(path.c_str(), position, &found), c.result) << c.before;
    if (c.result == 0) {
      int64_t skipped = 0;
      for (int i = 0; i < c.before; ++i) skipped += 25 + 10 + i;
      EXPECT_EQ(found, position + skipped);
    } else {
      EXPECT_EQ(found, position);  // the position given stays
    }
  }
  int64_t found = 0;
  EXPECT_EQ(LocateIndexTable(home.file("missing.mxf").c_str(), 5, &found), -1);
  EXPECT_EQ(found, 5);
}

}  // namespace
