#pragma once
// A timeline slot: the segment runs on an edit rate from an origin.

#include "sdk/aaf/impl/ImplMobSlot.h"

class ImplTimelineMobSlot : public ImplMobSlot, public IAAFTimelineMobSlot {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplTimelineMobSlot(OmSession* session) : ImplMobSlot(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(GetEditRate)(aafRational_t* pEditRate) override;
  AAFMETHOD(SetEditRate)(aafRational_constref editRate) override;
  AAFMETHOD(GetOrigin)(aafPosition_t* pOrigin) override;
  AAFMETHOD(SetOrigin)(aafPosition_t origin) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
