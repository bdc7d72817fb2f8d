#pragma once

#include <type_traits>

#include "share/ListValue.h"

// A ListValue of copies of T (plain values: integers, pointers, small records).
template <class T>
class TListValue : public ListValue {
  static_assert(std::is_trivially_copyable<T>::value, "TListValue holds byte copies");

 public:
  T* add(const T& value) { return static_cast<T*>(ListValue::add(&value, sizeof(T))); }
  bool remove(const T& value) { return ListValue::remove(&value); }
  bool contains(const T& value) const { return ListValue::contains(&value); }
  T* getFirst() { return static_cast<T*>(ListValue::getFirst()); }
  T* getNext() { return static_cast<T*>(ListValue::getNext()); }
};
