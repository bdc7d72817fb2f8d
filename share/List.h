#pragma once

class ListItem;

// A singly linked list of element pointers with a built-in cursor.
//
// The list owns its items, never the elements (the typed TList<T> decides
// that). Null elements are never stored. Indexes count from 0.
//
// The cursor (getFirst/getNext) survives the removal of the element it is on:
// a loop that takes each element with getFirst/getNext and may remove the
// element it holds visits every element exactly once.
class List {
 public:
  // find/findFrom: true when `data` is the element looked for.
  typedef bool (*FindPredicate)(void* data, void* argument);
  // sort: true when `a` belongs after `b`.
  typedef bool (*SwapPredicate)(void* a, void* b);

  List();
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  virtual ~List();

  // Appends; returns data. Null is ignored.
  void* addTail(void* data);
  // Prepends; returns data. Null is ignored. The cursor stays on its element.
  void* addHead(void* data);
  // index < 1: at the head; index <= count-1: before the item at index;
  // larger: at the tail. Null is ignored. Returns data.
  void* insertAt(int index, void* data);
  // index < 1: the head's element; past the end: the tail's; empty: null.
  void* getAt(int index) const;
  // Unlinks the first item holding exactly this pointer (the element is
  // kept); true when found. The cursor stays valid.
  bool remove(void* data);
  // The same for a list that holds each pointer at most once, which lets
  // the search start where the last removal was as well as at the head: a
  // list emptied in runs (a model's records released clip by clip) then
  // costs a few steps per removal instead of a walk of the list.
  bool removeUnique(void* data);
  // The first element at index >= start for which predicate(element,
  // argument) holds, else null; foundIndex() gives its index.
  void* findFrom(int start, FindPredicate predicate, void* argument);
  void* find(FindPredicate predicate, void* argument);
  // Pointer membership; foundIndex() gives the index.
  bool contains(void* data);
  // Stable bubble sort by relinking, within a budget of count*count+1
  // comparisons; true when the list ended sorted within it, false without a
  // predicate or when the budget was spent.
  bool sort(SwapPredicate mustSwap);

  // Built-in iteration.
  void* getFirst();
  void* getNext();

  int count() const { return count_; }
  int foundIndex() const { return foundIndex_; }
  // Index of the element the cursor is on (meaningful while iterating).
  int cursorIndex() const { return cursorIndex_; }

  // The first item, for the iterators.
  ListItem* headItem() const { return head_; }

 protected:
  // Unlinks every item and returns the detached chain; the list is empty and
  // its cursor reset afterwards. The caller gives the chain back (freeChain).
  ListItem* detachAll();
  // Takes back the items of a detached chain for the list's next ones.
  void freeChain(ListItem* item);
  // Unlinks and frees the head item; returns its element (null when empty).
  void* removeHead();
  // The sort with a predicate that takes a context (the typed lists pass
  // their own predicate through it).
  typedef bool (*ContextSwap)(void* a, void* b, void* context);
  bool sortWith(ContextSwap mustSwap, void* context);

 private:
  void linkAfter(ListItem* previous, ListItem* item);
  // Unlinks and frees item, at index, after previous (null at the head);
  // cursorAhead: the cursor's element lies after it; moveHint: the next
  // removeUnique starts its second walk after previous.
  void unlink(ListItem* previous, ListItem* item, int index, bool cursorAhead, bool moveHint);
  bool cursorOnItem() const;
  // Items are made in blocks that the list holds until it goes (a block
  // twice as large as the one before, up to a limit), so that the items of
  // a list built at its tail lie one after another, in its order; an
  // unlinked item waits for the next one made.
  struct ItemBlock;
  ListItem* newItem(void* data);
  void freeItem(ListItem* item);

  ListItem* head_;
  ListItem* tail_;
  int count_;
  ListItem* cursor_;
  int cursorIndex_;
  int foundIndex_;
  // Where removeUnique's second walk starts: an item near the last
  // removals and its index (null: none known); dropped by every change
  // other than addTail and a removal.
  ListItem* removedAfter_;
  int removedAfterIndex_;
  ItemBlock* blocks_ = nullptr;  // the newest first
  unsigned blockUsed_ = 0;       // items made of the newest block
  ListItem* spare_ = nullptr;    // unlinked items, chained by next
};
