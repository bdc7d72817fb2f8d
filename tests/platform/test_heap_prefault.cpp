#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/HeapPrefault.h"

namespace {

// The helper maps pages in while the main thread fills them: what the main
// thread wrote, before or during that, must read back as written.
TEST(HeapPrefault, WhatTheHeapHoldsIsKeptWhileItsPagesAreFaultedIn) {
  const size_t blockSize = 48 * 1024;
  const int blockCount = 4096;  // 192 MiB
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
  {
    HeapPrefault prefault(size_t(256) << 20);
    if (HeapPrefault::available()) {
      EXPECT_GE(prefault.size(), size_t(128) << 20);
    }
    for (int i = 0; i < blockCount; ++i) {
      blocks.emplace_back(new unsigned char[blockSize]);
      std::memset(blocks.back().get(), i & 0xFF, blockSize);
    }
  }
  for (int i = 0; i < blockCount; ++i) {
    const unsigned char* b = blocks[size_t(i)].get();
    for (size_t at = 0; at < blockSize; at += 509) ASSERT_EQ(b[at], i & 0xFF) << "block " << i << " byte " << at;
    ASSERT_EQ(b[blockSize - 1], i & 0xFF);
  }
  // A small piece of work is left to the allocator as it is.
  EXPECT_EQ(HeapPrefault(size_t(1) << 20).size(), 0u);
}

}  // namespace
