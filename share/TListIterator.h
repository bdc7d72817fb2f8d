/*
 * Adds types to ListIterator for walking a typed list: the base class does the stepping, and each
 * method here just casts the returned element pointer to T*.
 */
#pragma once

#include "share/ListIterator.h"
#include "share/TList.h"

// A typed ListIterator over a TList<T>.
template <class T>
class TListIterator : public ListIterator {
 public:
  explicit TListIterator(const TList<T>* list) : ListIterator(list) {}
  explicit TListIterator(const TList<T>& list) : ListIterator(&list) {}

  T* getFirst() { return static_cast<T*>(ListIterator::getFirst()); }
  T* getNext() { return static_cast<T*>(ListIterator::getNext()); }
  T* getCurrent() const { return static_cast<T*>(ListIterator::getCurrent()); }
};
