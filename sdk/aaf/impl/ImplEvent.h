/*
 * Declares an event as a segment that also answers IAAFEvent.
 */
#pragma once
// An event at a position of an event slot, with a comment.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplEvent : public ImplSegment, public IAAFEvent {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplEvent(OmSession* session) : ImplSegment(session) {}

  void initDefaults() override;

  AAFMETHOD(GetPosition)(aafPosition_t* pPosition) override;
  AAFMETHOD(SetPosition)(aafPosition_t position) override;
  AAFMETHOD(SetComment)(aafCharacter_constptr pComment) override;
  AAFMETHOD(GetComment)(aafCharacter* pComment, aafUInt32 bufSize) override;
  // Ask this first: it gives the buffer size to allocate for GetComment.
  AAFMETHOD(GetCommentBufLen)(aafUInt32* pBufSize) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
