#pragma once
// A WAVE descriptor: the file header as the summary of the sound.

#include "sdk/aaf/impl/ImplFileDescriptor.h"

class ImplWAVEDescriptor : public ImplFileDescriptor, public IAAFWAVEDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplWAVEDescriptor(OmSession* session) : ImplFileDescriptor(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(GetSummary)(aafUInt32 size, aafDataValue_t pSummary) override;
  AAFMETHOD(GetSummaryBufferSize)(aafUInt32* pSize) override;
  AAFMETHOD(SetSummary)(aafUInt32 size, aafDataValue_t pSummary) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
