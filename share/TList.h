#pragma once

#include "share/List.h"
#include "share/ListItem.h"
#include "share/TListDeleter.h"

// A List of T* that owns its elements: its destructor deletes every element
// (see TListDeleter). remove() hands an element back without deleting it.
template <class T>
class TList : public List {
 public:
  typedef bool (*TFindPredicate)(T* element, void* argument);
  typedef bool (*TSwapPredicate)(T* a, T* b);

  TList() = default;
  ~TList() override { removeAll(1); }

  T* addTail(T* element) { return static_cast<T*>(List::addTail(element)); }
  T* addHead(T* element) { return static_cast<T*>(List::addHead(element)); }
  T* insertAt(int index, T* element) { return static_cast<T*>(List::insertAt(index, element)); }
  T* getAt(int index) const { return static_cast<T*>(List::getAt(index)); }
  bool remove(T* element) { return List::remove(element); }
  bool removeUnique(T* element) { return List::removeUnique(element); }
  bool contains(const T* element) { return List::contains(const_cast<T*>(element)); }
  T* getFirst() { return static_cast<T*>(List::getFirst()); }
  T* getNext() { return static_cast<T*>(List::getNext()); }

  T* findFrom(int start, TFindPredicate predicate, void* argument) {
    if (!predicate) return nullptr;
    Find find{predicate, argument};
    return static_cast<T*>(List::findFrom(start, &TList::callFind, &find));
  }
  T* find(TFindPredicate predicate, void* argument) { return findFrom(0, predicate, argument); }

  bool sort(TSwapPredicate mustSwap) {
    if (!mustSwap) return false;
    return sortWith(&TList::callSwap, &mustSwap);
  }

  // Unlinks every element; mode 1 also deletes them. Returns the former
  // count. The chain is detached first, so an element's destructor that
  // touches this list finds it already empty.
  int removeAll(int mode) {
    int former = count();
    ListItem* chain = detachAll();
    for (ListItem* item = chain; item; item = item->next) {
      if (mode == 1) TListDeleter<T>::destroy(static_cast<T*>(item->data));
    }
    freeChain(chain);
    return former;
  }

 private:
  struct Find {
    TFindPredicate predicate;
    void* argument;
  };
  static bool callFind(void* data, void* argument) {
    Find* find = static_cast<Find*>(argument);
    return find->predicate(static_cast<T*>(data), find->argument);
  }
  static bool callSwap(void* a, void* b, void* context) {
    return (*static_cast<TSwapPredicate*>(context))(static_cast<T*>(a), static_cast<T*>(b));
  }
};
