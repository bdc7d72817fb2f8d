/*
 * Stores one point of a varying value: its time, its edit hint and its value, the last as an
 * indirect that carries its own type. Initialize borrows the type from the varying value; from
 * then on the type is read from the stored bytes, so later calls don't need the varying value.
 * That is why SetValue and GetTypeDefinition work only after a value was stored.
 */
#include "sdk/aaf/impl/ImplControlPoint.h"

#include <cstring>

#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/impl/ImplVaryingValue.h"
#include "sdk/aaf/om/OmIndirect.h"

void* ImplControlPoint::queryInterface(REFIID riid) {
  if (riid == IID_IAAFControlPoint) return static_cast<IAAFControlPoint*>(this);
  return ImplObject::queryInterface(riid);
}

// Shared by Initialize and SetValue, which differ only in where the type comes from. The property
// is replaced last, so a size the type doesn't accept keeps the old value.
AAFRESULT ImplControlPoint::setValueOfType(const ImplTypeDef* type, aafUInt32 valueSize,
                                           aafDataBuffer_t pValue) {
  if (!pValue && valueSize) return AAFRESULT_NULL_PARAM;
  OmBytes v;
  if (!omMakeIndirect(type, pValue, valueSize, v)) return AAFRESULT_BAD_SIZE;
  return setBytes(PID_ControlPoint_Value, std::move(v));
}

HRESULT ImplControlPoint::Initialize(IAAFVaryingValue* pVaryingValue, aafRational_constref time,
                                     aafUInt32 valueSize, aafDataBuffer_t pValue) {
  // The varying value only lends its type here; the point isn't added to it by this call.
  auto* vv = implCast<ImplVaryingValue>(pVaryingValue);
  if (!vv) return AAFRESULT_NULL_PARAM;
  // A stored value marks the point as initialized.
  if (has(PID_ControlPoint_Value)) return AAFRESULT_ALREADY_INITIALIZED;
  ImplTypeDef* t = vv->valueType();
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  // The value goes first: if it is refused, no time has been written and Initialize can be tried
  // again.
  AAFRESULT r = setValueOfType(t, valueSize, pValue);
  if (!r) r = SetTime(time);
  return r;
}

HRESULT ImplControlPoint::GetTime(aafRational_t* p) { return getPod(PID_ControlPoint_Time, p); }
HRESULT ImplControlPoint::SetTime(aafRational_t t) { return setPod(PID_ControlPoint_Time, t); }

HRESULT ImplControlPoint::GetEditHint(aafEditHint_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  AAFRESULT r = getInt(PID_ControlPoint_EditHint, &v);
  *p = aafEditHint_t(v);
  return r;
}

HRESULT ImplControlPoint::SetEditHint(aafEditHint_t h) { return setInt(PID_ControlPoint_EditHint, h); }

HRESULT ImplControlPoint::GetValueBufLen(aafUInt32* pLen) {
  if (!pLen) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_ControlPoint_Value);
  std::vector<uint8_t> n;
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  *pLen = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplControlPoint::GetValue(aafUInt32 valueSize, aafDataBuffer_t pValue,
                                   aafUInt32* bytesRead) {
  if (!pValue || !bytesRead) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_ControlPoint_Value);
  std::vector<uint8_t> n;
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  // Compared with the decoded size, not the stored one, which also covers the type. A 4-byte value
  // needs valueSize of at least 4; with 3 nothing is copied.
  if (valueSize < n.size()) return AAFRESULT_SMALLBUF;
  if (!n.empty()) std::memcpy(pValue, n.data(), n.size());
  *bytesRead = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplControlPoint::GetTypeDefinition(IAAFTypeDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_ControlPoint_Value);
  ImplTypeDef* t = b ? omIndirectType(session(), *b) : nullptr;
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(pp));
}

HRESULT ImplControlPoint::SetValue(aafUInt32 valueSize, aafDataBuffer_t pValue) {
  const OmBytes* b = bytes(PID_ControlPoint_Value);
  // Reuses the type of the current value, so this call can change the value but never its type.
  ImplTypeDef* t = b ? omIndirectType(session(), *b) : nullptr;
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  return setValueOfType(t, valueSize, pValue);
}
