/*
 * Keeps byte copies of values in a singly linked chain and finds them again by comparing bytes,
 * not addresses. Values join at the tail; removal repairs head, tail and cursor together, so a
 * getFirst/getNext loop can remove the value it holds and still reach the following one. A static
 * sentinel item marks a cursor whose head item was removed.
 */
#include "share/ListValue.h"

#include <cstring>

#include "share/ListValueItem.h"

namespace {

// The cursor value meaning "the next getNext starts again at the head".
const unsigned char kNoBytes = 0;
ListValueItem restartItem(&kNoBytes, 0);
ListValueItem* const kRestart = &restartItem;

bool sameBytes(ListValueItem* item, const void* value) {
  // The stored size governs, so a 4-byte item matches a longer value that begins with the same 4
  // bytes.
  return std::memcmp(item->bytes(), value, item->size) == 0;
}

}  // namespace

ListValue::ListValue()
    : magic_(kMagic), head_(nullptr), tail_(nullptr), count_(0), cursor_(nullptr), cursorIndex_(0), atEnd_(0) {}

ListValue::~ListValue() { removeAll(); }

int ListValue::removeAll() {
  int former = count_;
  ListValueItem* item = head_;
  head_ = tail_ = nullptr;
  count_ = 0;
  cursor_ = nullptr;
  cursorIndex_ = 0;
  while (item) {
    ListValueItem* next = item->next;
    delete item;
    item = next;
  }
  return former;
}

void* ListValue::add(const void* value, uint32_t size) {
  if (!value) return nullptr;
  ListValueItem* item = new ListValueItem(value, size);
  if (tail_) {
    tail_->next = item;
  } else {
    head_ = item;
  }
  tail_ = item;
  ++count_;
  return item->bytes();
}

ListValueItem* ListValue::findItem(const void* value, ListValueItem** previous) const {
  *previous = nullptr;
  if (!value) return nullptr;
  for (ListValueItem* item = head_; item; item = item->next) {
    if (sameBytes(item, value)) return item;
    *previous = item;
  }
  return nullptr;
}

bool ListValue::contains(const void* value) const {
  ListValueItem* previous;
  return findItem(value, &previous) != nullptr;
}

bool ListValue::remove(const void* value) {
  ListValueItem* previous;
  ListValueItem* item = findItem(value, &previous);
  if (!item) return false;

  // Whether the item lies before the cursor's item.
  bool beforeCursor = false;
  if (cursor_ && cursor_ != kRestart && cursor_ != item) {
    // Meeting the cursor beyond the item means its index drops by one.
    for (ListValueItem* p = item->next; p; p = p->next) {
      if (p == cursor_) {
        beforeCursor = true;
        break;
      }
    }
  }

  if (previous) {
    previous->next = item->next;
  } else {
    head_ = item->next;
  }
  if (tail_ == item) tail_ = previous;

  if (cursor_ == item) {
    if (previous) {
      // With A, B, C and the cursor on B, removing B puts the cursor on A at index 0; getNext then
      // gives C at index 1.
      cursor_ = previous;
      --cursorIndex_;
    } else {
      cursor_ = kRestart;
      cursorIndex_ = 0;
    }
  } else if (beforeCursor) {
    --cursorIndex_;
  }

  delete item;
  if (count_ > 0) --count_;
  return true;
}

void* ListValue::getFirst() {
  cursor_ = head_;
  cursorIndex_ = 0;
  atEnd_ = head_ ? 0 : 1;
  return head_ ? head_->bytes() : nullptr;
}

void* ListValue::getNext() {
  ListValueItem* next = nullptr;
  if (cursor_ == kRestart) {
    next = head_;
    // Starts at -1 so the increment below gives the new head index 0.
    cursorIndex_ = -1;
  } else if (cursor_) {
    next = cursor_->next;
  }
  if (!next) {
    if (cursor_ == kRestart) {
      cursor_ = nullptr;
      cursorIndex_ = 0;
    }
    // A cursor on the last item stays there, so a value added later is returned by the next call.
    atEnd_ = 1;
    return nullptr;
  }
  cursor_ = next;
  ++cursorIndex_;
  atEnd_ = 0;
  return next->bytes();
}
