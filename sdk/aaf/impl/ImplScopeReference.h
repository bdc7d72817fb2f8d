#pragma once
// A reference to a slot of an enclosing nested scope or mob.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplScopeReference : public ImplSegment, public IAAFScopeReference {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplScopeReference(OmSession* session) : ImplSegment(session) {}

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafUInt32 relativeScope,
                        aafUInt32 relativeSlot) override;
  AAFMETHOD(GetRelativeScope)(aafUInt32* pnRelativeScope) override;
  AAFMETHOD(GetRelativeSlot)(aafUInt32* pnRelativeSlot) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
