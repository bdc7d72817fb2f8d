#pragma once

#include <cstdint>

class ListValueItem;

// A singly linked list of byte copies of values (see ListValueItem), with a
// built-in cursor that survives removal of the value it is on, as in List.
class ListValue {
 public:
  static constexpr uint32_t kMagic = 0x4C737456;  // 'LstV'

  ListValue();
  ListValue(const ListValue&) = delete;
  ListValue& operator=(const ListValue&) = delete;
  virtual ~ListValue();

  // Appends a copy of size bytes; a null value is ignored. Returns the stored
  // copy (null when ignored).
  void* add(const void* value, uint32_t size);
  // Removes the first value whose stored bytes equal `value` over the stored
  // size (`value` must have at least that many bytes); true when found.
  bool remove(const void* value);
  bool contains(const void* value) const;
  // Pointers to the stored bytes, or null (atEnd() is then set).
  void* getFirst();
  void* getNext();
  // Removes every value; returns the former count.
  int removeAll();

  uint32_t magic() const { return magic_; }
  int count() const { return count_; }
  int cursorIndex() const { return cursorIndex_; }
  bool atEnd() const { return atEnd_ != 0; }

 private:
  ListValueItem* findItem(const void* value, ListValueItem** previous) const;

  uint32_t magic_;
  ListValueItem* head_;
  ListValueItem* tail_;
  int count_;
  ListValueItem* cursor_;
  int cursorIndex_;
  uint8_t atEnd_;
};
