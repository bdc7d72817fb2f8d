/*
 * Answers what kind of data a definition stands for and which kinds may replace each other. Both
 * questions go through family, which folds three legacy ids into the current ones, so callers
 * needn't know which form a file uses. The public tests are thin wrappers over isKind and
 * convertsTo, and the latter also serves codec definitions.
 */
#include "sdk/aaf/impl/ImplDataDef.h"

void* ImplDataDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFDataDef) return static_cast<IAAFDataDef*>(this);
  return ImplDefObject::queryInterface(riid);
}

// Ids other than the three legacy ones come back unchanged, so applying it twice gives the same
// result as once.
aafUID_t ImplDataDef::family(const aafUID_t& id) {
  if (id == kAAFDataDef_LegacyPicture) return kAAFDataDef_Picture;
  if (id == kAAFDataDef_LegacySound) return kAAFDataDef_Sound;
  if (id == kAAFDataDef_LegacyTimecode) return kAAFDataDef_Timecode;
  return id;
}

bool ImplDataDef::convertsTo(const aafUID_t& from, const aafUID_t& to) {
  aafUID_t f = family(from), t = family(to);
  if (f == t) return true;
  // The one conversion between different kinds, and it runs one way: picture with matte converts
  // to picture or to matte, but neither converts back.
  return f == kAAFDataDef_PictureWithMatte && (t == kAAFDataDef_Picture || t == kAAFDataDef_Matte);
}

HRESULT ImplDataDef::Initialize(aafUID_constref id, aafCharacter_constptr pName,
                                aafCharacter_constptr pDescription) {
  return initializeDef(id, pName, pDescription);
}

HRESULT ImplDataDef::isKind(const aafUID_t& kind, aafBoolean_t* result) {
  if (!result) return AAFRESULT_NULL_PARAM;
  if (!isInitialized()) return AAFRESULT_NOT_INITIALIZED;
  *result = family(id()) == kind ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDataDef::IsPictureKind(aafBoolean_t* b) { return isKind(kAAFDataDef_Picture, b); }
HRESULT ImplDataDef::IsMatteKind(aafBoolean_t* b) { return isKind(kAAFDataDef_Matte, b); }
HRESULT ImplDataDef::IsPictureWithMatteKind(aafBoolean_t* b) {
  return isKind(kAAFDataDef_PictureWithMatte, b);
}
HRESULT ImplDataDef::IsSoundKind(aafBoolean_t* b) { return isKind(kAAFDataDef_Sound, b); }
HRESULT ImplDataDef::IsTimecodeKind(aafBoolean_t* b) { return isKind(kAAFDataDef_Timecode, b); }
HRESULT ImplDataDef::IsEdgecodeKind(aafBoolean_t* b) { return isKind(kAAFDataDef_Edgecode, b); }
HRESULT ImplDataDef::IsDescriptiveMetadataKind(aafBoolean_t* b) {
  return isKind(kAAFDataDef_DescriptiveMetadata, b);
}

HRESULT ImplDataDef::IsDataDefOf(IAAFDataDef* pDataDef, aafBoolean_t* b) {
  if (!pDataDef || !b) return AAFRESULT_NULL_PARAM;
  auto* d = implCast<ImplDataDef>(pDataDef);
  if (!d) return AAFRESULT_INVALID_OBJ;
  aafUID_t other = d->id();
  *b = family(id()) == family(other) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDataDef::DoesDataDefConvertTo(IAAFDataDef* pDataDef, aafBoolean_t* b) {
  if (!pDataDef || !b) return AAFRESULT_NULL_PARAM;
  auto* d = implCast<ImplDataDef>(pDataDef);
  if (!d) return AAFRESULT_INVALID_OBJ;
  aafUID_t other = d->id();
  *b = convertsTo(id(), other) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDataDef::DoesDataDefConvertFrom(IAAFDataDef* pDataDef, aafBoolean_t* b) {
  if (!pDataDef || !b) return AAFRESULT_NULL_PARAM;
  auto* d = implCast<ImplDataDef>(pDataDef);
  if (!d) return AAFRESULT_INVALID_OBJ;
  aafUID_t other = d->id();
  *b = convertsTo(other, id()) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}
