#pragma once
// A transition between the components beside it in a sequence, with the
// operation group that renders it.

#include "sdk/aaf/impl/ImplComponent.h"

class ImplTransition : public ImplComponent, public IAAFTransition {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplTransition(OmSession* session) : ImplComponent(session) {}

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length, aafPosition_t cutPoint,
                        IAAFOperationGroup* op) override;
  AAFMETHOD(GetCutPoint)(aafPosition_t* pCutPoint) override;
  AAFMETHOD(GetOperationGroup)(IAAFOperationGroup** ppOperationGroup) override;
  AAFMETHOD(SetCutPoint)(aafPosition_t cutPoint) override;
  AAFMETHOD(SetOperationGroup)(IAAFOperationGroup* pOperationGroup) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
