/*
 * Adds to a mob an optional default fade, for which GetDefaultFade succeeds only when length, type
 * and edit unit are all present.
 */
#pragma once
// A composition mob: the edit, its slots holding sequences of components.

#include "sdk/aaf/impl/ImplMob.h"

class ImplCompositionMob : public ImplMob, public IAAFCompositionMob {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplCompositionMob(OmSession* session) : ImplMob(session) {}

  // Requires a name, though an empty string passes the null check here.
  AAFMETHOD(Initialize)(aafCharacter_constptr pName) override;
  AAFMETHOD(GetDefaultFade)(aafLength_t* pFadeLength, aafFadeType_t* pFadeType,
                            aafRational_t* pFadeEditUnit) override;
  AAFMETHOD(SetDefaultFade)(aafLength_t fadeLength, aafFadeType_t fadeType,
                            aafRational_t fadeEditUnit) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
