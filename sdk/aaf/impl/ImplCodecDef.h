#pragma once
// A codec definition: the essence kinds it handles and the class of the
// file descriptors it describes its essence with.

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplCodecDef : public ImplDefObject, public IAAFCodecDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplCodecDef(OmSession* session) : ImplDefObject(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) override;
  AAFMETHOD(IsEssenceKindSupported)(IAAFDataDef* pEssenceKind, aafBoolean_t* pIsSupported) override;
  AAFMETHOD(AddEssenceKind)(IAAFDataDef* pEssenceKind) override;
  AAFMETHOD(CountEssenceKinds)(aafUInt32* pResult) override;
  AAFMETHOD(GetEssenceKinds)(IEnumAAFDataDefs** ppEnum) override;
  AAFMETHOD(AreThereFlavours)(aafBoolean_t* pResult) override;
  AAFMETHOD(GetFileDescriptorClass)(IAAFClassDef** ppClass) override;
  AAFMETHOD(SetFileDescriptorClass)(IAAFClassDef* pClass) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
