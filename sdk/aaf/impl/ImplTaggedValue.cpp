/*
 * Stores a name and a value that carries its own type, so one property can hold data of differing
 * types. Values go in through setValue, which packs type and data with omMakeIndirect, and come
 * out through omIndirectType and omIndirectNative. Initialize must run first, because SetValue
 * takes the type from the value already stored.
 */
#include "sdk/aaf/impl/ImplTaggedValue.h"

#include <cstring>

#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmIndirect.h"

void* ImplTaggedValue::queryInterface(REFIID riid) {
  if (riid == IID_IAAFTaggedValue) return static_cast<IAAFTaggedValue*>(this);
  return ImplObject::queryInterface(riid);
}

AAFRESULT ImplTaggedValue::setValue(const ImplTypeDef* type, const uint8_t* native, aafUInt32 size) {
  // A null pointer is accepted with size 0.
  if (!native && size) return AAFRESULT_NULL_PARAM;
  OmBytes v;
  if (!omMakeIndirect(type, native, size, v)) return AAFRESULT_BAD_SIZE;
  return setBytes(PID_TaggedValue_Value, std::move(v));
}

HRESULT ImplTaggedValue::Initialize(aafCharacter_constptr pName, IAAFTypeDef* pTypeDef,
                                    aafUInt32 valueSize, aafDataBuffer_t pValue) {
  auto* t = implCast<ImplTypeDef>(pTypeDef);
  if (!pName || !t) return AAFRESULT_NULL_PARAM;
  // The stored name marks the object as initialised. It is therefore written last below: if the
  // value is refused, there is no name yet and Initialize can be called again.
  if (has(PID_TaggedValue_Name)) return AAFRESULT_ALREADY_INITIALIZED;
  // The type must belong to the same session, as the stored value is later resolved through this
  // object's session.
  if (t->session() != session()) return AAFRESULT_INVALID_OBJ;
  AAFRESULT r = setValue(t, pValue, valueSize);
  if (!r) r = setString(PID_TaggedValue_Name, pName);
  return r;
}

HRESULT ImplTaggedValue::GetName(aafCharacter* p, aafUInt32 n) { return copyString(PID_TaggedValue_Name, p, n); }
HRESULT ImplTaggedValue::GetNameBufLen(aafUInt32* p) { return stringBufLen(PID_TaggedValue_Name, p); }

HRESULT ImplTaggedValue::GetTypeDefinition(IAAFTypeDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_TaggedValue_Value);
  ImplTypeDef* t = b ? omIndirectType(session(), *b) : nullptr;
  // Covers both a value that was never set and one whose type the session cannot find.
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(pp));
}

HRESULT ImplTaggedValue::GetValueBufLen(aafUInt32* pLen) {
  if (!pLen) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_TaggedValue_Value);
  std::vector<uint8_t> n;
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // The length is that of the native form, as GetValue copies it, and can differ from the number
  // of stored bytes.
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  *pLen = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTaggedValue::GetValue(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) {
  if (!pValue || !bytesRead) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_TaggedValue_Value);
  std::vector<uint8_t> n;
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  // Nothing is copied and bytesRead is not touched when the buffer is too small; ask
  // GetValueBufLen for the size.
  if (valueSize < n.size()) return AAFRESULT_SMALLBUF;
  if (!n.empty()) std::memcpy(pValue, n.data(), n.size());
  *bytesRead = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTaggedValue::SetValue(aafUInt32 valueSize, aafDataBuffer_t pValue) {
  const OmBytes* b = bytes(PID_TaggedValue_Value);
  // The new data must suit the type given to Initialize; this call changes the data and keeps the
  // type.
  ImplTypeDef* t = b ? omIndirectType(session(), *b) : nullptr;
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  return setValue(t, pValue, valueSize);
}
