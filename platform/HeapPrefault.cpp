#include "platform/HeapPrefault.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "share/Sanitizers.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Below this the helper thread costs more than it saves.
constexpr size_t kSmallest = size_t(32) << 20;
// Pages are asked for in steps of this, low addresses first: the allocator
// hands out the top of its heap from the bottom up.
constexpr size_t kStep = size_t(2) << 20;

}  // namespace

HeapPrefault::HeapPrefault(size_t bytes) {
  if (kBuiltWithSanitizers || bytes < kSmallest) return;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  // Blocks up to 32 MiB come from the heap, and the heap is not handed back
  // while the work runs: the prepared pages stay the allocator's.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, int(1 << 30) + (int(1 << 30) - 1));
  // The next growth of the heap takes the whole amount at once.
  const size_t most = (size_t(1) << 31) - (size_t(1) << 20);
  mallopt(M_TOP_PAD, int(bytes > most ? most : bytes));
  // A block no free space of the young heap holds, so that the heap grows.
  void* probe = std::malloc(size_t(4) << 20);
  mallopt(M_TOP_PAD, 128 * 1024);
  uintptr_t base = reinterpret_cast<uintptr_t>(probe);
  uintptr_t top = reinterpret_cast<uintptr_t>(sbrk(0));
  std::free(probe);
  // The probe came from the heap's top only if the heap grew around it.
  if (!base || top == uintptr_t(-1) || base >= top || top - base < bytes / 2) return;
  uintptr_t from = (base + uintptr_t(page) - 1) & ~(uintptr_t(page) - 1);
  uintptr_t to = top & ~(uintptr_t(page) - 1);
  if (to <= from) return;
  size_ = to - from;
  try {
    helper_ = std::thread([from, to] {
      for (uintptr_t at = from; at < to; at += kStep) {
        size_t length = to - at < kStep ? to - at : kStep;
        // A kernel without populating (before Linux 5.14), or memory the
        // allocator gave back after all: the main thread faults as usual.
        if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0) break;
      }
    });
  } catch (...) {
    size_ = 0;
  }
}

bool HeapPrefault::available() { return !kBuiltWithSanitizers; }

HeapPrefault::~HeapPrefault() {
  if (helper_.joinable()) helper_.join();
}
