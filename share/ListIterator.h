#pragma once

class List;
class ListItem;

// An iteration over a List with its own position, independent of the list's
// built-in cursor, so that several can walk one list at once. Unlike the
// built-in cursor it does not survive removal of the element it is on:
// remove elements only through the list's own getFirst/getNext loop.
class ListIterator {
 public:
  explicit ListIterator(const List* list);
  explicit ListIterator(const List& list) : ListIterator(&list) {}
  virtual ~ListIterator() = default;

  // current = the head; index 0. Null when the list is empty.
  void* getFirst();
  // current advances to its successor, index + 1; null at the end.
  void* getNext();
  void* getCurrent() const;
  int index() const { return index_; }

 private:
  const List* list_;
  ListItem* current_;
  int index_;
};
