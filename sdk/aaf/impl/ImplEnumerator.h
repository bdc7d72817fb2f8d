/*
 * Walks a private copy of a list of interface pointers with one cursor, _position, that stays
 * between 0 and the item count. The constructor takes a reference on each item and the destructor
 * gives it back, so the items live on even if their owner drops them. Pointers handed out carry a
 * further reference that the caller must release.
 */
#pragma once
// The enumerators (IEnumAAFMobs, IEnumAAFLocators ...): a snapshot of
// counted interface pointers taken when the enumerator is made.

#include <vector>

#include "sdk/aaf/impl/ImplUnknown.h"

template <class E, class T>
class ImplEnumerator : public ImplUnknown, public E {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  ImplEnumerator(const IID& iid, const std::vector<T*>& items, size_t position = 0)
      : _iid(iid), _items(items), _position(position) {
    for (T* t : _items) t->AddRef();
  }

  AAFMETHOD(NextOne)(T** ppItem) override {
    if (!ppItem) return AAFRESULT_NULL_PARAM;
    if (_position >= _items.size()) {
      *ppItem = nullptr;
      return AAFRESULT_NO_MORE_OBJECTS;
    }
    *ppItem = _items[_position++];
    (*ppItem)->AddRef();
    return AAFRESULT_SUCCESS;
  }
  AAFMETHOD(Next)(aafUInt32 count, T** ppItems, aafUInt32* pFetched) override {
    // pFetched may be left out only for a count of 0 or 1, where the result code alone tells
    // whether an item came.
    if (!ppItems || (count > 1 && !pFetched)) return AAFRESULT_NULL_PARAM;
    aafUInt32 n = 0;
    while (n < count && _position < _items.size()) {
      ppItems[n] = _items[_position++];
      ppItems[n]->AddRef();
      ++n;
    }
    // A short fetch still delivers: with 5 items and the cursor at 3, Next(4) hands out 2, sets
    // *pFetched to 2 and returns AAFRESULT_NO_MORE_OBJECTS.
    if (pFetched) *pFetched = n;
    return n == count ? AAFRESULT_SUCCESS : AAFRESULT_NO_MORE_OBJECTS;
  }
  AAFMETHOD(Skip)(aafUInt32 count) override {
    // Landing exactly on the end succeeds: with 5 items and the cursor at 3, Skip(2) is a success,
    // while Skip(3) stops at 5 and reports no more objects.
    if (_position + count > _items.size()) {
      _position = _items.size();
      return AAFRESULT_NO_MORE_OBJECTS;
    }
    _position += count;
    return AAFRESULT_SUCCESS;
  }
  AAFMETHOD(Reset)() override {
    _position = 0;
    return AAFRESULT_SUCCESS;
  }
  AAFMETHOD(Clone)(E** ppEnum) override {
    if (!ppEnum) return AAFRESULT_NULL_PARAM;
    // The copy starts at the current position and takes its own references, so the two then move
    // independently.
    auto* copy = new ImplEnumerator(_iid, _items, _position);
    return omQueryInterface(copy, _iid, reinterpret_cast<void**>(ppEnum));
  }

 protected:
  ~ImplEnumerator() override {
    for (T* t : _items) t->Release();
  }
  void* queryInterface(REFIID riid) override {
    if (riid == _iid) return static_cast<E*>(this);
    if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<E*>(this));
    return nullptr;
  }

 private:
  // Must be the id of E, since queryInterface answers it with an E pointer.
  IID _iid;
  std::vector<T*> _items;
  size_t _position;
};

// Hands out an enumerator over items (each AddRef'd by the enumerator).
template <class E, class T>
AAFRESULT omMakeEnumerator(const IID& iid, const std::vector<T*>& items, E** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  auto* e = new ImplEnumerator<E, T>(iid, items);
  return omQueryInterface(e, iid, reinterpret_cast<void**>(ppEnum));
}
