/*
 * Adds film properties to an essence descriptor, set one at a time; a source mob carrying this
 * descriptor counts as a film mob in ImplHeader::mobIsKind.
 */
#pragma once
// The descriptor of a film source.

#include "sdk/aaf/impl/ImplEssenceDescriptor.h"

class ImplFilmDescriptor : public ImplEssenceDescriptor, public IAAFFilmDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplFilmDescriptor(OmSession* session) : ImplEssenceDescriptor(session) {}

  AAFMETHOD(SetFilmManufacturer)(aafCharacter_constptr pFilmManufacturer) override;
  AAFMETHOD(SetFilmModel)(aafCharacter_constptr pFilmModel) override;
  AAFMETHOD(SetFrameRate)(aafUInt32 rate) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
