#pragma once
// A definition of the dictionary (data, operation, parameter, codec,
// container, interpolation ...): identifier, name and description.

#include "sdk/aaf/impl/ImplObject.h"

class ImplDefObject : public ImplObject, public IAAFDefObject {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplDefObject(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(GetAUID)(aafUID_t* pAuid) override;
  AAFMETHOD(SetName)(aafCharacter_constptr pName) override;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) override;
  AAFMETHOD(GetDescription)(aafCharacter* pDescription, aafUInt32 bufSize) override;
  AAFMETHOD(GetDescriptionBufLen)(aafUInt32* pBufSize) override;

  // The identifier, or all zero before Initialize.
  aafUID_t id() const;
  bool isInitialized() const;

 protected:
  void* queryInterface(REFIID riid) override;
  AAFRESULT initializeDef(aafUID_constref id, aafCharacter_constptr pName,
                          aafCharacter_constptr pDescription);
};
