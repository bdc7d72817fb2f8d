/*
 * Declares the base of the mob classes, with its data kept as properties of ImplObject and not as
 * fields here. Public methods work with interface pointers and result codes, while mobId and
 * findSlot give other implementation classes direct access. The protected helpers carry the shared
 * work of building clips, slots and tagged values for this class and those derived from it.
 */
#pragma once
// A mob: identity, name, slots, times, comments, attributes and KLV data.

#include "sdk/aaf/impl/ImplObject.h"

class ImplDataDef;
class ImplMobSlot;
class ImplSegment;

class ImplMob : public ImplObject, public IAAFMob2 {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplMob(OmSession* session) : ImplObject(session) {}

  // Provides the id that mobId and SetMobID later read.
  void initDefaults() override;

  AAFMETHOD(GetMobID)(aafMobID_t* pMobID) override;
  // Refused with a duplicate error when the session's header already knows a mob of that id.
  AAFMETHOD(SetMobID)(aafMobID_constref mobID) override;
  AAFMETHOD(SetName)(aafCharacter_constptr pName) override;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(CountSlots)(aafNumSlots_t* pNumSlots) override;
  AAFMETHOD(AppendSlot)(IAAFMobSlot* pSlot) override;
  AAFMETHOD(PrependSlot)(IAAFMobSlot* pSlot) override;
  // The index may equal the slot count, which is how AppendSlot uses it.
  AAFMETHOD(InsertSlotAt)(aafUInt32 index, IAAFMobSlot* pSlot) override;
  AAFMETHOD(RemoveSlotAt)(aafUInt32 index) override;
  // Takes a position in the collection, whereas LookupSlot takes the slot's id; the two differ
  // once slots are inserted or removed.
  AAFMETHOD(GetSlotAt)(aafUInt32 index, IAAFMobSlot** ppSlot) override;
  AAFMETHOD(GetSlots)(IEnumAAFMobSlots** ppEnum) override;
  AAFMETHOD(LookupSlot)(aafSlotID_t slotId, IAAFMobSlot** ppSlot) override;
  // Affects source references held below this mob's slots, not those of other mobs.
  AAFMETHOD(ChangeRef)(aafMobID_constref oldMobID, aafMobID_constref newMobID) override;
  AAFMETHOD(GetModTime)(aafTimeStamp_t* pLastModified) override;
  AAFMETHOD(SetModTime)(const aafTimeStamp_t& modTime) override;
  AAFMETHOD(GetCreateTime)(aafTimeStamp_t* pCreationTime) override;
  AAFMETHOD(SetCreateTime)(const aafTimeStamp_t& createTime) override;
  // Replaces the text of an existing category, unlike AppendAttribute, which adds another entry.
  AAFMETHOD(AppendComment)(aafCharacter* pCategory, aafCharacter_constptr pComment) override;
  AAFMETHOD(CountComments)(aafUInt32* pNumComments) override;
  AAFMETHOD(GetComments)(IEnumAAFTaggedValues** ppEnum) override;
  // Does not check whether slotID is taken, so callers that need unique ids must test with
  // findSlot or LookupSlot first.
  AAFMETHOD(AppendNewTimelineSlot)(aafRational_t editRate, IAAFSegment* pSegment,
                                   aafSlotID_t slotID, aafCharacter_constptr pSlotName,
                                   aafPosition_t origin, IAAFTimelineMobSlot** ppNewSlot) override;
  AAFMETHOD(AppendKLVData)(IAAFKLVData* pData) override;
  AAFMETHOD(CountKLVData)(aafUInt32* pNumData) override;
  AAFMETHOD(GetKLVData)(IEnumAAFKLVData** ppEnum) override;
  AAFMETHOD(AppendAttribute)(aafCharacter_constptr pName, aafCharacter_constptr pValue) override;
  AAFMETHOD(CountAttributes)(aafUInt32* pNumAttributes) override;
  AAFMETHOD(GetAttributes)(IEnumAAFTaggedValues** ppEnum) override;
  AAFMETHOD(SetUsageCode)(aafUID_constref usageCode) override;
  AAFMETHOD(GetUsageCode)(aafUID_t* pUsageCode) override;
  AAFMETHOD(AppendNewEventSlot)(aafRational_t editRate, IAAFSegment* pSegment, aafSlotID_t slotID,
                                aafCharacter_constptr pSlotName, aafPosition_t origin,
                                IAAFEventMobSlot** ppNewSlot) override;

  // Returns a zeroed id when none is stored, where GetMobID passes the error on.
  aafMobID_t mobId() const;
  // Returns null if no slot matches; the pointer is not counted, so keep a reference if the slot
  // may be removed.
  ImplMobSlot* findSlot(aafSlotID_t id) const;

 protected:
  void* queryInterface(REFIID riid) override;
  // The slot's segment becomes a source clip of ref (replace), or the clip
  // is added at the end of the slot's segment (append); a missing slot is
  // made as a timeline slot of the edit rate.
  AAFRESULT physicalSourceReference(aafRational_t editRate, aafSlotID_t slotId,
                                    IAAFDataDef* dataDef, const aafSourceRef_t& ref,
                                    aafLength_t length, bool append);
  // A new source clip (data definition, length, reference).
  OmRef<ImplObject> newSourceClip(ImplDataDef* dataDef, aafLength_t length,
                                  const aafSourceRef_t& ref, AAFRESULT* result);
  // The value is stored with the string type, and both name and value must be non-null.
  AAFRESULT appendTaggedValue(uint16_t pid, aafCharacter_constptr name,
                              aafCharacter_constptr value, bool replace);
  // Shared by comments and attributes, with pid choosing the collection.
  HRESULT enumerateTaggedValues(uint16_t pid, IEnumAAFTaggedValues** ppEnum);
};
