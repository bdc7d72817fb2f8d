/*
 * Declares a physical descriptor that adds a MIME type to what it inherits, with no data member of
 * its own.
 */
#pragma once
// The descriptor of an auxiliary source, named by its MIME type.

#include "sdk/aaf/impl/ImplPhysicalDescriptor.h"

class ImplAuxiliaryDescriptor : public ImplPhysicalDescriptor, public IAAFAuxiliaryDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplAuxiliaryDescriptor(OmSession* session) : ImplPhysicalDescriptor(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(SetMimeType)(aafCharacter_constptr pMimeType) override;
  AAFMETHOD(GetMimeType)(aafCharacter* pMimeType, aafUInt32 bufSize) override;
  // Tells how large a buffer GetMimeType needs, so callers ask here first.
  AAFMETHOD(GetMimeTypeBufLen)(aafUInt32* pBufSize) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
