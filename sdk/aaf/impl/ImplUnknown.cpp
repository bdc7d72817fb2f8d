/*
 * Counts references and resolves interface identifiers for the library's objects, calling the
 * subclass hooks when the count leaves or reaches zero.
 */
#include "sdk/aaf/impl/ImplUnknown.h"

HRESULT ImplUnknown::implQueryInterface(REFIID riid, void** ppvObj) {
  if (!ppvObj) return AAFRESULT_NULL_PARAM;
  void* p = queryInterface(riid);
  if (!p) {
    *ppvObj = nullptr;
    return AAFRESULT_NOINTERFACE;
  }
  implAddRef();
  *ppvObj = p;
  return AAFRESULT_SUCCESS;
}

ULONG ImplUnknown::implAddRef() {
  if (++_refs == 1) firstReference();
  return _refs;
}

ULONG ImplUnknown::implRelease() {
  // Kept in a local, since lastReference may delete this object before the return.
  ULONG n = --_refs;
  if (n == 0) lastReference();
  return n;
}

AAFRESULT omQueryInterface(ImplUnknown* obj, REFIID riid, void** out) {
  if (!out) return AAFRESULT_NULL_PARAM;
  *out = nullptr;
  if (!obj) return AAFRESULT_NULL_PARAM;
  return obj->implQueryInterface(riid, out);
}
