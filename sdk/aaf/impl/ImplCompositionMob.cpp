/*
 * Gives a composition mob its name and its default fade, which is spread over three properties:
 * length, type and edit unit. They are written and read in the same order, stopping at the first
 * error.
 */
#include "sdk/aaf/impl/ImplCompositionMob.h"

void* ImplCompositionMob::queryInterface(REFIID riid) {
  if (riid == IID_IAAFCompositionMob) return static_cast<IAAFCompositionMob*>(this);
  return ImplMob::queryInterface(riid);
}

HRESULT ImplCompositionMob::Initialize(aafCharacter_constptr pName) {
  if (!pName) return AAFRESULT_NULL_PARAM;
  return SetName(pName);
}

HRESULT ImplCompositionMob::GetDefaultFade(aafLength_t* pFadeLength, aafFadeType_t* pFadeType,
                                           aafRational_t* pFadeEditUnit) {
  if (!pFadeLength || !pFadeType || !pFadeEditUnit) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = getPod(PID_CompositionMob_DefaultFadeLength, pFadeLength);
  // Starts at 0 because the type is written out even after an error; the three outputs are to be
  // used only on success.
  int64_t type = 0;
  if (!r) r = getInt(PID_CompositionMob_DefFadeType, &type);
  if (!r) r = getPod(PID_CompositionMob_DefFadeEditUnit, pFadeEditUnit);
  *pFadeType = aafFadeType_t(type);
  return r;
}

HRESULT ImplCompositionMob::SetDefaultFade(aafLength_t fadeLength, aafFadeType_t fadeType,
                                           aafRational_t fadeEditUnit) {
  // A failure part way leaves the earlier properties already written.
  AAFRESULT r = setPod(PID_CompositionMob_DefaultFadeLength, fadeLength);
  if (!r) r = setInt(PID_CompositionMob_DefFadeType, fadeType);
  if (!r) r = setPod(PID_CompositionMob_DefFadeEditUnit, fadeEditUnit);
  return r;
}
