/*
 * Implements the mob on top of the property store of ImplObject: slots, comments, attributes and
 * KLV data are child collections, and identity and times are plain values. The various ways to add
 * a slot end in an insertion into the same slot collection, and lookup by id scans it. Changing
 * the mob's id is coordinated with the header, while ChangeRef rewrites ids held by source
 * references below the slots. Physical source references build on slot lookup, clip creation and
 * slot creation, in that dependency.
 */
#include "sdk/aaf/impl/ImplMob.h"

#include <functional>

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplKLVData.h"
#include "sdk/aaf/impl/ImplMobSlot.h"
#include "sdk/aaf/impl/ImplSegment.h"
#include "sdk/aaf/impl/ImplSequence.h"
#include "sdk/aaf/impl/ImplSourceClip.h"
#include "sdk/aaf/impl/ImplTaggedValue.h"
#include "sdk/aaf/impl/ImplTimelineMobSlot.h"
#include "sdk/aaf/impl/ImplEventMobSlot.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/om/OmText.h"

void* ImplMob::queryInterface(REFIID riid) {
  if (riid == IID_IAAFMob) return static_cast<IAAFMob*>(this);
  // The class inherits IAAFMob2 directly; the IAAFMob answer above works because that interface is
  // a base of it.
  if (riid == IID_IAAFMob2) return static_cast<IAAFMob2*>(this);
  return ImplObject::queryInterface(riid);
}

// Gives a new mob a fresh id and an empty slot collection, so the property exists before a slot is
// added. The clock is read once, which makes the creation and modification times start out equal.
void ImplMob::initDefaults() {
  setPod(PID_Mob_MobID, OmLibrary::instance().newMobId());
  setEmptyCollection(PID_Mob_Slots);
  aafTimeStamp_t now = OmLibrary::instance().now();
  setPod(PID_Mob_LastModified, now);
  setPod(PID_Mob_CreationTime, now);
}

// The result of the read is dropped on purpose of the signature: a mob without a stored id returns
// the zeroed value set up here.
aafMobID_t ImplMob::mobId() const {
  aafMobID_t id{};
  getPod(PID_Mob_MobID, &id);
  return id;
}

// Scans in collection order, so if two slots carry the same id the earlier one is returned. The
// pointer is borrowed from the collection and has no reference added for the caller.
ImplMobSlot* ImplMob::findSlot(aafSlotID_t id) const {
  for (const OmRef<ImplObject>& o : children(PID_Mob_Slots)) {
    auto* s = static_cast<ImplMobSlot*>(o.get());
    if (s->slotId() == id) return s;
  }
  return nullptr;
}

HRESULT ImplMob::GetMobID(aafMobID_t* pMobID) { return getPod(PID_Mob_MobID, pMobID); }

// The header is asked first for a mob that already has the new id, then told of the change while
// the old id is still stored. The property is written last, so a refusal by the header leaves the
// mob's id as it was. Without a header in the session the id is simply stored.
HRESULT ImplMob::SetMobID(aafMobID_constref mobID) {
  aafMobID_t old = mobId();
  if (ImplHeader* h = session()->header) {
    if (h->findMob(mobID)) return AAFRESULT_DUPLICATE_MOBID;
    AAFRESULT r = h->mobIdChanging(this, old, mobID);
    if (r) return r;
  }
  return setPod(PID_Mob_MobID, mobID);
}

HRESULT ImplMob::SetName(aafCharacter_constptr pName) { return setString(PID_Mob_Name, pName); }

HRESULT ImplMob::GetName(aafCharacter* pName, aafUInt32 bufSize) {
  return copyString(PID_Mob_Name, pName, bufSize);
}

HRESULT ImplMob::GetNameBufLen(aafUInt32* pBufSize) {
  if (!pBufSize) return AAFRESULT_NULL_PARAM;
  // An unset name is reported as length 0 with success, so callers need not treat it as an error.
  if (!has(PID_Mob_Name)) {
    *pBufSize = 0;
    return AAFRESULT_SUCCESS;
  }
  return stringBufLen(PID_Mob_Name, pBufSize);
}

HRESULT ImplMob::CountSlots(aafNumSlots_t* pNumSlots) {
  if (!pNumSlots) return AAFRESULT_NULL_PARAM;
  *pNumSlots = aafNumSlots_t(childCount(PID_Mob_Slots));
  return AAFRESULT_SUCCESS;
}

// Append and prepend also come through here, with the current count or 0 as index. With 3 slots,
// append passes index 3, one past the last slot. Slot ids are not compared.
HRESULT ImplMob::InsertSlotAt(aafUInt32 index, IAAFMobSlot* pSlot) {
  auto* s = implCast<ImplMobSlot>(pSlot);
  if (!s) return AAFRESULT_NULL_PARAM;
  return insertChild(PID_Mob_Slots, index, s);
}

HRESULT ImplMob::AppendSlot(IAAFMobSlot* pSlot) {
  return InsertSlotAt(aafUInt32(childCount(PID_Mob_Slots)), pSlot);
}

HRESULT ImplMob::PrependSlot(IAAFMobSlot* pSlot) { return InsertSlotAt(0, pSlot); }

HRESULT ImplMob::RemoveSlotAt(aafUInt32 index) { return removeChild(PID_Mob_Slots, index); }

HRESULT ImplMob::GetSlotAt(aafUInt32 index, IAAFMobSlot** ppSlot) {
  if (!ppSlot) return AAFRESULT_NULL_PARAM;
  ImplObject* s = childAt(PID_Mob_Slots, index);
  if (!s) return AAFRESULT_BADINDEX;
  return omQueryInterface(s, IID_IAAFMobSlot, reinterpret_cast<void**>(ppSlot));
}

HRESULT ImplMob::GetSlots(IEnumAAFMobSlots** ppEnum) {
  std::vector<IAAFMobSlot*> items;
  for (ImplObject* o : childList(PID_Mob_Slots)) items.push_back(static_cast<ImplMobSlot*>(o));
  return omMakeEnumerator<IEnumAAFMobSlots, IAAFMobSlot>(IID_IEnumAAFMobSlots, items, ppEnum);
}

HRESULT ImplMob::LookupSlot(aafSlotID_t slotId, IAAFMobSlot** ppSlot) {
  if (!ppSlot) return AAFRESULT_NULL_PARAM;
  ImplMobSlot* s = findSlot(slotId);
  if (!s) {
    *ppSlot = nullptr;
    return AAFRESULT_SLOT_NOT_FOUND;
  }
  return omQueryInterface(s, IID_IAAFMobSlot, reinterpret_cast<void**>(ppSlot));
}

// Walks the whole object tree under each slot, so a source clip inside a sequence or a deeper
// nesting is reached too. References to other mobs stay untouched, and finding no match still
// returns success. The mob's own id is not changed; SetMobID does that.
HRESULT ImplMob::ChangeRef(aafMobID_constref oldMobID, aafMobID_constref newMobID) {
  std::function<void(ImplObject*)> walk = [&](ImplObject* o) {
    if (o->classDef()->isA(kAAFClassID_SourceReference)) {
      aafMobID_t id;
      // A zero result means the read succeeded, so id is compared only after it has been filled.
      if (!o->getPod(PID_SourceReference_SourceID, &id) && id == oldMobID)
        o->setPod(PID_SourceReference_SourceID, newMobID);
    }
    // Descends through each property's object list, whatever the property is, so new kinds of
    // containers need no case here.
    for (const OmProperty& p : o->properties())
      for (const auto& c : p.value.objects) walk(c.get());
  };
  for (ImplObject* s : childList(PID_Mob_Slots)) walk(s);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMob::GetModTime(aafTimeStamp_t* p) { return getPod(PID_Mob_LastModified, p); }
HRESULT ImplMob::SetModTime(const aafTimeStamp_t& t) { return setPod(PID_Mob_LastModified, t); }
HRESULT ImplMob::GetCreateTime(aafTimeStamp_t* p) { return getPod(PID_Mob_CreationTime, p); }
HRESULT ImplMob::SetCreateTime(const aafTimeStamp_t& t) { return setPod(PID_Mob_CreationTime, t); }

// Stores name and value as a tagged value in the collection pid. With replace, the first entry of
// the same name gets the new value; without a match, or without replace, a new entry is added at
// the end.
AAFRESULT ImplMob::appendTaggedValue(uint16_t pid, aafCharacter_constptr name,
                                     aafCharacter_constptr value, bool replace) {
  if (!name || !value) return AAFRESULT_NULL_PARAM;
  ImplTypeDef* stringType = session()->typeDef(kAAFTypeID_String);
  std::wstring v = omWide(value);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(v.c_str());
  // The size is in bytes and includes the terminator: "ab" counts as 3 characters. The data
  // pointer stays valid because v lives until the function returns.
  aafUInt32 size = aafUInt32((v.size() + 1) * sizeof(aafCharacter));
  if (replace) {
    for (ImplObject* o : childList(pid)) {
      auto* t = static_cast<ImplTaggedValue*>(o);
      std::wstring n;
      if (!t->getString(PID_TaggedValue_Name, &n) && n == omWide(name))
        return t->setValue(stringType, data, size);
    }
  }
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_TaggedValue);
  auto* t = static_cast<ImplTaggedValue*>(obj.get());
  AAFRESULT r = t->Initialize(name, stringType->asTypeDef(), size, const_cast<aafDataBuffer_t>(data));
  // Joins the collection only after Initialize succeeded, so a failed value is never listed.
  if (!r) r = appendChild(pid, t);
  return r;
}

HRESULT ImplMob::enumerateTaggedValues(uint16_t pid, IEnumAAFTaggedValues** ppEnum) {
  std::vector<IAAFTaggedValue*> items;
  for (ImplObject* o : childList(pid)) items.push_back(static_cast<ImplTaggedValue*>(o));
  return omMakeEnumerator<IEnumAAFTaggedValues, IAAFTaggedValue>(IID_IEnumAAFTaggedValues, items,
                                                                 ppEnum);
}

// Categories are unique here: setting the same category twice leaves one comment with the later
// text.
HRESULT ImplMob::AppendComment(aafCharacter* pCategory, aafCharacter_constptr pComment) {
  return appendTaggedValue(PID_Mob_UserComments, pCategory, pComment, true);
}

HRESULT ImplMob::CountComments(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_Mob_UserComments));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMob::GetComments(IEnumAAFTaggedValues** ppEnum) {
  return enumerateTaggedValues(PID_Mob_UserComments, ppEnum);
}

// Attributes are added without a search, so the same name given twice makes two entries.
HRESULT ImplMob::AppendAttribute(aafCharacter_constptr pName, aafCharacter_constptr pValue) {
  return appendTaggedValue(PID_Mob_Attributes, pName, pValue, false);
}

HRESULT ImplMob::CountAttributes(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_Mob_Attributes));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMob::GetAttributes(IEnumAAFTaggedValues** ppEnum) {
  return enumerateTaggedValues(PID_Mob_Attributes, ppEnum);
}

HRESULT ImplMob::SetUsageCode(aafUID_constref usageCode) { return setPod(PID_Mob_UsageCode, usageCode); }
HRESULT ImplMob::GetUsageCode(aafUID_t* p) { return getPod(PID_Mob_UsageCode, p); }

// Fills in the slot completely before adding it to the mob, so a failed setter leaves the slot
// collection unchanged and the local reference drops the unfinished slot. The name is optional,
// and the caller may pass null for ppNewSlot if it does not need the slot back.
HRESULT ImplMob::AppendNewTimelineSlot(aafRational_t editRate, IAAFSegment* pSegment,
                                       aafSlotID_t slotID, aafCharacter_constptr pSlotName,
                                       aafPosition_t origin, IAAFTimelineMobSlot** ppNewSlot) {
  auto* seg = implCast<ImplSegment>(pSegment);
  if (!seg) return AAFRESULT_NULL_PARAM;
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_TimelineMobSlot);
  auto* slot = static_cast<ImplTimelineMobSlot*>(obj.get());
  AAFRESULT r = slot->SetEditRate(editRate);
  if (!r) r = slot->SetSegment(seg);
  if (!r) r = slot->SetSlotID(slotID);
  if (!r && pSlotName) r = slot->SetName(pSlotName);
  if (!r) r = slot->SetOrigin(origin);
  if (!r) r = appendChild(PID_Mob_Slots, slot);
  // The slot is already part of the mob here, so an error from this query does not undo the
  // append.
  if (!r && ppNewSlot)
    r = omQueryInterface(slot, IID_IAAFTimelineMobSlot, reinterpret_cast<void**>(ppNewSlot));
  return r;
}

HRESULT ImplMob::AppendNewEventSlot(aafRational_t editRate, IAAFSegment* pSegment,
                                    aafSlotID_t slotID, aafCharacter_constptr pSlotName,
                                    aafPosition_t origin, IAAFEventMobSlot** ppNewSlot) {
  auto* seg = implCast<ImplSegment>(pSegment);
  if (!seg) return AAFRESULT_NULL_PARAM;
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_EventMobSlot);
  auto* slot = static_cast<ImplEventMobSlot*>(obj.get());
  AAFRESULT r = slot->SetEditRate(&editRate);
  if (!r) r = slot->SetSegment(seg);
  if (!r) r = slot->SetSlotID(slotID);
  if (!r && pSlotName) r = slot->SetName(pSlotName);
  // An origin of 0 is not stored, so the property stays absent; the timeline version passes its
  // origin to SetOrigin even when it is 0.
  if (!r && origin) r = slot->setPod(PID_EventMobSlot_EventSlotOrigin, origin);
  if (!r) r = appendChild(PID_Mob_Slots, slot);
  if (!r && ppNewSlot)
    r = omQueryInterface(slot, IID_IAAFEventMobSlot, reinterpret_cast<void**>(ppNewSlot));
  return r;
}

HRESULT ImplMob::AppendKLVData(IAAFKLVData* pData) {
  auto* k = implCast<ImplKLVData>(pData);
  if (!k) return AAFRESULT_NULL_PARAM;
  return appendChild(PID_Mob_KLVData, k);
}

HRESULT ImplMob::CountKLVData(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_Mob_KLVData));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplMob::GetKLVData(IEnumAAFKLVData** ppEnum) {
  std::vector<IAAFKLVData*> items;
  for (ImplObject* o : childList(PID_Mob_KLVData)) items.push_back(static_cast<ImplKLVData*>(o));
  return omMakeEnumerator<IEnumAAFKLVData, IAAFKLVData>(IID_IEnumAAFKLVData, items, ppEnum);
}

// The clip is returned even if its Initialize fails, so callers must test result before they use
// it.
OmRef<ImplObject> ImplMob::newSourceClip(ImplDataDef* dataDef, aafLength_t length,
                                         const aafSourceRef_t& ref, AAFRESULT* result) {
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_SourceClip);
  *result = static_cast<ImplSourceClip*>(obj.get())->Initialize(dataDef, length, ref);
  return obj;
}

// The clip is built before the slot is looked up, so a bad data definition or reference changes
// nothing in the mob.
AAFRESULT ImplMob::physicalSourceReference(aafRational_t editRate, aafSlotID_t slotId,
                                           IAAFDataDef* pDataDef, const aafSourceRef_t& ref,
                                           aafLength_t length, bool append) {
  auto* dataDef = implCast<ImplDataDef>(pDataDef);
  if (!dataDef) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = AAFRESULT_SUCCESS;
  OmRef<ImplObject> clip = newSourceClip(dataDef, length, ref, &r);
  if (r) return r;
  ImplMobSlot* slot = findSlot(slotId);
  // The edit rate is used just in this branch; an existing slot keeps its own.
  if (!slot)
    return AppendNewTimelineSlot(editRate, static_cast<ImplSegment*>(clip.get()), slotId, nullptr, 0,
                                 nullptr);
  ImplObject* current = slot->child(PID_MobSlot_Segment);
  // An append to a slot with no segment has nothing to follow, so it sets the clip directly, as a
  // replacement does.
  if (!append || !current) return slot->SetSegment(static_cast<ImplSegment*>(clip.get()));
  // Appending B to a slot that holds clip A makes the sequence A, B; appending C then finds that
  // sequence and extends it to A, B, C.
  if (auto* seq = implCast<ImplSequence>(current))
    return seq->AppendComponent(static_cast<ImplSegment*>(clip.get()));
  // The slot's single segment becomes the first component of a sequence.
  OmRef<ImplObject> seqObj = omNewObject(session(), kAAFClassID_Sequence);
  auto* seq = static_cast<ImplSequence*>(seqObj.get());
  // Holds a reference so the old segment outlives its removal from the slot, until the sequence
  // has taken it.
  OmRef<ImplObject> keep(current);
  r = seq->Initialize(dataDef);
  slot->remove(PID_MobSlot_Segment);
  if (!r) r = seq->AppendComponent(static_cast<ImplSegment*>(keep.get()));
  if (!r) r = seq->AppendComponent(static_cast<ImplSegment*>(clip.get()));
  if (!r) r = slot->SetSegment(seq);
  return r;
}
