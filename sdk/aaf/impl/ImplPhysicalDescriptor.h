#pragma once
// A descriptor of a physical source (import, recording, auxiliary).

#include "sdk/aaf/impl/ImplEssenceDescriptor.h"

class ImplPhysicalDescriptor : public ImplEssenceDescriptor, public IAAFPhysicalDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplPhysicalDescriptor(OmSession* session) : ImplEssenceDescriptor(session) {}

 protected:
  void* queryInterface(REFIID riid) override;
};
