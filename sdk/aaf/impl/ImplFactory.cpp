/*
 * Turns a class definition into a new object of the C++ class that implements it. A table pairs
 * class ids with creator functions; findCreator searches it for the class and then for its
 * ancestors, and creatorFor keeps the answer in the class definition. omNewObject checks the
 * class, creates the object, gives it its class and then its start values. omCreateInstance wraps
 * that for callers who want an interface pointer and a result code.
 */
#include "sdk/aaf/impl/ImplFactory.h"

#include "sdk/aaf/impl/ImplAIFCDescriptor.h"
#include "sdk/aaf/impl/ImplAuxiliaryDescriptor.h"
#include "sdk/aaf/impl/ImplCDCIDescriptor.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplCodecDef.h"
#include "sdk/aaf/impl/ImplCommentMarker.h"
#include "sdk/aaf/impl/ImplCompositionMob.h"
#include "sdk/aaf/impl/ImplConstantValue.h"
#include "sdk/aaf/impl/ImplContainerDef.h"
#include "sdk/aaf/impl/ImplControlPoint.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDescriptiveMarker.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplDigitalImageDescriptor.h"
#include "sdk/aaf/impl/ImplEssenceData.h"
#include "sdk/aaf/impl/ImplEssenceDescriptor.h"
#include "sdk/aaf/impl/ImplEvent.h"
#include "sdk/aaf/impl/ImplEventMobSlot.h"
#include "sdk/aaf/impl/ImplFileDescriptor.h"
#include "sdk/aaf/impl/ImplFiller.h"
#include "sdk/aaf/impl/ImplFilmDescriptor.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplIdentification.h"
#include "sdk/aaf/impl/ImplImportDescriptor.h"
#include "sdk/aaf/impl/ImplInterpolationDef.h"
#include "sdk/aaf/impl/ImplKLVData.h"
#include "sdk/aaf/impl/ImplLocator.h"
#include "sdk/aaf/impl/ImplMasterMob.h"
#include "sdk/aaf/impl/ImplMobSlot.h"
#include "sdk/aaf/impl/ImplNestedScope.h"
#include "sdk/aaf/impl/ImplNetworkLocator.h"
#include "sdk/aaf/impl/ImplOperationDef.h"
#include "sdk/aaf/impl/ImplOperationGroup.h"
#include "sdk/aaf/impl/ImplPCMDescriptor.h"
#include "sdk/aaf/impl/ImplParameterDef.h"
#include "sdk/aaf/impl/ImplPhysicalDescriptor.h"
#include "sdk/aaf/impl/ImplPulldown.h"
#include "sdk/aaf/impl/ImplScopeReference.h"
#include "sdk/aaf/impl/ImplSequence.h"
#include "sdk/aaf/impl/ImplSoundDescriptor.h"
#include "sdk/aaf/impl/ImplSourceClip.h"
#include "sdk/aaf/impl/ImplSourceMob.h"
#include "sdk/aaf/impl/ImplStaticMobSlot.h"
#include "sdk/aaf/impl/ImplTaggedValue.h"
#include "sdk/aaf/impl/ImplTapeDescriptor.h"
#include "sdk/aaf/impl/ImplTimecode.h"
#include "sdk/aaf/impl/ImplTimelineMobSlot.h"
#include "sdk/aaf/impl/ImplTransition.h"
#include "sdk/aaf/impl/ImplVaryingValue.h"
#include "sdk/aaf/impl/ImplWAVEDescriptor.h"

namespace {

typedef ImplObject* (*Creator)(OmSession*);

// Gives every implementation the same function signature, so that the constructors can sit in one
// table. The new object is returned bare, and the caller must put it in an OmRef at once.
template <class T>
ImplObject* make(OmSession* s) {
  return new T(s);
}

struct Entry {
  // A reference to the id constant, not a copy, so the constant must outlive the table.
  const aafUID_t& classId;
  Creator create;
};

// The classes with an implementation of their own; every other class takes
// the implementation of its nearest ancestor in this table.
const Entry kEntries[] = {
    {kAAFClassID_InterchangeObject, make<ImplObject>},
    {kAAFClassID_Header, make<ImplHeader>},
    {kAAFClassID_Identification, make<ImplIdentification>},
    {kAAFClassID_Dictionary, make<ImplDictionary>},
    {kAAFClassID_EssenceData, make<ImplEssenceData>},
    {kAAFClassID_DefinitionObject, make<ImplDefObject>},
    {kAAFClassID_DataDefinition, make<ImplDataDef>},
    {kAAFClassID_OperationDefinition, make<ImplOperationDef>},
    {kAAFClassID_ParameterDefinition, make<ImplParameterDef>},
    {kAAFClassID_ContainerDefinition, make<ImplContainerDef>},
    {kAAFClassID_CodecDefinition, make<ImplCodecDef>},
    {kAAFClassID_InterpolationDefinition, make<ImplInterpolationDef>},
    {kAAFClassID_Mob, make<ImplMob>},
    {kAAFClassID_MasterMob, make<ImplMasterMob>},
    {kAAFClassID_SourceMob, make<ImplSourceMob>},
    {kAAFClassID_CompositionMob, make<ImplCompositionMob>},
    {kAAFClassID_MobSlot, make<ImplMobSlot>},
    {kAAFClassID_TimelineMobSlot, make<ImplTimelineMobSlot>},
    {kAAFClassID_EventMobSlot, make<ImplEventMobSlot>},
    {kAAFClassID_StaticMobSlot, make<ImplStaticMobSlot>},
    {kAAFClassID_Component, make<ImplComponent>},
    {kAAFClassID_Segment, make<ImplSegment>},
    {kAAFClassID_Sequence, make<ImplSequence>},
    {kAAFClassID_Filler, make<ImplFiller>},
    {kAAFClassID_SourceReference, make<ImplSourceReference>},
    {kAAFClassID_SourceClip, make<ImplSourceClip>},
    {kAAFClassID_ScopeReference, make<ImplScopeReference>},
    {kAAFClassID_NestedScope, make<ImplNestedScope>},
    {kAAFClassID_Transition, make<ImplTransition>},
    {kAAFClassID_OperationGroup, make<ImplOperationGroup>},
    {kAAFClassID_Pulldown, make<ImplPulldown>},
    {kAAFClassID_Timecode, make<ImplTimecode>},
    {kAAFClassID_Event, make<ImplEvent>},
    {kAAFClassID_CommentMarker, make<ImplCommentMarker>},
    {kAAFClassID_DescriptiveMarker, make<ImplDescriptiveMarker>},
    {kAAFClassID_Parameter, make<ImplParameter>},
    {kAAFClassID_ConstantValue, make<ImplConstantValue>},
    {kAAFClassID_VaryingValue, make<ImplVaryingValue>},
    {kAAFClassID_ControlPoint, make<ImplControlPoint>},
    {kAAFClassID_EssenceDescriptor, make<ImplEssenceDescriptor>},
    {kAAFClassID_FileDescriptor, make<ImplFileDescriptor>},
    {kAAFClassID_DigitalImageDescriptor, make<ImplDigitalImageDescriptor>},
    {kAAFClassID_CDCIDescriptor, make<ImplCDCIDescriptor>},
    {kAAFClassID_SoundDescriptor, make<ImplSoundDescriptor>},
    {kAAFClassID_PCMDescriptor, make<ImplPCMDescriptor>},
    {kAAFClassID_WAVEDescriptor, make<ImplWAVEDescriptor>},
    {kAAFClassID_AIFCDescriptor, make<ImplAIFCDescriptor>},
    {kAAFClassID_PhysicalDescriptor, make<ImplPhysicalDescriptor>},
    {kAAFClassID_ImportDescriptor, make<ImplImportDescriptor>},
    {kAAFClassID_AuxiliaryDescriptor, make<ImplAuxiliaryDescriptor>},
    {kAAFClassID_TapeDescriptor, make<ImplTapeDescriptor>},
    {kAAFClassID_FilmDescriptor, make<ImplFilmDescriptor>},
    {kAAFClassID_Locator, make<ImplLocator>},
    {kAAFClassID_NetworkLocator, make<ImplNetworkLocator>},
    {kAAFClassID_TaggedValue, make<ImplTaggedValue>},
    {kAAFClassID_KLVData, make<ImplKLVData>},
};

// Compares one class with the whole table before going up to its parent, so the nearest ancestor
// wins whatever the order of the entries. An extension class derived from the timeline slot class
// matches nothing in the first round, then finds ImplTimelineMobSlot through its parent. Null
// means that no class in the ancestry has an entry.
Creator findCreator(const ImplClassDef* c) {
  // A root class may name itself as its parent; the walk ends there, as it does at a null parent,
  // instead of looping for ever.
  for (; c; c = c->parent() == c ? nullptr : c->parent())
    for (const Entry& e : kEntries)
      if (e.classId == c->auid()) return e.create;
  return nullptr;
}

// Found once per class, then kept by the class.
Creator creatorFor(const ImplClassDef* c) {
  // A null answer is stored as well. That is why objectMakerKnown is asked, and not whether the
  // maker is null. The maker is kept per class, so it must not depend on the session or on the
  // object being made.
  if (!c->objectMakerKnown()) c->setObjectMaker(findCreator(c));
  return c->objectMaker();
}

}  // namespace

OmRef<ImplObject> omNewObject(OmSession* session, ImplClassDef* classDef) {
  // The test is on the requested class itself, not on the ancestor that lends the implementation.
  // An abstract class in the table therefore cannot be made directly, yet its entry still serves
  // concrete classes derived from it.
  if (!classDef || !classDef->concrete() || !classDef->registered()) return OmRef<ImplObject>();
  Creator create = creatorFor(classDef);
  if (!create) return OmRef<ImplObject>();
  OmRef<ImplObject> obj(create(session));
  // The object carries the requested class even when its implementation is an ancestor's; this is
  // what tells an extension object from its parent's kind. The class is set before initDefaults,
  // so the start values are given to an object that already knows its class.
  obj->setClass(classDef);
  obj->initDefaults();
  return obj;
}

// An id for which the session returns no class gives an empty reference, through the null test of
// the other overload.
OmRef<ImplObject> omNewObject(OmSession* session, const aafUID_t& classId) {
  return omNewObject(session, session->classDef(classId));
}

AAFRESULT omCreateInstance(OmSession* session, ImplClassDef* classDef, REFIID riid,
                           IUnknown** ppvObject) {
  if (!ppvObject) return AAFRESULT_NULL_PARAM;
  *ppvObject = nullptr;
  // Null and abstract classes are sorted out here, because omNewObject answers every refusal with
  // the same empty reference. What is left for AAFRESULT_INVALID_OBJ is a class that is not
  // registered or has no implementation in its ancestry.
  if (!classDef) return AAFRESULT_NULL_PARAM;
  if (!classDef->concrete()) return AAFRESULT_ABSTRACT_CLASS;
  OmRef<ImplObject> obj = omNewObject(session, classDef);
  if (!obj) return AAFRESULT_INVALID_OBJ;
  // On success the caller holds the reference added by QueryInterface, and obj gives up its own on
  // return. If riid is not supported, that release is the last one and the object goes away.
  return obj->QueryInterface(riid, reinterpret_cast<void**>(ppvObject));
}
