#include "share/List.h"

#include <new>

#include "share/ListItem.h"

namespace {

// The cursor value meaning "the next getNext starts again at the head": set
// when the element under the cursor was the head and was removed.
ListItem restartItem(nullptr);
ListItem* const kRestart = &restartItem;

// How far past its start removeUnique's second walk may find an item and
// keep that start.
const int kHintReach = 64;

// The sizes of a list's blocks of items: the first, and the largest.
const unsigned kFirstBlockItems = 2;
const unsigned kLargestBlockItems = 256;

}  // namespace

struct List::ItemBlock {
  ItemBlock* next;
  unsigned capacity;
  ListItem* items() { return reinterpret_cast<ListItem*>(this + 1); }
};

List::List()
    : head_(nullptr), tail_(nullptr), count_(0), cursor_(nullptr), cursorIndex_(0), foundIndex_(-1),
      removedAfter_(nullptr), removedAfterIndex_(0) {}

List::~List() {
  detachAll();
  while (blocks_) {
    ItemBlock* next = blocks_->next;
    ::operator delete(blocks_);
    blocks_ = next;
  }
}

bool List::cursorOnItem() const { return cursor_ != nullptr && cursor_ != kRestart; }

ListItem* List::newItem(void* data) {
  static_assert(sizeof(ItemBlock) % alignof(ListItem) == 0, "items follow their block's header");
  if (ListItem* item = spare_) {
    spare_ = item->next;
    item->data = data;
    item->next = nullptr;
    return item;
  }
  if (!blocks_ || blockUsed_ == blocks_->capacity) {
    unsigned capacity = blocks_ ? blocks_->capacity * 2 : kFirstBlockItems;
    if (capacity > kLargestBlockItems) capacity = kLargestBlockItems;
    ItemBlock* block = static_cast<ItemBlock*>(::operator new(sizeof(ItemBlock) + capacity * sizeof(ListItem)));
    block->next = blocks_;
    block->capacity = capacity;
    blocks_ = block;
    blockUsed_ = 0;
  }
  return new (blocks_->items() + blockUsed_++) ListItem(data);
}

void List::freeItem(ListItem* item) {
  item->data = nullptr;
  item->next = spare_;
  spare_ = item;
}

void List::freeChain(ListItem* item) {
  while (item) {
    ListItem* next = item->next;
    freeItem(item);
    item = next;
  }
}

ListItem* List::detachAll() {
  ListItem* chain = head_;
  head_ = tail_ = nullptr;
  count_ = 0;
  cursor_ = nullptr;
  cursorIndex_ = 0;
  removedAfter_ = nullptr;
  return chain;
}

// Links item after previous (at the head when previous is null) and keeps the
// cursor index on the element it was on.
void List::linkAfter(ListItem* previous, ListItem* item) {
  // The new item lands before the cursor's element when it goes to the head
  // or after an item that lies before the cursor's element.
  bool beforeCursor = false;
  if (cursorOnItem()) {
    if (!previous) {
      beforeCursor = true;
    } else {
      for (ListItem* p = head_; p; p = p->next) {
        if (p == cursor_) break;
        if (p == previous) {
          beforeCursor = true;
          break;
        }
      }
    }
  }
  if (previous) {
    item->next = previous->next;
    previous->next = item;
  } else {
    item->next = head_;
    head_ = item;
  }
  if (!item->next) tail_ = item;
  ++count_;
  if (beforeCursor) ++cursorIndex_;
  removedAfter_ = nullptr;
}

void* List::addTail(void* data) {
  if (!data) return nullptr;
  ListItem* item = newItem(data);
  if (tail_) {
    tail_->next = item;
  } else {
    head_ = item;
  }
  tail_ = item;
  ++count_;
  return data;
}

void* List::addHead(void* data) {
  if (!data) return nullptr;
  linkAfter(nullptr, newItem(data));
  return data;
}

void* List::insertAt(int index, void* data) {
  if (!data) return nullptr;
  if (index < 1 || !head_) return addHead(data);
  if (index > count_ - 1) return addTail(data);
  ListItem* previous = head_;
  for (int i = 1; i < index; ++i) previous = previous->next;
  linkAfter(previous, newItem(data));
  return data;
}

void* List::getAt(int index) const {
  if (!head_) return nullptr;
  if (index < 1) return head_->data;
  if (index >= count_) return tail_->data;
  ListItem* item = head_;
  for (int i = 0; i < index && item->next; ++i) item = item->next;
  return item->data;
}

bool List::remove(void* data) {
  ListItem* previous = nullptr;
  ListItem* item = head_;
  int index = 0;
  bool passedCursor = false;
  while (item && item->data != data) {
    if (item == cursor_) passedCursor = true;
    previous = item;
    item = item->next;
    ++index;
  }
  if (!item) return false;
  unlink(previous, item, index, !passedCursor, true);
  return true;
}

bool List::removeUnique(void* data) {
  // One walk covers the head up to the item near the last removals, the
  // other the rest; they step in turn, so the search costs twice the
  // distance from the nearer start.
  ListItem* headPrevious = nullptr;
  ListItem* fromHead = head_;
  int headIndex = 0;
  ListItem* restPrevious = removedAfter_;
  ListItem* fromRest = removedAfter_ ? removedAfter_->next : nullptr;
  int restIndex = removedAfterIndex_ + 1;
  while (fromHead || fromRest) {
    if (fromHead) {
      if (fromHead->data == data) {
        unlink(headPrevious, fromHead, headIndex, cursorOnItem() && cursorIndex_ > headIndex, true);
        return true;
      }
      if (fromHead == removedAfter_) {
        fromHead = nullptr;
      } else {
        headPrevious = fromHead;
        fromHead = fromHead->next;
        ++headIndex;
      }
    }
    if (fromRest) {
      if (fromRest->data == data) {
        // Removals wander back and forth within a stretch: the start
        // stays before it and moves on only when the stretch is left.
        unlink(restPrevious, fromRest, restIndex, cursorOnItem() && cursorIndex_ > restIndex,
               restIndex - removedAfterIndex_ > kHintReach);
        return true;
      }
      restPrevious = fromRest;
      fromRest = fromRest->next;
      ++restIndex;
    }
  }
  return false;
}

void List::unlink(ListItem* previous, ListItem* item, int index, bool cursorAhead, bool moveHint) {
  if (previous) {
    previous->next = item->next;
  } else {
    head_ = item->next;
  }
  if (tail_ == item) tail_ = previous;

  if (cursor_ == item) {
    if (previous) {
      // The next step returns the removed item's successor.
      cursor_ = previous;
      --cursorIndex_;
    } else {
      cursor_ = kRestart;
      cursorIndex_ = 0;
    }
  } else if (cursorOnItem() && cursorAhead) {
    // The removed item lay before the cursor.
    --cursorIndex_;
  }
  // removeUnique's second walk starts after an item of the list whose index
  // is known: moved, it goes just before this removal, near which the next
  // one is likely; kept, it lies before this item, and no index before the
  // item changes.
  if (moveHint) {
    removedAfter_ = previous;
    removedAfterIndex_ = index - 1;
  }

  freeItem(item);
  if (count_ > 0) --count_;
}

void* List::removeHead() {
  if (!head_) return nullptr;
  void* data = head_->data;
  remove(data);
  return data;
}

void* List::findFrom(int start, FindPredicate predicate, void* argument) {
  if (!predicate) return nullptr;
  int index = 0;
  for (ListItem* item = head_; item; item = item->next, ++index) {
    if (index >= start && predicate(item->data, argument)) {
      foundIndex_ = index;
      return item->data;
    }
  }
  foundIndex_ = -1;
  return nullptr;
}

void* List::find(FindPredicate predicate, void* argument) { return findFrom(0, predicate, argument); }

bool List::contains(void* data) {
  int index = 0;
  for (ListItem* item = head_; item; item = item->next, ++index) {
    if (item->data == data) {
      foundIndex_ = index;
      return true;
    }
  }
  foundIndex_ = -1;
  return false;
}

namespace {

bool callPlainSwap(void* a, void* b, void* context) {
  return (*static_cast<List::SwapPredicate*>(context))(a, b);
}

}  // namespace

bool List::sort(SwapPredicate mustSwap) {
  if (!mustSwap) return false;
  return sortWith(&callPlainSwap, &mustSwap);
}

bool List::sortWith(ContextSwap mustSwap, void* context) {
  if (!mustSwap) return false;
  if (count_ < 2) return true;
  removedAfter_ = nullptr;
  long long budget = static_cast<long long>(count_) * count_ + 1;
  bool changed = true;
  while (changed && budget > 0) {
    changed = false;
    ListItem* previous = nullptr;
    ListItem* a = head_;
    while (a && a->next && budget > 0) {
      ListItem* b = a->next;
      --budget;
      if (mustSwap(a->data, b->data, context)) {
        // b moves in front of a; a goes on bubbling with its new successor.
        a->next = b->next;
        b->next = a;
        if (previous) {
          previous->next = b;
        } else {
          head_ = b;
        }
        if (tail_ == b) tail_ = a;
        previous = b;
        changed = true;
      } else {
        previous = a;
        a = b;
      }
    }
  }
  // The cursor stays on its element, which may have moved.
  if (cursorOnItem()) {
    cursorIndex_ = 0;
    for (ListItem* p = head_; p && p != cursor_; p = p->next) ++cursorIndex_;
  }
  return budget > 0;
}

void* List::getFirst() {
  cursor_ = head_;
  cursorIndex_ = 0;
  return head_ ? head_->data : nullptr;
}

void* List::getNext() {
  if (cursor_ == kRestart) {
    cursor_ = head_;
    cursorIndex_ = 0;
    return head_ ? head_->data : nullptr;
  }
  if (cursor_ && cursor_->next) {
    cursor_ = cursor_->next;
    ++cursorIndex_;
    return cursor_->data;
  }
  return nullptr;
}
