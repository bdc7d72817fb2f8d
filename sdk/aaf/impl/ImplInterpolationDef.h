#pragma once
// An interpolation definition (how a varying value moves between its points).

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplInterpolationDef : public ImplDefObject, public IAAFInterpolationDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplInterpolationDef(OmSession* session) : ImplDefObject(session) {}

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
