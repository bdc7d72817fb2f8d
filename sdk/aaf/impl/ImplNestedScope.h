/*
 * Declares a segment that itself holds segments and is reached through the IAAFSegment side of its
 * base as well as IAAFNestedScope. The index-based methods count from 0.
 */
#pragma once
// A nested scope: a list of segments whose last one is the scope's value.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplNestedScope : public ImplSegment, public IAAFNestedScope {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplNestedScope(OmSession* session) : ImplSegment(session) {}

  // Makes the list property present from the start, with no elements.
  void initDefaults() override;

  AAFMETHOD(AppendSegment)(IAAFSegment* pSegment) override;
  AAFMETHOD(PrependSegment)(IAAFSegment* pSegment) override;
  AAFMETHOD(InsertSegmentAt)(aafUInt32 index, IAAFSegment* pSegment) override;
  AAFMETHOD(RemoveSegmentAt)(aafUInt32 index) override;
  AAFMETHOD(CountSegments)(aafUInt32* pResult) override;
  AAFMETHOD(GetSegmentAt)(aafUInt32 index, IAAFSegment** ppSegment) override;
  AAFMETHOD(GetSegments)(IEnumAAFSegments** ppEnum) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
