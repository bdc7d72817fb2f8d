/*
 * Declares the segment base that stores a mob id and a slot id; ImplSourceClip builds on it and
 * adds the start time.
 */
#pragma once
// A reference to a slot of another mob.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplSourceReference : public ImplSegment, public IAAFSourceReference {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSourceReference(OmSession* session) : ImplSegment(session) {}

  // ImplSourceClip does not override this, so clips start with slot id 0 too.
  void initDefaults() override;

  AAFMETHOD(GetSourceID)(aafMobID_t* pSourceID) override;
  AAFMETHOD(SetSourceID)(aafMobID_constref sourceID) override;
  AAFMETHOD(GetSourceMobSlotID)(aafSlotID_t* pMobSlotID) override;
  AAFMETHOD(SetSourceMobSlotID)(aafSlotID_t mobSlotID) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
