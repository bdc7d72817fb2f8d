/*
 * Declares the PCM layer over ImplSoundDescriptor. Defaults for alignment and byte rate come from
 * initDefaults, not from Initialize, which does no work of its own.
 */
#pragma once
// A PCM sound descriptor: block alignment and average bytes per second.

#include "sdk/aaf/impl/ImplSoundDescriptor.h"

class ImplPCMDescriptor : public ImplSoundDescriptor, public IAAFPCMDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplPCMDescriptor(OmSession* session) : ImplSoundDescriptor(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  // Takes 32 bits, but accepts only values up to 65535, the range of the stored property.
  AAFMETHOD(SetBlockAlign)(aafUInt32 blockAlign) override;
  AAFMETHOD(GetBlockAlign)(aafUInt32* pBlockAlign) override;
  // Unlike alignment and byte rate, this gets no default from the PCM part of initDefaults.
  AAFMETHOD(SetSequenceOffset)(aafUInt8 offset) override;
  AAFMETHOD(GetSequenceOffset)(aafUInt8* pOffset) override;
  AAFMETHOD(SetAverageBPS)(aafUInt32 bps) override;
  AAFMETHOD(GetAverageBPS)(aafUInt32* pBps) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
