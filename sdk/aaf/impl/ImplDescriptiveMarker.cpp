/*
 * Keeps the described slot IDs as one packed byte property, four bytes for each ID, and converts
 * between that and the caller's arrays.
 */
#include "sdk/aaf/impl/ImplDescriptiveMarker.h"

#include <cstring>

void* ImplDescriptiveMarker::queryInterface(REFIID riid) {
  if (riid == IID_IAAFDescriptiveMarker) return static_cast<IAAFDescriptiveMarker*>(this);
  return ImplCommentMarker::queryInterface(riid);
}

HRESULT ImplDescriptiveMarker::Initialize() { return AAFRESULT_SUCCESS; }

// A null array is accepted only with a count of 0, which stores an empty list; that differs from
// an absent property.
HRESULT ImplDescriptiveMarker::SetDescribedSlotIDs(aafUInt32 n, aafUInt32* p) {
  if (!p && n) return AAFRESULT_NULL_PARAM;
  OmBytes b(size_t(n) * 4, 0);
  if (n) std::memcpy(b.data(), p, b.size());
  return setBytes(PID_DescriptiveMarker_DescribedSlots, std::move(b));
}

HRESULT ImplDescriptiveMarker::GetDescribedSlotIDs(aafUInt32 n, aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_DescriptiveMarker_DescribedSlots);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // The count is the caller's capacity in IDs: three stored IDs take 12 bytes, so 2 fails and 3 or
  // more succeeds.
  if (size_t(n) * 4 < b->size()) return AAFRESULT_SMALLBUF;
  if (!b->empty()) std::memcpy(p, b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDescriptiveMarker::GetDescribedSlotIDsSize(aafUInt32* n) {
  if (!n) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_DescriptiveMarker_DescribedSlots);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *n = aafUInt32(b->size() / 4);
  return AAFRESULT_SUCCESS;
}
