#pragma once

// Holds a list that comes from a query: the destructor empties the list
// without deleting its elements (they belong to someone else), then deletes
// the list.
template <class L>
class TListRef {
 public:
  explicit TListRef(L* list) : list_(list) {}
  TListRef(const TListRef&) = delete;
  TListRef& operator=(const TListRef&) = delete;
  ~TListRef() {
    if (list_) {
      list_->removeAll(0);
      delete list_;
    }
  }

  L* get() const { return list_; }
  L* operator->() const { return list_; }
  L& operator*() const { return *list_; }
  explicit operator bool() const { return list_ != nullptr; }

 private:
  L* list_;
};
