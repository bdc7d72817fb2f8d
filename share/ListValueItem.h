#pragma once

#include <cstdint>

// One link of a ListValue: a byte copy of a value, inline when it has at most
// 8 bytes, else on the heap. Destroying an item frees its copy only; the list
// frees its chain one item at a time.
class ListValueItem {
 public:
  ListValueItem(const void* value, uint32_t size);
  ListValueItem(const ListValueItem&) = delete;
  ListValueItem& operator=(const ListValueItem&) = delete;
  virtual ~ListValueItem();

  // The stored bytes (inline or the heap copy).
  void* bytes();
  bool isInline() const { return size <= sizeof(inlineValue); }

  ListValueItem* next;
  uint32_t size;

 private:
  union {
    alignas(8) unsigned char inlineValue[8];
    unsigned char* heapValue;
  };
};
