#pragma once

#include "share/Stack.h"
#include "share/TListDeleter.h"

// A Stack of T* that owns its elements: removeAll and the destructor pop and
// delete every element.
template <class T>
class TStack : public Stack {
 public:
  TStack() = default;
  ~TStack() override { removeAll(); }

  T* push(T* element) { return static_cast<T*>(Stack::push(element)); }
  T* top() const { return static_cast<T*>(Stack::top()); }
  T* pop() { return static_cast<T*>(Stack::pop()); }

  // Pops and deletes every element; returns the former count.
  int removeAll() {
    int former = count();
    while (T* element = pop()) TListDeleter<T>::destroy(element);
    return former;
  }
};
