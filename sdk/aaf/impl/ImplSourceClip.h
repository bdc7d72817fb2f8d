/*
 * Declares a clip object that adds a length, a start time and fades to the mob and slot ids of
 * ImplSourceReference. It has no fields of its own; everything is held in properties.
 */
#pragma once
// A source clip: a stretch of a slot of another mob from a start position,
// with optional audio fades.

#include "sdk/aaf/impl/ImplSourceReference.h"

class ImplSourceClip : public ImplSourceReference, public IAAFSourceClip {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSourceClip(OmSession* session) : ImplSourceReference(session) {}

  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_constref length,
                        aafSourceRef_t sourceRef) override;
  AAFMETHOD(GetFade)(aafLength_t* pFadeInLen, aafFadeType_t* pFadeInType,
                     aafBoolean_t* pFadeInPresent, aafLength_t* pFadeOutLen,
                     aafFadeType_t* pFadeOutType, aafBoolean_t* pFadeOutPresent) override;
  // Lengths come in as 32-bit values and are stored as aafLength_t, the type GetFade returns.
  AAFMETHOD(SetFade)(aafInt32 fadeInLen, aafFadeType_t fadeInType, aafInt32 fadeOutLen,
                     aafFadeType_t fadeOutType) override;
  AAFMETHOD(GetSourceReference)(aafSourceRef_t* pSourceRef) override;
  AAFMETHOD(SetSourceReference)(aafSourceRef_t sourceRef) override;
  // Needs a stored source id and a session that has a header.
  AAFMETHOD(ResolveRef)(IAAFMob** ppMob) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
