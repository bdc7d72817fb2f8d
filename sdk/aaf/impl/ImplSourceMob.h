/*
 * Declares the mob that carries an essence descriptor, held as a child object under one property.
 * Slots come from the ImplMob base; the methods here prepare the segment or reference for them.
 */
#pragma once
// A source mob: a file mob (file descriptor) or a physical source (tape,
// film, import ...), with its essence descriptor.

#include "sdk/aaf/impl/ImplMob.h"

class ImplSourceMob : public ImplMob, public IAAFSourceMob {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSourceMob(OmSession* session) : ImplMob(session) {}

  AAFMETHOD(Initialize)() override;
  AAFMETHOD(GetEssenceDescriptor)(IAAFEssenceDescriptor** ppEssence) override;
  AAFMETHOD(SetEssenceDescriptor)(IAAFEssenceDescriptor* pEssence) override;
  // Fails if the slot id is taken, a check that the two calls for physical source references leave
  // to the base class.
  AAFMETHOD(AddNilReference)(aafSlotID_t slotID, aafLength_t length, IAAFDataDef* pDataDef,
                             aafRational_t editRate) override;
  AAFMETHOD(AppendTimecodeSlot)(aafRational_t editrate, aafInt32 slotID, aafTimecode_t startTC,
                                aafFrameLength_t length32) override;
  AAFMETHOD(NewPhysSourceRef)(aafRational_t editrate, aafSlotID_t aMobSlot,
                              IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                              aafLength_t srcRefLength) override;
  AAFMETHOD(AppendPhysSourceReference)(aafRational_t editrate, aafSlotID_t aMobSlot,
                                       IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                       aafLength_t srcRefLength) override;

  // Returns null when no descriptor has been set, so callers must test it.
  ImplObject* descriptor() const { return child(PID_SourceMob_EssenceDescription); }

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  // Set by Initialize, which refuses a second call. The other methods do not look at it.
  bool _initialized = false;
};
