/*
 * Declares the tape descriptor on top of ImplEssenceDescriptor. It has no fields, so what the
 * setters receive goes straight into properties.
 */
#pragma once
// The descriptor of a tape source.

#include "sdk/aaf/impl/ImplEssenceDescriptor.h"

class ImplTapeDescriptor : public ImplEssenceDescriptor, public IAAFTapeDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplTapeDescriptor(OmSession* session) : ImplEssenceDescriptor(session) {}

  // May be called repeatedly, as it keeps no state.
  AAFMETHOD(Initialize)() override;
  AAFMETHOD(SetTapeManufacturer)(aafCharacter_constptr pName) override;
  AAFMETHOD(SetTapeModel)(aafCharacter_constptr pModelName) override;
  AAFMETHOD(SetTapeLength)(aafUInt32 tapeLength) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
