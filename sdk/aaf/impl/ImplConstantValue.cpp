/*
 * Holds a parameter's single value as an indirect, that is, bytes stored together with their type.
 * Writing takes the type from the parameter definition, so Initialize must set the definition
 * before the value. Reading decodes the stored bytes through the session and doesn't ask the
 * definition again.
 */
#include "sdk/aaf/impl/ImplConstantValue.h"

#include <cstring>

#include "sdk/aaf/impl/ImplParameterDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmIndirect.h"

void* ImplConstantValue::queryInterface(REFIID riid) {
  if (riid == IID_IAAFConstantValue) return static_cast<IAAFConstantValue*>(this);
  return ImplParameter::queryInterface(riid);
}

HRESULT ImplConstantValue::Initialize(IAAFParameterDef* pParameterDef, aafUInt32 valueSize,
                                      aafDataBuffer_t pValue) {
  if (!pValue && valueSize) return AAFRESULT_NULL_PARAM;
  // The definition doubles as the mark of an initialized object.
  if (has(PID_Parameter_Definition)) return AAFRESULT_ALREADY_INITIALIZED;
  ImplParameterDef* def = nullptr;
  AAFRESULT r = setParameterDef(pParameterDef, &def);
  if (!r) r = SetValue(valueSize, pValue);
  // Takes the definition back out after a failure; otherwise the check above would refuse a second
  // attempt.
  if (r) remove(PID_Parameter_Definition);
  return r;
}

HRESULT ImplConstantValue::SetValue(aafUInt32 valueSize, aafDataBuffer_t pValue) {
  if (!pValue && valueSize) return AAFRESULT_NULL_PARAM;
  ImplTypeDef* t = valueType();
  if (!t) return AAFRESULT_NOT_INITIALIZED;
  OmBytes v;
  // The new bytes are built aside, so a value that doesn't fit the type leaves the old one in
  // place.
  if (!omMakeIndirect(t, pValue, valueSize, v)) return AAFRESULT_BAD_SIZE;
  return setBytes(PID_ConstantValue_Value, std::move(v));
}

HRESULT ImplConstantValue::GetValue(aafUInt32 valueSize, aafDataBuffer_t pValue,
                                    aafUInt32* bytesRead) {
  if (!pValue || !bytesRead) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_ConstantValue_Value);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  std::vector<uint8_t> n;
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  // A short buffer gets nothing copied and bytesRead stays unset; GetValueBufLen tells the size
  // needed.
  if (valueSize < n.size()) return AAFRESULT_SMALLBUF;
  if (!n.empty()) std::memcpy(pValue, n.data(), n.size());
  *bytesRead = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplConstantValue::GetValueBufLen(aafUInt32* pLen) {
  if (!pLen) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_ConstantValue_Value);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  std::vector<uint8_t> n;
  if (!omIndirectNative(session(), *b, n)) return AAFRESULT_BAD_TYPE;
  *pLen = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplConstantValue::GetTypeDefinition(IAAFTypeDef** ppTypeDef) {
  return ImplParameter::GetTypeDefinition(ppTypeDef);
}
