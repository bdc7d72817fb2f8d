/*
 * Walks a list by its items' next links, keeping the position here so the list's own cursor is
 * untouched.
 */
#include "share/ListIterator.h"

#include "share/List.h"
#include "share/ListItem.h"

ListIterator::ListIterator(const List* list)
    : list_(list), current_(list ? list->headItem() : nullptr), index_(0) {}

void* ListIterator::getFirst() {
  current_ = list_ ? list_->headItem() : nullptr;
  index_ = 0;
  return current_ ? current_->data : nullptr;
}

void* ListIterator::getNext() {
  if (!current_) return nullptr;
  current_ = current_->next;
  // Stepping off the last item counts too: after three elements index is 3, and stays there.
  ++index_;
  return current_ ? current_->data : nullptr;
}

void* ListIterator::getCurrent() const { return current_ ? current_->data : nullptr; }
