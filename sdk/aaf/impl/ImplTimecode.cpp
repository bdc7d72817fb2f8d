/*
 * Holds a timecode as three properties: start frame, frames per second and drop flag. Initialize
 * finds the timecode data definition in the dictionary, sets the length and then stores the
 * timecode through SetTimecode.
 */
#include "sdk/aaf/impl/ImplTimecode.h"

#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"

void* ImplTimecode::queryInterface(REFIID riid) {
  if (riid == IID_IAAFTimecode) return static_cast<IAAFTimecode*>(this);
  return ImplSegment::queryInterface(riid);
}

HRESULT ImplTimecode::Initialize(aafLength_t length, aafTimecode_t* pTimecode) {
  if (!pTimecode) return AAFRESULT_NULL_PARAM;
  ImplDictionary* d = dictionary();
  auto* tc = d ? implCast<ImplDataDef>(
                     d->lookupDefinition(PID_Dictionary_DataDefinitions, kAAFDataDef_Timecode))
               : nullptr;
  // Without a dictionary or the definition in it, the segment gets its length but no data
  // definition.
  AAFRESULT r = tc ? initializeComponent(tc, &length) : SetLength(length);
  if (!r) r = SetTimecode(pTimecode);
  return r;
}

HRESULT ImplTimecode::GetTimecode(aafTimecode_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t drop = 0;
  AAFRESULT r = getPod(PID_Timecode_Start, &p->startFrame);
  if (!r) r = getPod(PID_Timecode_FPS, &p->fps);
  if (!r) r = getInt(PID_Timecode_Drop, &drop);
  // Runs after a failed read too, so the drop field is meaningful only with a success code.
  p->drop = drop ? kAAFTcDrop : kAAFTcNonDrop;
  return r;
}

HRESULT ImplTimecode::SetTimecode(aafTimecode_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = setPod(PID_Timecode_Start, p->startFrame);
  if (!r) r = setPod(PID_Timecode_FPS, p->fps);
  // Values other than kAAFTcDrop are stored as 0 and read back as non-drop.
  if (!r) r = setInt(PID_Timecode_Drop, p->drop == kAAFTcDrop ? 1 : 0);
  return r;
}
