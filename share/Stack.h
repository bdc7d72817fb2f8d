#pragma once

#include "share/List.h"

// A List used last-in first-out: push and pop at the head.
class Stack : public List {
 public:
  void* push(void* data) { return addHead(data); }
  void* top() const { return getAt(0); }
  // Removes the head and returns its element; null when empty.
  void* pop() { return removeHead(); }
};
