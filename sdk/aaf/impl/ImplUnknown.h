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

#include <cstddef>
#include <limits>
#include <type_traits>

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

// dynamic_cast<To*>(p) for the interface pointers callers hand in, which the
// library turns into its own classes on every call: a cross-cast through
// these hierarchies walks their many bases each time. The answer depends only
// on the object's class and on which of its bases p points at, and both are
// told by p's virtual-table pointer, so the offset found for one is used for
// every later pointer of the same kind (a few kinds per pair of types).
template <class To, class From>
To* implCast(From* p) {
  static_assert(std::is_polymorphic<From>::value, "a cast of a class with a virtual table");
  if (!p) return nullptr;
  struct Seen {
    const void* vptr;
    std::ptrdiff_t offset;  // kNotTo: not a To
  };
  static constexpr int kSeen = 4;
  static constexpr std::ptrdiff_t kNotTo = std::numeric_limits<std::ptrdiff_t>::min();
  static thread_local Seen seen[kSeen] = {};
  static thread_local int next = 0;
  const void* vptr = *reinterpret_cast<const void* const*>(p);
  char* at = reinterpret_cast<char*>(const_cast<std::remove_cv_t<From>*>(p));
  for (const Seen& s : seen)
    if (s.vptr == vptr) return s.offset == kNotTo ? nullptr : reinterpret_cast<To*>(at + s.offset);
  To* r = dynamic_cast<To*>(p);
  seen[next] = Seen{vptr, r ? reinterpret_cast<char*>(const_cast<std::remove_cv_t<To>*>(r)) - at : kNotTo};
  next = (next + 1) % kSeen;
  return r;
}
