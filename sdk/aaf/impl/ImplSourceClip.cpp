/*
 * Stores a clip's source as three properties (mob id, slot id, start time) and its optional fades
 * as a length and a type for each end. Initialize sets the component's data definition and length
 * first and then the source. ResolveRef takes the stored mob id and asks the session's header for
 * the mob, so it needs a session with a header.
 */
#include "sdk/aaf/impl/ImplSourceClip.h"

#include "sdk/aaf/impl/ImplHeader.h"

void* ImplSourceClip::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSourceClip) return static_cast<IAAFSourceClip*>(this);
  return ImplSourceReference::queryInterface(riid);
}

HRESULT ImplSourceClip::Initialize(IAAFDataDef* pDataDef, aafLength_constref length,
                                   aafSourceRef_t sourceRef) {
  // The reference is written after the component part succeeds; the first error ends the work and
  // is returned.
  AAFRESULT r = initializeComponent(pDataDef, &length);
  if (!r) r = SetSourceReference(sourceRef);
  return r;
}

HRESULT ImplSourceClip::GetFade(aafLength_t* pFadeInLen, aafFadeType_t* pFadeInType,
                                aafBoolean_t* pFadeInPresent, aafLength_t* pFadeOutLen,
                                aafFadeType_t* pFadeOutType, aafBoolean_t* pFadeOutPresent) {
  if (!pFadeInLen || !pFadeInType || !pFadeInPresent || !pFadeOutLen || !pFadeOutType ||
      !pFadeOutPresent)
    return AAFRESULT_NULL_PARAM;
  // The length property alone decides whether a fade is present. A type stored without a length is
  // not reported.
  bool in = has(PID_SourceClip_FadeInLength), out = has(PID_SourceClip_FadeOutLength);
  *pFadeInPresent = in ? kAAFTrue : kAAFFalse;
  *pFadeOutPresent = out ? kAAFTrue : kAAFFalse;
  *pFadeInLen = *pFadeOutLen = 0;
  *pFadeInType = *pFadeOutType = kAAFFadeNone;
  int64_t t = 0;
  if (in) {
    getPod(PID_SourceClip_FadeInLength, pFadeInLen);
    // A fade with a length but no readable type keeps kAAFFadeNone from above and still counts as
    // present.
    if (!getInt(PID_SourceClip_FadeInType, &t)) *pFadeInType = aafFadeType_t(t);
  }
  if (out) {
    getPod(PID_SourceClip_FadeOutLength, pFadeOutLen);
    if (!getInt(PID_SourceClip_FadeOutType, &t)) *pFadeOutType = aafFadeType_t(t);
  }
  // One fade is enough for success; with neither, the outputs are still filled with zero lengths
  // and kAAFFadeNone.
  return in || out ? AAFRESULT_SUCCESS : AAFRESULT_PROP_NOT_PRESENT;
}

HRESULT ImplSourceClip::SetFade(aafInt32 fadeInLen, aafFadeType_t fadeInType, aafInt32 fadeOutLen,
                                aafFadeType_t fadeOutType) {
  AAFRESULT r = AAFRESULT_SUCCESS;
  // A length of zero or less leaves that end as it was, so this call cannot remove a stored fade.
  if (fadeInLen > 0) {
    r = setPod(PID_SourceClip_FadeInLength, aafLength_t(fadeInLen));
    if (!r) r = setInt(PID_SourceClip_FadeInType, fadeInType);
  }
  if (!r && fadeOutLen > 0) {
    r = setPod(PID_SourceClip_FadeOutLength, aafLength_t(fadeOutLen));
    if (!r) r = setInt(PID_SourceClip_FadeOutType, fadeOutType);
  }
  return r;
}

HRESULT ImplSourceClip::GetSourceReference(aafSourceRef_t* pSourceRef) {
  if (!pSourceRef) return AAFRESULT_NULL_PARAM;
  *pSourceRef = aafSourceRef_t{};
  getPod(PID_SourceReference_SourceID, &pSourceRef->sourceID);
  // The slot id read alone decides the result. Failures to read the mob id or the start time are
  // not reported, so the struct is cleared beforehand.
  AAFRESULT r = getPod(PID_SourceReference_SourceMobSlotID, &pSourceRef->sourceSlotID);
  getPod(PID_SourceClip_StartTime, &pSourceRef->startTime);
  return r;
}

HRESULT ImplSourceClip::SetSourceReference(aafSourceRef_t ref) {
  // Written in turn, stopping at the first error; properties written before it keep their new
  // values.
  AAFRESULT r = setPod(PID_SourceReference_SourceID, ref.sourceID);
  if (!r) r = setPod(PID_SourceReference_SourceMobSlotID, ref.sourceSlotID);
  if (!r) r = setPod(PID_SourceClip_StartTime, ref.startTime);
  return r;
}

HRESULT ImplSourceClip::ResolveRef(IAAFMob** ppMob) {
  if (!ppMob) return AAFRESULT_NULL_PARAM;
  aafMobID_t id;
  AAFRESULT r = getPod(PID_SourceReference_SourceID, &id);
  if (r) return r;
  // The header is the way to the mobs, so without one the id cannot be looked up.
  ImplHeader* h = session()->header;
  if (!h) return AAFRESULT_NOT_OPEN;
  return h->LookupMob(id, ppMob);
}
