/*
 * Adds the list of described slots to a comment marker, with counts given in elements and not in
 * bytes.
 */
#pragma once
// A descriptive marker: a comment marker that names the slots it describes.

#include "sdk/aaf/impl/ImplCommentMarker.h"

class ImplDescriptiveMarker : public ImplCommentMarker, public IAAFDescriptiveMarker {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplDescriptiveMarker(OmSession* session) : ImplCommentMarker(session) {}

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(SetDescribedSlotIDs)(aafUInt32 numberElements, aafUInt32* pDescribedSlotIDs) override;
  // Callers size the array with GetDescribedSlotIDsSize first, as the number copied is not
  // reported.
  AAFMETHOD(GetDescribedSlotIDs)(aafUInt32 numberElements, aafUInt32* pDescribedSlotIDs) override;
  AAFMETHOD(GetDescribedSlotIDsSize)(aafUInt32* numberElements) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
