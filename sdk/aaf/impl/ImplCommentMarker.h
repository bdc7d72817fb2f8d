#pragma once
// A comment marker: an event with an optional annotation reference.

#include "sdk/aaf/impl/ImplEvent.h"

class ImplCommentMarker : public ImplEvent, public IAAFCommentMarker {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplCommentMarker(OmSession* session) : ImplEvent(session) {}

  AAFMETHOD(GetAnnotation)(IAAFSourceReference** ppResult) override;
  AAFMETHOD(SetAnnotation)(IAAFSourceReference* pAnnotation) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
