#pragma once
// An event slot: events (comment markers ...) at positions of an edit rate.

#include "sdk/aaf/impl/ImplMobSlot.h"

class ImplEventMobSlot : public ImplMobSlot, public IAAFEventMobSlot {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplEventMobSlot(OmSession* session) : ImplMobSlot(session) {}

  AAFMETHOD(GetEditRate)(aafRational_t* pEditRate) override;
  AAFMETHOD(SetEditRate)(aafRational_t* pEditRate) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
