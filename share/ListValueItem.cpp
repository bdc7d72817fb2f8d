/*
 * Holds its own copy of a value's bytes, within the item or in a heap array freed with it.
 */
#include "share/ListValueItem.h"

#include <cstring>

ListValueItem::ListValueItem(const void* value, uint32_t size_) : next(nullptr), size(size_) {
  if (isInline()) {
    // Bytes beyond a short value are left zero.
    std::memset(inlineValue, 0, sizeof(inlineValue));
    std::memcpy(inlineValue, value, size);
  } else {
    heapValue = new unsigned char[size];
    std::memcpy(heapValue, value, size);
  }
}

ListValueItem::~ListValueItem() {
  if (!isInline()) delete[] heapValue;
}

void* ListValueItem::bytes() { return isInline() ? static_cast<void*>(inlineValue) : heapValue; }
