#pragma once
// The base of every object the library hands out: the reference count and
// QueryInterface. The interfaces keep COM's layout (each has its own IUnknown
// at its start), so every class that takes interfaces as bases declares the
// three IUnknown methods with AAF_IMPLEMENT_IUNKNOWN, which forward here.
// Subclasses answer their interfaces in queryInterface and pass other
// identifiers to their base class; the class at the root of a family answers
// IID_IUnknown with one of its interfaces, always the same one.
//
// A new object starts with no reference; the first OmRef or AddRef takes one.

#include "sdk/aaf/AAF.h"

class ImplUnknown {
 public:
  HRESULT implQueryInterface(REFIID riid, void** ppvObj);
  ULONG implAddRef();
  ULONG implRelease();

  ULONG referenceCount() const { return _refs; }

 protected:
  ImplUnknown() = default;
  ImplUnknown(const ImplUnknown&) = delete;
  ImplUnknown& operator=(const ImplUnknown&) = delete;
  virtual ~ImplUnknown() = default;

  // The interface pointer for riid, or null.
  virtual void* queryInterface(REFIID riid) = 0;
  // Called when the count goes from 0 to 1 and back; the default deletes.
  virtual void firstReference() {}
  virtual void lastReference() { delete this; }

 private:
  ULONG _refs = 0;
};

#define AAF_IMPLEMENT_IUNKNOWN                                                     \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override {  \
    return implQueryInterface(riid, ppvObj);                                       \
  }                                                                                \
  ULONG STDMETHODCALLTYPE AddRef() override { return implAddRef(); }                \
  ULONG STDMETHODCALLTYPE Release() override { return implRelease(); }

// Gives out one reference to the interface riid of obj (null obj: AAFRESULT_NULL_PARAM).
AAFRESULT omQueryInterface(ImplUnknown* obj, REFIID riid, void** out);
