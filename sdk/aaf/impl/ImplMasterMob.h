/*
 * Declares the mob type that adds representation lookup and physical source references to the slot
 * handling inherited from ImplMob. Its source references carry a mob id and a slot number, so no
 * pointer to the source mob is held.
 */
#pragma once
// A master mob: slots that reference the file source mobs of a clip's media.

#include "sdk/aaf/impl/ImplMob.h"

class ImplMasterMob : public ImplMob, public IAAFMasterMob {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplMasterMob(OmSession* session) : ImplMob(session) {}

  AAFMETHOD(Initialize)() override;
  // The source slot must already exist as a timeline slot, and the master slot id must be free.
  AAFMETHOD(AddMasterSlot)(IAAFDataDef* pDataDef, aafSlotID_t sourceSlotID,
                           IAAFSourceMob* pSourceMob, aafSlotID_t masterSlotID,
                           aafCharacter_constptr pSlotName) override;
  // An unknown slot id and a slot without a segment give different errors, so callers can tell
  // them apart.
  AAFMETHOD(GetNumRepresentations)(aafSlotID_t slotID, aafNumSlots_t* pNumReps) override;
  AAFMETHOD(GetRepresentation)(aafSlotID_t slotID, aafUInt32 index,
                               IAAFSegment** ppSourceClip) override;
  AAFMETHOD(GetCriteriaSegment)(aafSlotID_t slotID, aafMediaCriteria_t* pCriteria,
                                IAAFSegment** ppSegment) override;
  AAFMETHOD(NewPhysSourceRef)(aafRational_t editrate, aafSlotID_t aMobSlot,
                              IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                              aafLength_t srcRefLength) override;
  AAFMETHOD(AppendPhysSourceReference)(aafRational_t editrate, aafSlotID_t aMobSlot,
                                       IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                       aafLength_t srcRefLength) override;
  AAFMETHOD(CreateEssence)(aafSlotID_t masterSlotID, IAAFDataDef* pMediaKind,
                           aafUID_constref codecID, aafRational_t editRate,
                           aafRational_t samplerate, aafCompressEnable_t enable,
                           IAAFLocator* destination, aafUID_constref fileFormat,
                           IAAFEssenceAccess** access) override;

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  // Set by the first Initialize; the other methods of this class do not test it.
  bool _initialized = false;
};
