/*
 * Implements a mob slot as a thin layer over the property list of ImplObject: each accessor names
 * a property id and leaves storage, size checks and error codes to the inherited helpers. The
 * segment is a strong reference, so SetSegment goes through the ownership checks of assign.
 */
#include "sdk/aaf/impl/ImplMobSlot.h"

#include "sdk/aaf/impl/ImplComponent.h"
#include "sdk/aaf/impl/ImplSegment.h"

void* ImplMobSlot::queryInterface(REFIID riid) {
  if (riid == IID_IAAFMobSlot) return static_cast<IAAFMobSlot*>(this);
  return ImplObject::queryInterface(riid);
}

aafSlotID_t ImplMobSlot::slotId() const {
  // Stays 0 when the property is absent or its stored size differs from aafSlotID_t, as getPod's
  // result is dropped here.
  aafSlotID_t id = 0;
  getPod(PID_MobSlot_SlotID, &id);
  return id;
}

HRESULT ImplMobSlot::SetName(aafCharacter_constptr pName) { return setString(PID_MobSlot_SlotName, pName); }
HRESULT ImplMobSlot::GetName(aafCharacter* p, aafUInt32 n) { return copyString(PID_MobSlot_SlotName, p, n); }
HRESULT ImplMobSlot::GetNameBufLen(aafUInt32* p) { return stringBufLen(PID_MobSlot_SlotName, p); }

HRESULT ImplMobSlot::GetSegment(IAAFSegment** ppResult) {
  if (!ppResult) return AAFRESULT_NULL_PARAM;
  ImplObject* s = child(PID_MobSlot_Segment);
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(s, IID_IAAFSegment, reinterpret_cast<void**>(ppResult));
}

HRESULT ImplMobSlot::SetSegment(IAAFSegment* pSegment) {
  auto* s = implCast<ImplSegment>(pSegment);
  if (!s) return AAFRESULT_NULL_PARAM;
  return setChild(PID_MobSlot_Segment, s);
}

HRESULT ImplMobSlot::GetPhysicalNum(aafUInt32* p) { return getPod(PID_MobSlot_PhysicalTrackNumber, p); }
HRESULT ImplMobSlot::SetPhysicalNum(aafUInt32 n) { return setPod(PID_MobSlot_PhysicalTrackNumber, n); }

HRESULT ImplMobSlot::GetDataDef(IAAFDataDef** ppResult) {
  if (!ppResult) return AAFRESULT_NULL_PARAM;
  // The data definition is read from the segment, not from a property of the slot, so replacing
  // the segment can change the answer.
  auto* s = implCast<ImplComponent>(child(PID_MobSlot_Segment));
  if (!s) return AAFRESULT_PROP_NOT_PRESENT;
  return s->GetDataDef(ppResult);
}

HRESULT ImplMobSlot::GetSlotID(aafSlotID_t* p) { return getPod(PID_MobSlot_SlotID, p); }
HRESULT ImplMobSlot::SetSlotID(aafSlotID_t v) { return setPod(PID_MobSlot_SlotID, v); }
