#pragma once

// One link of a List: the element pointer (never owned) and the next link.
// The list makes its items in blocks of its own and keeps those it
// unlinks for its next ones; nothing else makes or frees an item.
class ListItem {
 public:
  explicit ListItem(void* d) : data(d), next(nullptr) {}
  ListItem(const ListItem&) = delete;
  ListItem& operator=(const ListItem&) = delete;

  void* data;
  ListItem* next;
};
