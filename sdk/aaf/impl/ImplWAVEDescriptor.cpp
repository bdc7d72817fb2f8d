/*
 * Holds a WAVE descriptor's summary as one byte property, copied in and out without being
 * interpreted. A reader calls GetSummaryBufferSize first, then GetSummary with at least that much
 * room.
 */
#include "sdk/aaf/impl/ImplWAVEDescriptor.h"

#include <cstring>

void* ImplWAVEDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFWAVEDescriptor) return static_cast<IAAFWAVEDescriptor*>(this);
  return ImplFileDescriptor::queryInterface(riid);
}

// Starts with an empty summary, so that a new descriptor has the property, with size 0.
void ImplWAVEDescriptor::initDefaults() { setBytes(PID_WAVEDescriptor_Summary, {}); }

HRESULT ImplWAVEDescriptor::Initialize() { return AAFRESULT_SUCCESS; }

HRESULT ImplWAVEDescriptor::GetSummary(aafUInt32 size, aafDataValue_t pSummary) {
  if (!pSummary) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_WAVEDescriptor_Summary);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // A larger buffer is accepted; bytes beyond the summary stay as they were.
  if (size < b->size()) return AAFRESULT_SMALLBUF;
  if (!b->empty()) std::memcpy(pSummary, b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplWAVEDescriptor::GetSummaryBufferSize(aafUInt32* pSize) {
  if (!pSize) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_WAVEDescriptor_Summary);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *pSize = aafUInt32(b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplWAVEDescriptor::SetSummary(aafUInt32 size, aafDataValue_t pSummary) {
  // Null is allowed with size 0 and stores an empty summary.
  if (!pSummary && size) return AAFRESULT_NULL_PARAM;
  return setBytes(PID_WAVEDescriptor_Summary, OmBytes(pSummary, pSummary + size));
}
