#pragma once

#include "sdk/aaf/AAF.h"

// One counted reference to an interface of an AAF library object, released
// when the holder goes. `out()` gives the address for a library call that
// hands back a new reference (the old one is released first); `query` asks
// any object for this interface.
template <class T>
class AafPtr {
 public:
  AafPtr() = default;
  // Takes over a reference the caller owns.
  explicit AafPtr(T* p) : p_(p) {}
  AafPtr(const AafPtr&) = delete;
  AafPtr& operator=(const AafPtr&) = delete;
  AafPtr(AafPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  AafPtr& operator=(AafPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~AafPtr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** out() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->Release();
    }
  }
  // Gives the reference up to the caller.
  T* detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  // The object's IUnknown (no reference added).
  IUnknown* unknown() const { return p_ ? static_cast<IUnknown*>(p_) : nullptr; }

  // This interface of object (any interface of it); null object gives
  // AAFRESULT_NULL_PARAM.
  HRESULT query(IUnknown* object, const IID& iid) {
    reset();
    if (!object) return AAFRESULT_NULL_PARAM;
    void* v = nullptr;
    HRESULT hr = object->QueryInterface(iid, &v);
    if (hr == 0) p_ = static_cast<T*>(v);
    return hr;
  }

 private:
  T* p_ = nullptr;
};

// q.query(object, IID_IAAFMob) for AafPtr<IAAFMob> q.
#define AAF_QUERY(ptr, object, Interface) (ptr).query((object), IID_##Interface)
