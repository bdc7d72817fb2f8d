/*
 * Manages byte blocks that several Handles share through one Block, so a resize or dispose made
 * through one is seen by all. The bytes come from the malloc family so that setSize can grow them
 * with realloc, which may move them: a pointer from bytes() must be fetched again after growing.
 */
#include "media/Handle.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

size_t g_allocationLimit = 0;

bool allowed(size_t size) { return g_allocationLimit == 0 || size <= g_allocationLimit; }

}  // namespace

Handle::Block::~Block() { std::free(bytes); }

void Handle::setAllocationLimit(size_t limit) { g_allocationLimit = limit; }

Handle Handle::allocate(size_t size, bool clear) {
  Handle handle;
  if (!allowed(size)) return handle;
  // One byte at least, so that an empty block is still a block.
  size_t capacity = size ? size : 1;
  void* bytes = clear ? std::calloc(capacity, 1) : std::malloc(capacity);
  if (!bytes) return handle;
  Block* block = new (std::nothrow) Block;
  if (!block) {
    std::free(bytes);
    return handle;
  }
  block->bytes = static_cast<uint8_t*>(bytes);
  block->size = size;
  block->capacity = capacity;
  handle.block_.reset(block);
  return handle;
}

bool Handle::setSize(size_t size) {
  if (!valid()) return false;
  Block& b = *block_;
  // Shrinking keeps the capacity, so old bytes remain behind the end: going from 10 to 4 and back
  // to 8 clears bytes 4 to 7 here.
  if (size <= b.capacity) {
    if (size > b.size) std::memset(b.bytes + b.size, 0, size - b.size);
    b.size = size;
    return true;
  }
  if (!allowed(size)) return false;
  void* grown = std::realloc(b.bytes, size);
  if (!grown) return false;
  b.bytes = static_cast<uint8_t*>(grown);
  std::memset(b.bytes + b.size, 0, size - b.size);
  b.size = size;
  b.capacity = size;
  return true;
}

void Handle::dispose() {
  if (!block_ || block_->disposed) return;
  std::free(block_->bytes);
  block_->bytes = nullptr;
  block_->size = 0;
  block_->capacity = 0;
  // The Block itself stays, so copies can still read this flag.
  block_->disposed = true;
}

FcpMediaBlock Handle::block(size_t byteCount) const {
  size_t have = size();
  return FcpMediaBlock{bytes(), byteCount < have ? byteCount : have};
}
