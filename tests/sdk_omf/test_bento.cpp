// The container's table of contents: the block rule and the generation at each block's
// start, byte for byte.
#include <gtest/gtest.h>

#include "sdk/omf/bento/BentoToc.h"

TEST(BentoToc, EntriesNeverCrossABlockAndEachBlockRestatesTheGeneration) {
  BentoToc toc(false);
  uint8_t four[4] = {1, 2, 3, 4};
  BentoSegment s = bentoImmediate(four, 4);
  // One object per value: NewObject (13) + Immediate4 (5), and ExplicitGen (5) after the
  // first triple of a block: 23 bytes for the first, 18 for the others. 56 values take
  // 23 + 55 * 18 = 1013 bytes; the 57th does not fit in the 11 left.
  for (uint32_t i = 0; i < 57; ++i) toc.value(0x10000 + i, 0x20000, 0x20001, 0, &s, 1);
  const std::vector<uint8_t>& b = toc.finish();
  ASSERT_EQ(1024u + 24u, b.size());  // the last block padded to a multiple of 4
  EXPECT_EQ(0x01, b[0]);
  EXPECT_EQ(0x04, b[13]);
  EXPECT_EQ(0x0D, b[18]);
  EXPECT_EQ(0x01, b[23]);  // the second value: no generation again in the same block
  EXPECT_EQ(0x0D, b[23 + 13]);
  EXPECT_EQ(0x18, b[1013]);
  for (size_t i = 1014; i < 1024; ++i) EXPECT_EQ(0xFF, b[i]) << i;
  EXPECT_EQ(0x01, b[1024]);
  EXPECT_EQ(0x04, b[1024 + 13]) << "the first entry of the second block states the generation";
  EXPECT_EQ(0x0D, b[1024 + 18]);
  EXPECT_EQ(0x18, b[1047]);
}

TEST(BentoToc, LastBlockEndsOnAMultipleOfFour) {
  BentoToc toc(false);
  uint8_t two[2] = {0x49, 0x49};
  BentoSegment s = bentoImmediate(two, 2);
  toc.value(1, 0x10000, 0x10001, 0, &s, 1);
  BentoSegment o{100, 8, false};
  toc.value(1, 0x10002, 0x10003, 0x10009, &o, 1);  // with a references-recording object
  const std::vector<uint8_t>& b = toc.finish();
  // 13 + 5 + 5, then NewProperty 9 + ReferenceListID 5 + Offset4Len4 9 = 46, padded to 48.
  ASSERT_EQ(48u, b.size());
  EXPECT_EQ(0x0B, b[18]);
  EXPECT_EQ(0x49, b[19]);
  EXPECT_EQ(0x00, b[21]);
  EXPECT_EQ(0x02, b[23]);
  EXPECT_EQ(0x0F, b[32]);
  EXPECT_EQ(0x05, b[37]);
  EXPECT_EQ(0x18, b[46]);
  EXPECT_EQ(0xFF, b[47]);
}

TEST(BentoToc, OldFormatHasOneEntryPerSegment) {
  BentoToc toc(true);
  BentoSegment segs[2] = {{64, 10, false}, {200, 6, false}};
  toc.value(0x10005, 0x10010, 0x10011, 0, segs, 2);
  const std::vector<uint8_t>& b = toc.finish();
  ASSERT_EQ(48u, b.size());
  EXPECT_EQ(0x05, b[0]);
  EXPECT_EQ(0x00, b[1]);
  EXPECT_EQ(0x01, b[2]);
  EXPECT_EQ(64, b[12]);
  EXPECT_EQ(10, b[16]);
  EXPECT_EQ(1, b[20]);     // generation 1
  EXPECT_EQ(0x02, b[22]);  // continued
  EXPECT_EQ(200, b[24 + 12]);
  EXPECT_EQ(0x00, b[24 + 22]);
}
