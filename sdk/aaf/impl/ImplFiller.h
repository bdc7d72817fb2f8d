#pragma once
// A filler: an empty stretch of a slot or sequence.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplFiller : public ImplSegment, public IAAFFiller {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplFiller(OmSession* session) : ImplSegment(session) {}

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
