/*
 * Keeps the AIFC summary as one byte-string property and copies it in and out. A reader first asks
 * GetSummaryBufferSize, then gives GetSummary a buffer of at least that size.
 */
#include "sdk/aaf/impl/ImplAIFCDescriptor.h"

#include <cstring>

void* ImplAIFCDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFAIFCDescriptor) return static_cast<IAAFAIFCDescriptor*>(this);
  return ImplFileDescriptor::queryInterface(riid);
}

// Stores an empty summary so that a new descriptor reports size 0 instead of
// AAFRESULT_PROP_NOT_PRESENT.
void ImplAIFCDescriptor::initDefaults() { setBytes(PID_AIFCDescriptor_Summary, {}); }

HRESULT ImplAIFCDescriptor::Initialize() { return AAFRESULT_SUCCESS; }

HRESULT ImplAIFCDescriptor::GetSummary(aafUInt32 size, aafDataValue_t pSummary) {
  if (!pSummary) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_AIFCDescriptor_Summary);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  if (size < b->size()) return AAFRESULT_SMALLBUF;
  if (!b->empty()) std::memcpy(pSummary, b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplAIFCDescriptor::GetSummaryBufferSize(aafUInt32* pSize) {
  if (!pSize) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_AIFCDescriptor_Summary);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *pSize = aafUInt32(b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplAIFCDescriptor::SetSummary(aafUInt32 size, aafDataValue_t pSummary) {
  // Null with size 0 is allowed and stores an empty summary over the old one.
  if (!pSummary && size) return AAFRESULT_NULL_PARAM;
  return setBytes(PID_AIFCDescriptor_Summary, OmBytes(pSummary, pSummary + size));
}
