#pragma once
// A static slot: a segment without a timeline.

#include "sdk/aaf/impl/ImplMobSlot.h"

class ImplStaticMobSlot : public ImplMobSlot, public IAAFStaticMobSlot {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplStaticMobSlot(OmSession* session) : ImplMobSlot(session) {}

 protected:
  void* queryInterface(REFIID riid) override;
};
