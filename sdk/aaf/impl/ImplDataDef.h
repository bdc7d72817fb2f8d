#pragma once
// A data definition (the kind of a component: picture, sound, timecode ...).
// The legacy picture, sound and timecode definitions count as the same kind
// as the current ones.

#include "sdk/aaf/impl/ImplDefObject.h"

class ImplDataDef : public ImplDefObject, public IAAFDataDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplDataDef(OmSession* session) : ImplDefObject(session) {}

  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) override;
  AAFMETHOD(IsPictureKind)(aafBoolean_t* bIsPictureKind) override;
  AAFMETHOD(IsMatteKind)(aafBoolean_t* bIsMatteKind) override;
  AAFMETHOD(IsPictureWithMatteKind)(aafBoolean_t* bIsPictureWithMatteKind) override;
  AAFMETHOD(IsSoundKind)(aafBoolean_t* bIsSoundKind) override;
  AAFMETHOD(IsTimecodeKind)(aafBoolean_t* bIsTimecodeKind) override;
  AAFMETHOD(IsEdgecodeKind)(aafBoolean_t* bIsEdgecodeKind) override;
  AAFMETHOD(IsDescriptiveMetadataKind)(aafBoolean_t* bIsDescriptiveMetadataKind) override;
  AAFMETHOD(IsDataDefOf)(IAAFDataDef* pDataDef, aafBoolean_t* bIsDataDefOf) override;
  AAFMETHOD(DoesDataDefConvertTo)(IAAFDataDef* pDataDef, aafBoolean_t* bDoesConvertTo) override;
  AAFMETHOD(DoesDataDefConvertFrom)(IAAFDataDef* pDataDef, aafBoolean_t* bDoesConvertFrom) override;

  // The kind of an identifier, legacy forms folded into the current ones.
  static aafUID_t family(const aafUID_t& id);
  // Whether data of kind `from` may stand where kind `to` is expected.
  static bool convertsTo(const aafUID_t& from, const aafUID_t& to);

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  HRESULT isKind(const aafUID_t& kind, aafBoolean_t* result);
};
