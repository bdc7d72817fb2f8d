/*
 * Builds and reads the slots through which a master mob reaches its media. Slot creation ends in
 * the inherited AppendNewTimelineSlot, with a source clip that names the source mob by id and slot
 * number. The representation methods start from a slot's segment and look inside it if it is an
 * essence group. Essence creation is handed on to ImplEssenceAccess.
 */
#include "sdk/aaf/impl/ImplMasterMob.h"

#include "sdk/aaf/essence/ImplEssenceAccess.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplComponent.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplMobSlot.h"
#include "sdk/aaf/impl/ImplSegment.h"
#include "sdk/aaf/impl/ImplSourceMob.h"
#include "sdk/aaf/impl/ImplTimelineMobSlot.h"

void* ImplMasterMob::queryInterface(REFIID riid) {
  if (riid == IID_IAAFMasterMob) return static_cast<IAAFMasterMob*>(this);
  return ImplMob::queryInterface(riid);
}

// The flag belongs to this instance and is not written as a property, so it stops a second call on
// the same object only.
HRESULT ImplMasterMob::Initialize() {
  if (_initialized) return AAFRESULT_ALREADY_INITIALIZED;
  _initialized = true;
  return AAFRESULT_SUCCESS;
}

// The new slot takes its edit rate and length from the source slot, so both slots count in the
// same units. Its clip starts at 0 and covers the source segment's full length: a source of 250
// units gives a clip of 250.
HRESULT ImplMasterMob::AddMasterSlot(IAAFDataDef* pDataDef, aafSlotID_t sourceSlotID,
                                     IAAFSourceMob* pSourceMob, aafSlotID_t masterSlotID,
                                     aafCharacter_constptr pSlotName) {
  auto* dataDef = implCast<ImplDataDef>(pDataDef);
  auto* source = implCast<ImplSourceMob>(pSourceMob);
  if (!dataDef || !source) return AAFRESULT_NULL_PARAM;
  // Checked here because AppendNewTimelineSlot does not look for an id already in use.
  if (findSlot(masterSlotID)) return AAFRESULT_DUPLICATE_DEFINITION;
  // A slot of another kind fails the cast and is reported like a missing one, since the edit rate
  // is read from a timeline slot.
  auto* sourceSlot = implCast<ImplTimelineMobSlot>(source->findSlot(sourceSlotID));
  if (!sourceSlot) return AAFRESULT_SLOT_NOT_FOUND;
  aafRational_t editRate{};
  AAFRESULT r = sourceSlot->GetEditRate(&editRate);
  if (r) return r;
  auto* segment = implCast<ImplComponent>(sourceSlot->child(PID_MobSlot_Segment));
  // A source slot without a usable segment gives a clip of length 0, not an error.
  aafLength_t length = segment ? segment->length() : 0;
  aafSourceRef_t ref{};
  ref.sourceID = source->mobId();
  ref.sourceSlotID = sourceSlotID;
  ref.startTime = 0;
  OmRef<ImplObject> clip = newSourceClip(dataDef, length, ref, &r);
  if (r) return r;
  return AppendNewTimelineSlot(editRate, static_cast<ImplSegment*>(clip.get()), masterSlotID,
                               pSlotName, 0, nullptr);
}

HRESULT ImplMasterMob::GetNumRepresentations(aafSlotID_t slotID, aafNumSlots_t* pNumReps) {
  if (!pNumReps) return AAFRESULT_NULL_PARAM;
  ImplMobSlot* slot = findSlot(slotID);
  if (!slot) return AAFRESULT_SLOT_NOT_FOUND;
  ImplObject* s = slot->child(PID_MobSlot_Segment);
  // An essence group with 4 choices counts as 4; another kind of segment is its own single
  // representation.
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  *pNumReps = s->classDef()->isA(kAAFClassID_EssenceGroup)
                  ? aafNumSlots_t(s->childCount(PID_EssenceGroup_Choices))
                  : 1;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMasterMob::GetRepresentation(aafSlotID_t slotID, aafUInt32 index,
                                         IAAFSegment** ppSourceClip) {
  if (!ppSourceClip) return AAFRESULT_NULL_PARAM;
  ImplMobSlot* slot = findSlot(slotID);
  if (!slot) return AAFRESULT_SLOT_NOT_FOUND;
  ImplObject* s = slot->child(PID_MobSlot_Segment);
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  // For a group of 3 choices, indexes 0 to 2 are valid; without a group the segment itself
  // answers, and just for index 0.
  if (s->classDef()->isA(kAAFClassID_EssenceGroup)) {
    s = s->childAt(PID_EssenceGroup_Choices, index);
    if (!s) return AAFRESULT_BADINDEX;
  } else if (index != 0) {
    return AAFRESULT_BADINDEX;
  }
  return omQueryInterface(s, IID_IAAFSegment, reinterpret_cast<void**>(ppSourceClip));
}

HRESULT ImplMasterMob::GetCriteriaSegment(aafSlotID_t slotID, aafMediaCriteria_t*,
                                          IAAFSegment** ppSegment) {
  return GetRepresentation(slotID, 0, ppSegment);
}

// Passing false selects replacement: the new clip takes the place of the segment the slot holds.
HRESULT ImplMasterMob::NewPhysSourceRef(aafRational_t editrate, aafSlotID_t aMobSlot,
                                        IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                        aafLength_t srcRefLength) {
  return physicalSourceReference(editrate, aMobSlot, pEssenceKind, ref, srcRefLength, false);
}

// Passing true keeps the slot's present segment and puts the new clip after it.
HRESULT ImplMasterMob::AppendPhysSourceReference(aafRational_t editrate, aafSlotID_t aMobSlot,
                                                 IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                                 aafLength_t srcRefLength) {
  return physicalSourceReference(editrate, aMobSlot, pEssenceKind, ref, srcRefLength, true);
}

HRESULT ImplMasterMob::CreateEssence(aafSlotID_t masterSlotID, IAAFDataDef* pMediaKind,
                                     aafUID_constref codecID, aafRational_t editRate,
                                     aafRational_t samplerate, aafCompressEnable_t enable,
                                     IAAFLocator* destination, aafUID_constref fileFormat,
                                     IAAFEssenceAccess** access) {
  return ImplEssenceAccess::create(this, masterSlotID, pMediaKind, codecID, editRate, samplerate,
                                   enable, destination, fileFormat, access);
}
