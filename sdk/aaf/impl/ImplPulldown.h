/*
 * Declares a segment that stands for another segment seen through a frame rate conversion. The
 * conversion settings only describe the relation; the accessors here store and return them without
 * computing any lengths or positions.
 */
#pragma once
// A pulldown: a segment at another frame rate, converted by a pulldown kind.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplPulldown : public ImplSegment, public IAAFPulldown {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplPulldown(OmSession* session) : ImplSegment(session) {}

  void initDefaults() override;

  AAFMETHOD(GetInputSegment)(IAAFSegment** ppInputSegment) override;
  // Replaces the single input; there is no collection here, unlike the inputs of an operation
  // group.
  AAFMETHOD(SetInputSegment)(IAAFSegment* pInputSegment) override;
  AAFMETHOD(GetPulldownKind)(aafPulldownKind_t* pPulldownKind) override;
  AAFMETHOD(SetPulldownKind)(aafPulldownKind_t pulldownKind) override;
  AAFMETHOD(GetPulldownDirection)(aafPulldownDir_t* pPulldownDirection) override;
  AAFMETHOD(SetPulldownDirection)(aafPulldownDir_t pulldownDirection) override;
  // Reads back 0 on a pulldown whose phase was never set, because initDefaults stores it.
  AAFMETHOD(GetPhaseFrame)(aafPhaseFrame_t* pPhaseFrame) override;
  AAFMETHOD(SetPhaseFrame)(aafPhaseFrame_t phaseFrame) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
