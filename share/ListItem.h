#pragma once

// One link of a List: the element pointer (never owned) and the next link.
// Destroying an item destroys only the item; the list frees its chain one
// item at a time, so long lists never recurse.
class ListItem {
 public:
  explicit ListItem(void* d) : data(d), next(nullptr) {}
  ListItem(const ListItem&) = delete;
  ListItem& operator=(const ListItem&) = delete;
  virtual ~ListItem() = default;

  void* data;
  ListItem* next;
};
