/*
 * Adds to a mob the essence descriptor and the ways to build slots that point at a physical source
 * or carry timecode. The three source reference calls share the inherited physicalSourceReference
 * and differ in the reference and the last flag they pass. Timecode slots are made by building a
 * timecode segment first and then appending it as a timeline slot.
 */
#include "sdk/aaf/impl/ImplSourceMob.h"

#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEssenceDescriptor.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplSegment.h"
#include "sdk/aaf/impl/ImplTimecode.h"

void* ImplSourceMob::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSourceMob) return static_cast<IAAFSourceMob*>(this);
  return ImplMob::queryInterface(riid);
}

HRESULT ImplSourceMob::Initialize() {
  // Works once per object; the flag lives in memory and is not stored as a property.
  if (_initialized) return AAFRESULT_ALREADY_INITIALIZED;
  _initialized = true;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplSourceMob::GetEssenceDescriptor(IAAFEssenceDescriptor** ppEssence) {
  if (!ppEssence) return AAFRESULT_NULL_PARAM;
  ImplObject* d = descriptor();
  // The out pointer is cleared here, so a caller sees null as well as the error when no descriptor
  // is set.
  if (!d) {
    *ppEssence = nullptr;
    return AAFRESULT_PROP_NOT_PRESENT;
  }
  return omQueryInterface(d, IID_IAAFEssenceDescriptor, reinterpret_cast<void**>(ppEssence));
}

HRESULT ImplSourceMob::SetEssenceDescriptor(IAAFEssenceDescriptor* pEssence) {
  // A null pointer and an object that is not one of our descriptors both end as
  // AAFRESULT_NULL_PARAM.
  auto* d = implCast<ImplEssenceDescriptor>(pEssence);
  if (!d) return AAFRESULT_NULL_PARAM;
  return setChild(PID_SourceMob_EssenceDescription, d);
}

HRESULT ImplSourceMob::AddNilReference(aafSlotID_t slotID, aafLength_t length,
                                       IAAFDataDef* pDataDef, aafRational_t editRate) {
  aafSourceRef_t ref{};
  // The slot id must be unused. The reference passed on is all zero, which is what makes it a nil
  // reference.
  if (findSlot(slotID)) return AAFRESULT_DUPLICATE_DEFINITION;
  return physicalSourceReference(editRate, slotID, pDataDef, ref, length, false);
}

HRESULT ImplSourceMob::AppendTimecodeSlot(aafRational_t editrate, aafInt32 slotID,
                                          aafTimecode_t startTC, aafFrameLength_t length32) {
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_Timecode);
  // The cast relies on the factory returning an ImplTimecode for this class id.
  auto* tc = static_cast<ImplTimecode*>(obj.get());
  AAFRESULT r = tc->Initialize(length32, &startTC);
  // The segment must be initialised before it goes into a slot; if that fails, no slot is
  // appended.
  if (!r) r = AppendNewTimelineSlot(editrate, tc, aafSlotID_t(slotID), nullptr, 0, nullptr);
  return r;
}

HRESULT ImplSourceMob::NewPhysSourceRef(aafRational_t editrate, aafSlotID_t aMobSlot,
                                        IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                        aafLength_t srcRefLength) {
  return physicalSourceReference(editrate, aMobSlot, pEssenceKind, ref, srcRefLength, false);
}

HRESULT ImplSourceMob::AppendPhysSourceReference(aafRational_t editrate, aafSlotID_t aMobSlot,
                                                 IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                                 aafLength_t srcRefLength) {
  return physicalSourceReference(editrate, aMobSlot, pEssenceKind, ref, srcRefLength, true);
}
