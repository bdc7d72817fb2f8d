#pragma once
// A sequence of components. Its length follows its components: a segment
// adds its length, a transition (which overlaps its neighbours) subtracts it.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplSequence : public ImplSegment, public IAAFSequence {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSequence(OmSession* session) : ImplSegment(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef) override;
  AAFMETHOD(AppendComponent)(IAAFComponent* pComponent) override;
  AAFMETHOD(PrependComponent)(IAAFComponent* pComponent) override;
  AAFMETHOD(InsertComponentAt)(aafUInt32 index, IAAFComponent* pComponent) override;
  AAFMETHOD(GetComponentAt)(aafUInt32 index, IAAFComponent** ppComponent) override;
  AAFMETHOD(RemoveComponentAt)(aafUInt32 index) override;
  AAFMETHOD(CountComponents)(aafUInt32* pResult) override;
  AAFMETHOD(GetComponents)(IEnumAAFComponents** ppEnum) override;

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  void adjustLength(ImplComponent* c, int sign);
};
