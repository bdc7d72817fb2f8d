#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/FcpMediaBlock.h"

// A resizable block of bytes shared by reference: copies of a Handle name
// the same block, as the media operations' packets pass one buffer from hand
// to hand. Disposing the block (dispose) frees its bytes for every copy at
// once; copies then see an empty, disposed Handle instead of freed memory,
// so a packet that does not own its data can outlive the owner safely.
//
// Allocation never throws: a block that cannot be had leaves the Handle
// null (allocate) or unchanged (setSize answers false).
class Handle {
 public:
  // A null Handle: no block.
  Handle() = default;

  // A new block of size bytes, zero-filled when clear is set; a null Handle
  // when the memory cannot be had.
  static Handle allocate(size_t size, bool clear = true);

  // A block exists and has not been disposed.
  bool valid() const { return block_ && !block_->disposed; }
  // Made by allocate (disposed or not).
  bool isNull() const { return !block_; }
  bool disposed() const { return block_ && block_->disposed; }

  uint8_t* bytes() const { return valid() ? block_->bytes : nullptr; }
  size_t size() const { return valid() ? block_->size : 0; }
  // Grows or shrinks the block, keeping its bytes (new bytes are zero);
  // false, and nothing changed, when the memory cannot be had or the
  // Handle is null or disposed.
  bool setSize(size_t size);
  // Frees the bytes for every copy.
  void dispose();

  // The bytes (all of them, or the first byteCount) for a writer.
  FcpMediaBlock block() const { return FcpMediaBlock{bytes(), size()}; }
  FcpMediaBlock block(size_t byteCount) const;

  // Both name the same block (or both are null).
  bool sameBlock(const Handle& other) const { return block_ == other.block_; }
  // How many Handles name this block.
  long shareCount() const { return block_.use_count(); }

  // For tests: allocations and resizes above limit bytes fail (0: no limit).
  static void setAllocationLimit(size_t limit);

 private:
  struct Block {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool disposed = false;
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block();
  };
  std::shared_ptr<Block> block_;
};
