#pragma once
// The descriptor of a file that media was imported from.

#include "sdk/aaf/impl/ImplPhysicalDescriptor.h"

class ImplImportDescriptor : public ImplPhysicalDescriptor, public IAAFImportDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplImportDescriptor(OmSession* session) : ImplPhysicalDescriptor(session) {}

  AAFMETHOD(Initialize)() override;

 protected:
  void* queryInterface(REFIID riid) override;
};
