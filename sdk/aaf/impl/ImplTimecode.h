#pragma once
// A timecode segment: start frame, frames per second and drop flag.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplTimecode : public ImplSegment, public IAAFTimecode {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplTimecode(OmSession* session) : ImplSegment(session) {}

  AAFMETHOD(Initialize)(aafLength_t length, aafTimecode_t* pTimecode) override;
  AAFMETHOD(GetTimecode)(aafTimecode_t* pTimecode) override;
  AAFMETHOD(SetTimecode)(aafTimecode_t* pTimecode) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
