#pragma once

// Holds a list for a scope: the destructor deletes the list, and so, for an
// owning TList, its elements too.
template <class L>
class TListRefDeleteOnScopeExit {
 public:
  explicit TListRefDeleteOnScopeExit(L* list) : list_(list) {}
  TListRefDeleteOnScopeExit(const TListRefDeleteOnScopeExit&) = delete;
  TListRefDeleteOnScopeExit& operator=(const TListRefDeleteOnScopeExit&) = delete;
  ~TListRefDeleteOnScopeExit() { delete list_; }

  L* get() const { return list_; }
  L* operator->() const { return list_; }
  L& operator*() const { return *list_; }
  explicit operator bool() const { return list_ != nullptr; }

 private:
  L* list_;
};
