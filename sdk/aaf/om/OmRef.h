#pragma once
// A counted reference to an object with AddRef/Release (the library's
// objects, the session, the spool streams). Copying adds a reference.

#include <utility>

template <class T>
class OmRef {
 public:
  OmRef() = default;
  OmRef(T* p) : _p(p) {  // NOLINT: implicit on purpose, like a raw pointer
    if (_p) _p->AddRef();
  }
  OmRef(const OmRef& o) : OmRef(o._p) {}
  OmRef(OmRef&& o) noexcept : _p(o._p) { o._p = nullptr; }
  ~OmRef() { reset(); }
  OmRef& operator=(const OmRef& o) {
    OmRef copy(o);
    std::swap(_p, copy._p);
    return *this;
  }
  OmRef& operator=(OmRef&& o) noexcept {
    std::swap(_p, o._p);
    return *this;
  }
  void reset() {
    T* p = _p;
    _p = nullptr;
    if (p) p->Release();
  }
  T* get() const { return _p; }
  T* operator->() const { return _p; }
  T& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }
  bool operator==(const OmRef& o) const { return _p == o._p; }
  bool operator!=(const OmRef& o) const { return _p != o._p; }

 private:
  T* _p = nullptr;
};
