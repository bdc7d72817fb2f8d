#pragma once
// IAAFSmartPointer<T>: holds one counted reference to an interface and
// releases it when it goes. Dereferencing an empty pointer throws
// AafSdkError(AAFRESULT_NULL_PARAM), so code that uses the pointers catches
// at its boundary instead of crashing.

#include <exception>

#include "sdk/aaf/AAF.h"

// The exception of the library's helper classes (smart pointers, the
// built-in definitions cache): the AAF result that made them fail.
class AafSdkError : public std::exception {
 public:
  explicit AafSdkError(AAFRESULT result) : _result(result) {}
  AAFRESULT result() const { return _result; }
  const char* what() const noexcept override { return "AAF library call failed"; }

 private:
  AAFRESULT _result;
};

template <class T>
class IAAFSmartPointer {
 public:
  IAAFSmartPointer() = default;
  IAAFSmartPointer(T* p) : _p(p) {  // NOLINT: takes a reference of its own, like the SDK's
    if (_p) _p->AddRef();
  }
  IAAFSmartPointer(const IAAFSmartPointer& o) : IAAFSmartPointer(o._p) {}
  ~IAAFSmartPointer() { release(); }
  IAAFSmartPointer& operator=(const IAAFSmartPointer& o) {
    if (o._p) o._p->AddRef();
    release();
    _p = o._p;
    return *this;
  }
  IAAFSmartPointer& operator=(T* p) {
    if (p) p->AddRef();
    release();
    _p = p;
    return *this;
  }

  T* operator->() const {
    if (!_p) throw AafSdkError(AAFRESULT_NULL_PARAM);
    return _p;
  }
  operator T*() const { return _p; }
  // For out arguments: drops the current reference and gives the slot.
  T** operator&() {
    release();
    return &_p;
  }
  T* get() const { return _p; }
  explicit operator bool() const { return _p != nullptr; }

 private:
  void release() {
    if (_p) {
      T* p = _p;
      _p = nullptr;
      p->Release();
    }
  }
  T* _p = nullptr;
};
