/*
 * Declares a segment that joins an operation definition, ordered input segments, parameters and an
 * optional rendering. Initialize comes first, because it sets the data definition, the length and
 * the operation that later queries depend on. Parameters need their own definition before they are
 * added, as it is the key they are looked up by.
 */
#pragma once
// An operation group: an operation (effect) applied to input segments, with
// its parameters. The parameters are a set keyed by their definition.

#include "sdk/aaf/impl/ImplSegment.h"

class ImplOperationGroup : public ImplSegment, public IAAFOperationGroup {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplOperationGroup(OmSession* session) : ImplSegment(session) {}

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length,
                        IAAFOperationDef* operationDef) override;
  AAFMETHOD(GetOperationDefinition)(IAAFOperationDef** ppOperationDef) override;
  AAFMETHOD(SetOperationDefinition)(IAAFOperationDef* pOperationDef) override;
  AAFMETHOD(GetRender)(IAAFSourceReference** ppSourceRef) override;
  AAFMETHOD(SetRender)(IAAFSourceReference* pSourceRef) override;
  AAFMETHOD(IsATimeWarp)(aafBoolean_t* bIsTimeWarp) override;
  AAFMETHOD(GetBypassOverride)(aafUInt32* pBypassOverride) override;
  AAFMETHOD(SetBypassOverride)(aafUInt32 bypassOverride) override;
  AAFMETHOD(CountSourceSegments)(aafUInt32* pNumSources) override;
  AAFMETHOD(CountParameters)(aafUInt32* pNumParameters) override;
  // Fails if the parameter has no definition yet, or if the group already holds one with the same
  // definition id.
  AAFMETHOD(AddParameter)(IAAFParameter* pParameter) override;
  AAFMETHOD(AppendInputSegment)(IAAFSegment* pSegment) override;
  AAFMETHOD(PrependInputSegment)(IAAFSegment* pSegment) override;
  // Appending and prepending both end up here, so a rule for accepting an input belongs in this
  // method.
  AAFMETHOD(InsertInputSegmentAt)(aafUInt32 index, IAAFSegment* pSegment) override;
  AAFMETHOD(GetInputSegmentAt)(aafUInt32 index, IAAFSegment** ppInputSegment) override;
  AAFMETHOD(RemoveInputSegmentAt)(aafUInt32 index) override;
  AAFMETHOD(GetParameters)(IEnumAAFParameters** ppEnum) override;
  // Here argID is compared with the definition id stored in each parameter, not with a position in
  // the collection.
  AAFMETHOD(LookupParameter)(aafArgIDType_constref argID, IAAFParameter** ppParameter) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
