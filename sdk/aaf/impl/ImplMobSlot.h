/*
 * Declares a slot object that answers both as IAAFObject, through its base, and as IAAFMobSlot. It
 * adds no fields: its state is the inherited property list.
 */
#pragma once
// A slot of a mob: id, name, segment and physical track number.

#include "sdk/aaf/impl/ImplObject.h"

class ImplMobSlot : public ImplObject, public IAAFMobSlot {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplMobSlot(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(SetName)(aafCharacter_constptr pName) override;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(GetSegment)(IAAFSegment** ppResult) override;
  AAFMETHOD(SetSegment)(IAAFSegment* pSegment) override;
  AAFMETHOD(GetPhysicalNum)(aafUInt32* pResult) override;
  AAFMETHOD(SetPhysicalNum)(aafUInt32 number) override;
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppResult) override;
  AAFMETHOD(GetSlotID)(aafSlotID_t* pResult) override;
  AAFMETHOD(SetSlotID)(aafSlotID_t value) override;

  // Gives the id by value, with 0 where GetSlotID would return an error code.
  aafSlotID_t slotId() const;

 protected:
  void* queryInterface(REFIID riid) override;
};
