/*
 * Extends the common definition object, which supplies id, name and description, with a single
 * flag that stays separate from Initialize and has to be set by its own call.
 */
#pragma once
// A container definition (where essence lies: in the file, external, MXF ...).

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplContainerDef : public ImplDefObject, public IAAFContainerDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplContainerDef(OmSession* session) : ImplDefObject(session) {}

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) override;
  AAFMETHOD(EssenceIsIdentified)(aafBoolean_t* pEssenceIsIdentified) override;
  AAFMETHOD(SetEssenceIsIdentified)(aafBoolean_t essenceIsIdentified) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
