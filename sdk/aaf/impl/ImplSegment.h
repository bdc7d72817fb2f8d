#pragma once
// A segment: a component that can stand alone in a slot.

#include "sdk/aaf/impl/ImplComponent.h"

class ImplSegment : public ImplComponent, public IAAFSegment {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSegment(OmSession* session) : ImplComponent(session) {}

 protected:
  void* queryInterface(REFIID riid) override;
};
