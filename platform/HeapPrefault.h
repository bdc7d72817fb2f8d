#pragma once

#include <cstddef>
#include <thread>

// Faults in, on another core, the heap memory a long piece of work is about
// to fill. The first touch of every new page of memory costs a trip into the
// kernel (finding, clearing and mapping a page): for a large export that is a
// fifth of its time, spent on the main thread while it builds its document
// and model. Made with the number of bytes the work will need, this grows the
// heap by that much at once (the allocator hands it out from there as usual)
// and has a helper thread ask the kernel to map those pages in ahead of the
// main thread, without writing to them: what the main thread has already
// put there is left as it is.
//
// Nothing is done for small amounts, under the sanitizers (they keep their
// own heap), or where the kernel cannot populate pages; the work runs the
// same either way, only slower. The destructor waits for the helper.
class HeapPrefault {
 public:
  explicit HeapPrefault(size_t bytes);
  ~HeapPrefault();
  HeapPrefault(const HeapPrefault&) = delete;
  HeapPrefault& operator=(const HeapPrefault&) = delete;

  // Bytes the helper was given to fault in (0: none).
  size_t size() const { return size_; }
  // Whether this build prepares the heap at all (not under the sanitizers).
  static bool available();

 private:
  std::thread helper_;
  size_t size_ = 0;
};
