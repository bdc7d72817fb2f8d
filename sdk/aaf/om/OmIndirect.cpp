/*
 * Packs a value behind the identifier of its type, and later finds that type through a session and
 * unpacks the value again.
 */
#include "sdk/aaf/om/OmIndirect.h"

#include <cstring>
#include <utility>

#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmSession.h"

bool omMakeIndirect(const ImplTypeDef* type, const uint8_t* native, size_t size,
                    OmBytes& indirect) {
  if (!type || !type->isData()) return false;
  OmBytes out;
  out.reserve(17 + size + 2);  // a stored value is about as long as the native one
  out.resize(17);
  out[0] = 0x4C;
  std::memcpy(out.data() + 1, &type->auid(), 16);
  // The conversion appends to a local buffer behind the 17-byte head, so a failure leaves the
  // caller's indirect untouched.
  if (!type->nativeToStored(native, size, out)) return false;
  indirect = std::move(out);
  return true;
}

ImplTypeDef* omIndirectType(const OmSession* session, const OmBytes& indirect) {
  if (indirect.size() < 17 || indirect[0] != 0x4C) return nullptr;
  aafUID_t id;
  std::memcpy(&id, indirect.data() + 1, 16);
  return session->typeDef(id);
}

bool omIndirectNative(const OmSession* session, const OmBytes& indirect,
                      std::vector<uint8_t>& native) {
  ImplTypeDef* t = omIndirectType(session, indirect);
  native.clear();
  // A non-null t means there are at least 17 bytes, so the subtraction cannot wrap.
  return t && t->storedToNative(indirect.data() + 17, indirect.size() - 17, native);
}
