#pragma once
// A AIFC descriptor: the file header as the summary of the sound.

#include "sdk/aaf/impl/ImplFileDescriptor.h"

class ImplAIFCDescriptor : public ImplFileDescriptor, public IAAFAIFCDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplAIFCDescriptor(OmSession* session) : ImplFileDescriptor(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(GetSummary)(aafUInt32 size, aafDataValue_t pSummary) override;
  AAFMETHOD(GetSummaryBufferSize)(aafUInt32* pSize) override;
  AAFMETHOD(SetSummary)(aafUInt32 size, aafDataValue_t pSummary) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
