#pragma once
// CAAFBuiltinDefs: the class, type and data definitions of a dictionary,
// looked up on first use and kept. cdMasterMob(), cdSourceClip() ... give
// class definitions (every concrete baseline class, and the abstract ones
// Mob, Component, Segment, EssenceDescriptor, FileDescriptor,
// DigitalImageDescriptor, Locator); cdContainerDef(), cdCodecDef(),
// cdDataDef(), cdOperationDef(), cdParameterDef(), cdInterpolationDef() the
// definition classes; tdInt32(), tdString() ... type definitions (the names
// of kAAFTypeID_*); ddkAAFPicture(), ddkAAFSound() ... data definitions.
// A definition that cannot be found throws AafSdkError with the lookup's
// result. The returned pointers belong to the cache (no reference for the
// caller).

#include "sdk/aaf/AAF.h"
#include "sdk/aaf/AAFSmartPointer.h"

class CAAFBuiltinDefs {
 public:
  explicit CAAFBuiltinDefs(IAAFDictionary* dictionary) : _dictionary(dictionary) {}
  CAAFBuiltinDefs(const CAAFBuiltinDefs&) = delete;
  CAAFBuiltinDefs& operator=(const CAAFBuiltinDefs&) = delete;

#define AAF_BUILTIN_CLASS(name) \
  IAAFClassDef* cd##name() { return classDef(_cd##name, kAAFClassID_##name); }
#define AAF_BUILTIN_TYPE(name) \
  IAAFTypeDef* td##name() { return typeDef(_td##name, kAAFTypeID_##name); }
#include "sdk/aaf/gen/AafBuiltinDefs.inc"
#undef AAF_BUILTIN_CLASS
#undef AAF_BUILTIN_TYPE

  IAAFClassDef* cdContainerDef() { return cdContainerDefinition(); }
  IAAFClassDef* cdCodecDef() { return cdCodecDefinition(); }
  IAAFClassDef* cdDataDef() { return cdDataDefinition(); }
  IAAFClassDef* cdOperationDef() { return cdOperationDefinition(); }
  IAAFClassDef* cdParameterDef() { return cdParameterDefinition(); }
  IAAFClassDef* cdInterpolationDef() { return cdInterpolationDefinition(); }
  IAAFClassDef* cdPluginDef() { return cdPluginDefinition(); }

#define AAF_BUILTIN_DATADEF(name) \
  IAAFDataDef* ddkAAF##name() { return dataDef(_dd##name, kAAFDataDef_##name); }
  AAF_BUILTIN_DATADEF(Picture)
  AAF_BUILTIN_DATADEF(Sound)
  AAF_BUILTIN_DATADEF(Timecode)
  AAF_BUILTIN_DATADEF(Edgecode)
  AAF_BUILTIN_DATADEF(Matte)
  AAF_BUILTIN_DATADEF(PictureWithMatte)
  AAF_BUILTIN_DATADEF(DescriptiveMetadata)
  AAF_BUILTIN_DATADEF(Auxiliary)
  AAF_BUILTIN_DATADEF(LegacyPicture)
  AAF_BUILTIN_DATADEF(LegacySound)
  AAF_BUILTIN_DATADEF(LegacyTimecode)
  AAF_BUILTIN_DATADEF(Unknown)
#undef AAF_BUILTIN_DATADEF

 private:
  IAAFClassDef* classDef(IAAFSmartPointer<IAAFClassDef>& slot, const aafUID_t& id) {
    if (!slot) check(_dictionary->LookupClassDef(id, &slot));
    return slot;
  }
  IAAFTypeDef* typeDef(IAAFSmartPointer<IAAFTypeDef>& slot, const aafUID_t& id) {
    if (!slot) check(_dictionary->LookupTypeDef(id, &slot));
    return slot;
  }
  IAAFDataDef* dataDef(IAAFSmartPointer<IAAFDataDef>& slot, const aafUID_t& id) {
    if (!slot) check(_dictionary->LookupDataDef(id, &slot));
    return slot;
  }
  static void check(AAFRESULT r) {
    if (AAFRESULT_FAILED(r)) throw AafSdkError(r);
  }

  IAAFSmartPointer<IAAFDictionary> _dictionary;
#define AAF_BUILTIN_CLASS(name) IAAFSmartPointer<IAAFClassDef> _cd##name;
#define AAF_BUILTIN_TYPE(name) IAAFSmartPointer<IAAFTypeDef> _td##name;
#include "sdk/aaf/gen/AafBuiltinDefs.inc"
#undef AAF_BUILTIN_CLASS
#undef AAF_BUILTIN_TYPE
  IAAFSmartPointer<IAAFDataDef> _ddPicture, _ddSound, _ddTimecode, _ddEdgecode, _ddMatte,
      _ddPictureWithMatte, _ddDescriptiveMetadata, _ddAuxiliary, _ddLegacyPicture,
      _ddLegacySound, _ddLegacyTimecode, _ddUnknown;
};
