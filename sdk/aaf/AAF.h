/*
 * Declares the abstract interfaces through which AAF files are built, read and saved, and the
 * functions that open them. A session runs from AAFLoad to an open file, whose dictionary makes
 * objects and whose header takes the finished mobs; Save then writes them. One object shows
 * several interfaces: a slot gets its segment through IAAFMobSlot and its edit rate through
 * IAAFTimelineMobSlot, with QueryInterface between them. The order of the methods fixes the layout
 * of the function tables, so callers and library have to be built from the same declarations.
 */
#pragma once
// The interfaces of our AAF library, with the names, arguments and results
// of the AAF SDK's published COM-style interfaces: every object is reference
// counted (AddRef/Release), QueryInterface moves between the interfaces of
// one object, and every method returns an AAFRESULT (0 success, AAFResult.h).
//
// Wide texts are aafCharacter strings (4-byte characters) ending in a zero.
// Methods that fill a caller's buffer take its size in bytes and fail with
// AAFRESULT_SMALLBUF when the text and its terminator do not fit. A value
// stored inline (a text, an array of plain values, an indirect value) holds
// at most 65535 bytes in the file; a longer one is refused with
// AAFRESULT_BAD_SIZE when it is set (a text of 32767 characters or more).
//
// The layout is COM's: every interface derives from IUnknown alone (or from
// one other interface), so any interface pointer is also an IUnknown pointer
// at the same address and can be kept as an opaque handle and released as
// IUnknown. The "2" interfaces (IAAFMob2, IAAFHeader2,
// IAAFDigitalImageDescriptor2) derive from their first forms, so a pointer
// to the second form also serves as the first; QueryInterface between them
// works as in the SDK. Identifiers, names and descriptions of definitions
// are reached through IAAFDefObject and IAAFMetaDefinition.

#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/gen/AAFModelIds.h"

#define STDMETHODCALLTYPE
// The macro ends before the parameter list, which the declaration adds: AAFMETHOD(Save)() = 0
// becomes virtual HRESULT Save() = 0, since the calling convention is defined as empty.
#define AAFMETHOD(name) virtual HRESULT STDMETHODCALLTYPE name

// Interface identifiers are 16-byte values derived from the interface's name.
constexpr IID aafInterfaceId(const char* name) {
  // Two 64-bit hashes run over the same characters with different multipliers and together fill
  // the 16 bytes. The arithmetic is unsigned, so overflow wraps by definition and the function can
  // run at compile time.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (const char* p = name; *p; ++p) {
    // The cast stops a character above 127 from being sign-extended, so the result does not depend
    // on whether char is signed.
    a = (a ^ uint8_t(*p)) * 0x100000001b3ull;
    b = (b ^ uint8_t(*p)) * 0x1000193ull + 0x9e3779b97f4a7c15ull;
  }
  IID id{};
  // The upper hash is cut from the top down without overlap: 0x1122334455667788 gives Data1
  // 0x11223344, Data2 0x5566 and Data3 0x7788.
  id.Data1 = uint32_t(a >> 32);
  id.Data2 = uint16_t(a >> 16);
  id.Data3 = uint16_t(a);
  // The shift runs 56, 48 and so on down to 0, which stores the high byte first whatever the byte
  // order of the machine.
  for (int i = 0; i < 8; ++i) id.Data4[i] = uint8_t(b >> (56 - 8 * i));
  return id;
}

// Declares the struct ahead of its definition and makes its identifier from the spelled name.
// Renaming an interface therefore changes its identifier, while changing its methods does not. The
// last semicolon is left to the place of use.
#define AAF_DECLARE_INTERFACE(name) \
  struct name;                      \
  inline constexpr IID IID_##name = aafInterfaceId(#name)

// The reference rules are COM's: a successful QueryInterface hands out a pointer with a reference
// of its own, which the caller gives back with Release. A pointer that is kept beyond the owner's
// lifetime needs its own AddRef.
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

 protected:
  // Protected, so an object kept as an IUnknown handle cannot be deleted through it and has to end
  // through Release.
  virtual ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = aafInterfaceId("IUnknown");

// The names come ahead of the definitions because the interfaces refer to one another: IAAFObject
// already takes IAAFClassDef pointers, and a pointer needs no more than the declared name.
AAF_DECLARE_INTERFACE(IAAFObject);
AAF_DECLARE_INTERFACE(IAAFFile);
AAF_DECLARE_INTERFACE(IAAFHeader);
AAF_DECLARE_INTERFACE(IAAFHeader2);
AAF_DECLARE_INTERFACE(IAAFIdentification);
AAF_DECLARE_INTERFACE(IAAFDictionary);
AAF_DECLARE_INTERFACE(IAAFMetaDefinition);
AAF_DECLARE_INTERFACE(IAAFClassDef);
AAF_DECLARE_INTERFACE(IAAFPropertyDef);
AAF_DECLARE_INTERFACE(IAAFTypeDef);
AAF_DECLARE_INTERFACE(IAAFTypeDefInt);
AAF_DECLARE_INTERFACE(IAAFTypeDefCharacter);
AAF_DECLARE_INTERFACE(IAAFTypeDefString);
AAF_DECLARE_INTERFACE(IAAFTypeDefRecord);
AAF_DECLARE_INTERFACE(IAAFTypeDefEnum);
AAF_DECLARE_INTERFACE(IAAFTypeDefExtEnum);
AAF_DECLARE_INTERFACE(IAAFTypeDefFixedArray);
AAF_DECLARE_INTERFACE(IAAFTypeDefVariableArray);
AAF_DECLARE_INTERFACE(IAAFTypeDefSet);
AAF_DECLARE_INTERFACE(IAAFTypeDefRename);
AAF_DECLARE_INTERFACE(IAAFTypeDefStrongObjRef);
AAF_DECLARE_INTERFACE(IAAFTypeDefWeakObjRef);
AAF_DECLARE_INTERFACE(IAAFTypeDefIndirect);
AAF_DECLARE_INTERFACE(IAAFTypeDefOpaque);
AAF_DECLARE_INTERFACE(IAAFTypeDefStream);
AAF_DECLARE_INTERFACE(IAAFPropertyValue);
AAF_DECLARE_INTERFACE(IAAFProperty);
AAF_DECLARE_INTERFACE(IAAFDefObject);
AAF_DECLARE_INTERFACE(IAAFDataDef);
AAF_DECLARE_INTERFACE(IAAFOperationDef);
AAF_DECLARE_INTERFACE(IAAFParameterDef);
AAF_DECLARE_INTERFACE(IAAFContainerDef);
AAF_DECLARE_INTERFACE(IAAFCodecDef);
AAF_DECLARE_INTERFACE(IAAFInterpolationDef);
AAF_DECLARE_INTERFACE(IAAFMob);
AAF_DECLARE_INTERFACE(IAAFMob2);
AAF_DECLARE_INTERFACE(IAAFMasterMob);
AAF_DECLARE_INTERFACE(IAAFSourceMob);
AAF_DECLARE_INTERFACE(IAAFCompositionMob);
AAF_DECLARE_INTERFACE(IAAFMobSlot);
AAF_DECLARE_INTERFACE(IAAFTimelineMobSlot);
AAF_DECLARE_INTERFACE(IAAFEventMobSlot);
AAF_DECLARE_INTERFACE(IAAFStaticMobSlot);
AAF_DECLARE_INTERFACE(IAAFComponent);
AAF_DECLARE_INTERFACE(IAAFSegment);
AAF_DECLARE_INTERFACE(IAAFSequence);
AAF_DECLARE_INTERFACE(IAAFFiller);
AAF_DECLARE_INTERFACE(IAAFSourceReference);
AAF_DECLARE_INTERFACE(IAAFSourceClip);
AAF_DECLARE_INTERFACE(IAAFScopeReference);
AAF_DECLARE_INTERFACE(IAAFNestedScope);
AAF_DECLARE_INTERFACE(IAAFTransition);
AAF_DECLARE_INTERFACE(IAAFOperationGroup);
AAF_DECLARE_INTERFACE(IAAFPulldown);
AAF_DECLARE_INTERFACE(IAAFTimecode);
AAF_DECLARE_INTERFACE(IAAFEvent);
AAF_DECLARE_INTERFACE(IAAFCommentMarker);
AAF_DECLARE_INTERFACE(IAAFDescriptiveMarker);
AAF_DECLARE_INTERFACE(IAAFParameter);
AAF_DECLARE_INTERFACE(IAAFConstantValue);
AAF_DECLARE_INTERFACE(IAAFVaryingValue);
AAF_DECLARE_INTERFACE(IAAFControlPoint);
AAF_DECLARE_INTERFACE(IAAFEssenceDescriptor);
AAF_DECLARE_INTERFACE(IAAFFileDescriptor);
AAF_DECLARE_INTERFACE(IAAFDigitalImageDescriptor);
AAF_DECLARE_INTERFACE(IAAFDigitalImageDescriptor2);
AAF_DECLARE_INTERFACE(IAAFCDCIDescriptor);
AAF_DECLARE_INTERFACE(IAAFSoundDescriptor);
AAF_DECLARE_INTERFACE(IAAFPCMDescriptor);
AAF_DECLARE_INTERFACE(IAAFWAVEDescriptor);
AAF_DECLARE_INTERFACE(IAAFAIFCDescriptor);
AAF_DECLARE_INTERFACE(IAAFPhysicalDescriptor);
AAF_DECLARE_INTERFACE(IAAFTapeDescriptor);
AAF_DECLARE_INTERFACE(IAAFFilmDescriptor);
AAF_DECLARE_INTERFACE(IAAFImportDescriptor);
AAF_DECLARE_INTERFACE(IAAFAuxiliaryDescriptor);
AAF_DECLARE_INTERFACE(IAAFLocator);
AAF_DECLARE_INTERFACE(IAAFNetworkLocator);
AAF_DECLARE_INTERFACE(IAAFTaggedValue);
AAF_DECLARE_INTERFACE(IAAFKLVData);
AAF_DECLARE_INTERFACE(IAAFEssenceData);
AAF_DECLARE_INTERFACE(IAAFEssenceAccess);
AAF_DECLARE_INTERFACE(IAAFEssenceFormat);
AAF_DECLARE_INTERFACE(IAAFPluginManager);

// Enumerators: NextOne gives the next element (AAFRESULT_NO_MORE_OBJECTS at
// the end), Next up to count elements, Skip and Reset move, Clone copies.
#define AAF_DECLARE_ENUM(name, item)                                                       \
  AAF_DECLARE_INTERFACE(name);                                                             \
  struct name : public IUnknown {                                                  \
    AAFMETHOD(NextOne)(item * *ppItem) = 0;                                                \
    AAFMETHOD(Next)(aafUInt32 count, item * *ppItems, aafUInt32 * pFetched) = 0;           \
    AAFMETHOD(Skip)(aafUInt32 count) = 0;                                                  \
    AAFMETHOD(Reset)() = 0;                                                                \
    AAFMETHOD(Clone)(name * *ppEnum) = 0;                                                  \
  }

// The macro uses the item type just as a pointer, so these lines can stand before the item structs
// are defined. Elements handed out by NextOne and Next carry references that the caller releases.
// When fewer than count elements are left, pFetched tells how many entries of the array are valid.
AAF_DECLARE_ENUM(IEnumAAFMobs, IAAFMob);
AAF_DECLARE_ENUM(IEnumAAFMobSlots, IAAFMobSlot);
AAF_DECLARE_ENUM(IEnumAAFComponents, IAAFComponent);
AAF_DECLARE_ENUM(IEnumAAFSegments, IAAFSegment);
AAF_DECLARE_ENUM(IEnumAAFLocators, IAAFLocator);
AAF_DECLARE_ENUM(IEnumAAFParameterDefs, IAAFParameterDef);
AAF_DECLARE_ENUM(IEnumAAFParameters, IAAFParameter);
AAF_DECLARE_ENUM(IEnumAAFControlPoints, IAAFControlPoint);
AAF_DECLARE_ENUM(IEnumAAFProperties, IAAFProperty);
AAF_DECLARE_ENUM(IEnumAAFPropertyDefs, IAAFPropertyDef);
AAF_DECLARE_ENUM(IEnumAAFPropertyValues, IAAFPropertyValue);
AAF_DECLARE_ENUM(IEnumAAFTaggedValues, IAAFTaggedValue);
AAF_DECLARE_ENUM(IEnumAAFKLVData, IAAFKLVData);
AAF_DECLARE_ENUM(IEnumAAFIdentifications, IAAFIdentification);
AAF_DECLARE_ENUM(IEnumAAFDataDefs, IAAFDataDef);
AAF_DECLARE_ENUM(IEnumAAFOperationDefs, IAAFOperationDef);
AAF_DECLARE_ENUM(IEnumAAFCodecDefs, IAAFCodecDef);
AAF_DECLARE_ENUM(IEnumAAFContainerDefs, IAAFContainerDef);
AAF_DECLARE_ENUM(IEnumAAFInterpolationDefs, IAAFInterpolationDef);
AAF_DECLARE_ENUM(IEnumAAFClassDefs, IAAFClassDef);
AAF_DECLARE_ENUM(IEnumAAFTypeDefs, IAAFTypeDef);
AAF_DECLARE_ENUM(IEnumAAFEssenceData, IAAFEssenceData);

// Passing by reference is part of the signature: an implementation of SetLength that takes the
// length by value would be a different method and leave the pure virtual one open.
typedef const aafLength_t& aafLength_constref;
// A bare byte pointer that carries no length; the summary methods of the WAVE and AIFC descriptors
// pass the byte count in front of it.
typedef aafUInt8* aafDataValue_t;

// ---------------------------------------------------------------------------
// Objects, files, header.

struct IAAFObject : public IUnknown {
  // The class definition is the way to the object's property definitions, which serve as keys for
  // the calls below.
  AAFMETHOD(GetDefinition)(IAAFClassDef** ppClassDef) = 0;
  AAFMETHOD(GetProperties)(IEnumAAFProperties** ppEnum) = 0;
  AAFMETHOD(CountProperties)(aafUInt32* pCount) = 0;
  // Properties are addressed by definition object and not by name. The usual path is to take the
  // class definition, find the property with LookupPropertyDef and pass the result here.
  AAFMETHOD(GetPropertyValue)(IAAFPropertyDef* pPropDef, IAAFPropertyValue** ppPropVal) = 0;
  // The value is made beforehand by the property's type definition, for instance with
  // IAAFTypeDefInt::CreateValue, so that its bytes have the layout the property expects.
  AAFMETHOD(SetPropertyValue)(IAAFPropertyDef* pPropDef, IAAFPropertyValue* pPropVal) = 0;
  // Lets a caller tell an optional property that is absent from a real failure before it asks for
  // the value.
  AAFMETHOD(IsPropertyPresent)(IAAFPropertyDef* pPropDef, aafBoolean_t* pResult) = 0;
  // Meant for properties whose definition reports GetIsOptional as true. A required property has
  // to stay, since an object without one makes Save fail.
  AAFMETHOD(RemoveOptionalProperty)(IAAFPropertyDef* pPropDef) = 0;
  AAFMETHOD(CreateOptionalPropertyValue)(IAAFPropertyDef* pPropDef,
                                         IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) = 0;
};

struct IAAFFile : public IUnknown {
  // Writes the whole file (to a temporary name beside it, then renamed).
  AAFMETHOD(Save)() = 0;
  // Ends the file's session; nothing is written that Save did not write.
  AAFMETHOD(Close)() = 0;
  // The header leads to the content, that is mobs, essence data and identifications, while the
  // dictionary leads to the definitions that this content refers to.
  AAFMETHOD(GetHeader)(IAAFHeader** ppHeader) = 0;
  AAFMETHOD(GetRevision)(aafFileRev_t* pRev) = 0;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) = 0;
};

struct IAAFHeader : public IUnknown {
  // Searches by id whatever the kind of mob. The result is the general interface; QueryInterface
  // then shows whether it is a master, source or composition mob.
  AAFMETHOD(LookupMob)(aafMobID_constref mobID, IAAFMob** ppMob) = 0;
  // The kind narrows the count, so it agrees with the length of a GetMobs enumeration just when
  // the search criteria there select the same kind.
  AAFMETHOD(CountMobs)(aafMobKind_t mobKind, aafNumSlots_t* pResult) = 0;
  AAFMETHOD(GetMobs)(aafSearchCrit_t* pSearchCriteria, IEnumAAFMobs** ppEnum) = 0;
  // A mob made by the dictionary is a loose object until it is added here, and Save writes what
  // the header holds. Ids have to be unique in the file, so give a copied mob a new id first.
  AAFMETHOD(AddMob)(IAAFMob* pMob) = 0;
  AAFMETHOD(RemoveMob)(IAAFMob* pMob) = 0;
  AAFMETHOD(CountEssenceData)(aafUInt32* pResult) = 0;
  AAFMETHOD(IsEssenceDataPresent)(aafMobID_constref fileMobID, aafUID_constref fileFormat,
                                  aafBoolean_t* pResult) = 0;
  AAFMETHOD(EnumEssenceData)(IEnumAAFEssenceData** ppEnum) = 0;
  AAFMETHOD(AddEssenceData)(IAAFEssenceData* pEssenceData) = 0;
  AAFMETHOD(RemoveEssenceData)(IAAFEssenceData* pEssenceData) = 0;
  // The id is that of the file source mob, the one GetFileMobID reports, and not the id of the
  // master mob whose clip leads there.
  AAFMETHOD(LookupEssenceData)(aafMobID_constref mobID, IAAFEssenceData** ppEssenceData) = 0;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) = 0;
  // Identifications form a history in which a program that changes a file adds its entry at the
  // end, so the last one names the latest writer.
  AAFMETHOD(GetLastIdentification)(IAAFIdentification** ppIdentification) = 0;
  AAFMETHOD(CountIdentifications)(aafUInt32* pResult) = 0;
  AAFMETHOD(GetIdentifications)(IEnumAAFIdentifications** ppEnum) = 0;
  AAFMETHOD(GetIdentificationAt)(aafUInt32 index, IAAFIdentification** ppIdentification) = 0;
  AAFMETHOD(GetRefImplVersion)(aafProductVersion_t* pVersion) = 0;
  AAFMETHOD(GetFileRevision)(aafVersionType_t* pRevision) = 0;
  AAFMETHOD(GetLastModified)(aafTimeStamp_t* pTimeStamp) = 0;
};

// Extends the first form by appending to its function table. New methods belong at the end here,
// because one added to IAAFHeader would move these entries.
struct IAAFHeader2 : public IAAFHeader {
  AAFMETHOD(GetPrimaryMob)(IAAFMob** ppPrimaryMob) = 0;
  // Names the mob that a reader should start from when the file holds several that could be the
  // main one.
  AAFMETHOD(SetPrimaryMob)(IAAFMob* pPrimaryMob) = 0;
  AAFMETHOD(GetOperationalPattern)(aafUID_t* pPattern) = 0;
  AAFMETHOD(SetOperationalPattern)(aafUID_constref pattern) = 0;
  // Sets EssenceContainers to the container formats of the file's descriptors.
  AAFMETHOD(UpdateEssenceContainers)() = 0;
  AAFMETHOD(CountEssenceContainers)(aafUInt32* pCount) = 0;
  // maxCount is a number of ids and not of bytes, unlike the bufSize of the text getters. Ask
  // CountEssenceContainers first and give an array of that many entries.
  AAFMETHOD(GetEssenceContainers)(aafUInt32 maxCount, aafUID_t* pContainers) = 0;
  AAFMETHOD(IsEssenceContainerPresent)(aafUID_constref container, aafBoolean_t* pResult) = 0;
};

// Offers getters alone: the names and the version come from the aafProductIdentification_t that is
// passed when a new file is opened.
struct IAAFIdentification : public IUnknown {
  AAFMETHOD(GetCompanyName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  // Gives the bytes to allocate for the matching getter, terminator included. A name of four
  // characters needs 20, five units of 4 bytes.
  AAFMETHOD(GetCompanyNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(GetProductName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetProductNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(GetProductVersionString)(aafCharacter* pVersion, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetProductVersionStringBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(GetProductVersion)(aafProductVersion_t* pVersion) = 0;
  AAFMETHOD(GetProductID)(aafUID_t* pProductID) = 0;
  AAFMETHOD(GetDate)(aafTimeStamp_t* pTimestamp) = 0;
  AAFMETHOD(GetRefImplVersion)(aafProductVersion_t* pVersion) = 0;
  AAFMETHOD(GetPlatform)(aafCharacter* pPlatform, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetPlatformBufLen)(aafUInt32* pBufSize) = 0;
  // Differs from the product id: the product id stays the same for one program, while the
  // generation id marks one particular round of changes to the file.
  AAFMETHOD(GetGenerationID)(aafUID_t* pGeneration) = 0;
};

// ---------------------------------------------------------------------------
// Dictionary and meta definitions.

struct IAAFDictionary : public IUnknown {
  // A new object of a concrete class of the dictionary.
  AAFMETHOD(CreateInstance)(aafUID_constref classId, REFIID riid, IUnknown** ppvObject) = 0;
  // A new meta definition (class, property or type definition) to initialise and register.
  AAFMETHOD(CreateMetaInstance)(aafUID_constref classId, REFIID riid, IUnknown** ppMetaObject) = 0;
  // A class goes in after its required properties have been added, since RegisterNewPropertyDef
  // works on classes that are not registered yet.
  AAFMETHOD(RegisterClassDef)(IAAFClassDef* pClassDef) = 0;
  AAFMETHOD(LookupClassDef)(aafUID_constref classId, IAAFClassDef** ppClassDef) = 0;
  AAFMETHOD(GetClassDefs)(IEnumAAFClassDefs** ppEnum) = 0;
  AAFMETHOD(CountClassDefs)(aafUInt32* pResult) = 0;
  // Register a type before the property and parameter definitions that name it, and the element
  // type of an array before the array itself.
  AAFMETHOD(RegisterTypeDef)(IAAFTypeDef* pTypeDef) = 0;
  AAFMETHOD(LookupTypeDef)(aafUID_constref typeId, IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetTypeDefs)(IEnumAAFTypeDefs** ppEnum) = 0;
  AAFMETHOD(CountTypeDefs)(aafUInt32* pResult) = 0;
  AAFMETHOD(RegisterDataDef)(IAAFDataDef* pDataDef) = 0;
  AAFMETHOD(LookupDataDef)(aafUID_constref dataDefId, IAAFDataDef** ppDataDef) = 0;
  AAFMETHOD(GetDataDefs)(IEnumAAFDataDefs** ppEnum) = 0;
  AAFMETHOD(CountDataDefs)(aafUInt32* pResult) = 0;
  // An operation group refers to its operation definition, so the definition has to be in the
  // dictionary first. Trying LookupOperationDef before registering lets a second effect of the
  // same kind share the entry instead of adding the id twice.
  AAFMETHOD(RegisterOperationDef)(IAAFOperationDef* pOperationDef) = 0;
  AAFMETHOD(LookupOperationDef)(aafUID_constref operationId, IAAFOperationDef** ppOperationDef) = 0;
  AAFMETHOD(GetOperationDefs)(IEnumAAFOperationDefs** ppEnum) = 0;
  AAFMETHOD(CountOperationDefs)(aafUInt32* pResult) = 0;
  // This makes the parameter known to the file. Tying it to an effect is a separate step,
  // IAAFOperationDef::AddParameterDef, so that several operations can share one definition.
  AAFMETHOD(RegisterParameterDef)(IAAFParameterDef* pParmDef) = 0;
  AAFMETHOD(LookupParameterDef)(aafUID_constref parameterId, IAAFParameterDef** ppParmDef) = 0;
  AAFMETHOD(GetParameterDefs)(IEnumAAFParameterDefs** ppEnum) = 0;
  AAFMETHOD(CountParameterDefs)(aafUInt32* pResult) = 0;
  AAFMETHOD(RegisterCodecDef)(IAAFCodecDef* pCodecDef) = 0;
  AAFMETHOD(LookupCodecDef)(aafUID_constref codecId, IAAFCodecDef** ppCodecDef) = 0;
  AAFMETHOD(GetCodecDefs)(IEnumAAFCodecDefs** ppEnum) = 0;
  AAFMETHOD(CountCodecDefs)(aafUInt32* pResult) = 0;
  // The registered definition is what IAAFFileDescriptor::SetContainerFormat then points to.
  AAFMETHOD(RegisterContainerDef)(IAAFContainerDef* pContainerDef) = 0;
  AAFMETHOD(LookupContainerDef)(aafUID_constref containerId, IAAFContainerDef** ppContainerDef) = 0;
  AAFMETHOD(GetContainerDefs)(IEnumAAFContainerDefs** ppEnum) = 0;
  AAFMETHOD(CountContainerDefs)(aafUInt32* pResult) = 0;
  // A varying parameter takes one of these in its Initialize, so the definition has to be found or
  // registered before the effect's curve is built.
  AAFMETHOD(RegisterInterpolationDef)(IAAFInterpolationDef* pInterpolationDef) = 0;
  AAFMETHOD(LookupInterpolationDef)(aafUID_constref interpolationId,
                                    IAAFInterpolationDef** ppInterpolationDef) = 0;
  AAFMETHOD(GetInterpolationDefs)(IEnumAAFInterpolationDefs** ppEnum) = 0;
  AAFMETHOD(CountInterpolationDefs)(aafUInt32* pResult) = 0;
};

// The view that class, property and type definitions have in common. There is a setter for the
// description but none for the name or the id, because those are fixed when the definition is
// made.
struct IAAFMetaDefinition : public IUnknown {
  AAFMETHOD(GetAUID)(aafUID_t* pAuid) = 0;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(GetDescription)(aafCharacter* pDescription, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetDescriptionBufLen)(aafUInt32* pBufSize) = 0;
};

// A new class is built in a set order: CreateMetaInstance, Initialize with the parent,
// RegisterNewPropertyDef for its own properties, then RegisterClassDef. Later additions have to be
// optional, since objects that exist already would lack a required one.
struct IAAFClassDef : public IUnknown {
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  // With isConcrete false the class serves as a parent alone, because the dictionary's
  // CreateInstance makes objects of concrete classes.
  AAFMETHOD(Initialize)(aafUID_constref classID, IAAFClassDef* pParentClass,
                        aafCharacter_constptr pClassName, aafBoolean_t isConcrete) = 0;
  AAFMETHOD(GetPropertyDefs)(IEnumAAFPropertyDefs** ppEnum) = 0;
  AAFMETHOD(CountPropertyDefs)(aafUInt32* pCount) = 0;
  // A new property of a class that is not registered yet.
  AAFMETHOD(RegisterNewPropertyDef)(aafUID_constref id, aafCharacter_constptr pName,
                                    IAAFTypeDef* pTypeDef, aafBoolean_t isOptional,
                                    aafBoolean_t isUniqueIdentifier,
                                    IAAFPropertyDef** ppPropDef) = 0;
  // A new optional property of any class; it gets a local id of the file
  // (counting down from 0xFFFF) and is stored in the file's MetaDictionary.
  AAFMETHOD(RegisterOptionalPropertyDef)(aafUID_constref id, aafCharacter_constptr pName,
                                         IAAFTypeDef* pTypeDef, IAAFPropertyDef** ppPropDef) = 0;
  // The property of this class or of one of its ancestors.
  AAFMETHOD(LookupPropertyDef)(aafUID_constref propID, IAAFPropertyDef** ppPropDef) = 0;
  // A walk up the inheritance chain should use IsRoot as its end test.
  AAFMETHOD(GetParent)(IAAFClassDef** ppClassDef) = 0;
  AAFMETHOD(IsConcrete)(aafBoolean_t* pResult) = 0;
  AAFMETHOD(IsRoot)(aafBoolean_t* pIsRoot) = 0;
  AAFMETHOD(IsUniquelyIdentified)(aafBoolean_t* pIsUniquelyIdentified) = 0;
  // Has an answer when a property was registered with isUniqueIdentifier set. Ask
  // IsUniquelyIdentified first; weak references depend on such an identifier to find their target.
  AAFMETHOD(GetUniqueIdentifier)(IAAFPropertyDef** ppUniqueIdentifier) = 0;
  // The class is known from this definition, so the interface id is the one thing left to choose.
  // The new object still needs its own Initialize where its interface has one.
  AAFMETHOD(CreateInstance)(REFIID riid, IUnknown** ppvObject) = 0;
};

// Has no Initialize: a property definition comes into being through the two Register calls of
// IAAFClassDef, which tie it to its class.
struct IAAFPropertyDef : public IUnknown {
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(GetTypeDef)(IAAFTypeDef** ppTypeDef) = 0;
  // Decides whether RemoveOptionalProperty may be used and whether an object may be saved without
  // the property.
  AAFMETHOD(GetIsOptional)(aafBoolean_t* pIsOptional) = 0;
  AAFMETHOD(GetIsUniqueIdentifier)(aafBoolean_t* pIsUniqueIdentifier) = 0;
  // The local id of the property in this file.
  AAFMETHOD(GetLocalID)(aafUInt16* pLocalID) = 0;
};

struct IAAFTypeDef : public IUnknown {
  // The category tells which of the type interfaces to ask for with QueryInterface. A renamed type
  // reports itself as a rename, so code that wants the real kind has to follow GetBaseType first.
  AAFMETHOD(GetTypeCategory)(aafTypeCategory_t* pTid) = 0;
};

// Derives from IAAFTypeDef, so the category can be read from the same pointer without another
// QueryInterface.
struct IAAFTypeDefInt : public IAAFTypeDef {
  // intSize is given in bytes, so a 32-bit integer is 4. Together with the sign it sets the range
  // against which later values are checked.
  AAFMETHOD(Initialize)(aafUID_constref id, aafUInt8 intSize, aafBoolean_t isSigned,
                        aafCharacter_constptr pTypeName) = 0;
  // Values are native integers of valSize bytes (1, 2, 4 or 8), widened or
  // narrowed to the type's size; a value that does not fit fails.
  AAFMETHOD(CreateValue)(aafMemPtr_t pVal, aafUInt32 valSize, IAAFPropertyValue** ppPropVal) = 0;
  // valSize is the size of the caller's variable and not of the type. A stored 300 can be read
  // with valSize 4, which widens it, but not with valSize 1, where it does not fit.
  AAFMETHOD(GetInteger)(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) = 0;
  AAFMETHOD(SetInteger)(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) = 0;
  AAFMETHOD(GetSize)(aafUInt32* pSize) = 0;
  AAFMETHOD(IsSigned)(aafBoolean_t* pSigned) = 0;
};

struct IAAFTypeDefCharacter : public IAAFTypeDef {
  // Holds a single aafCharacter. A text needs IAAFTypeDefString, which keeps many of them in one
  // value.
  AAFMETHOD(CreateValueFromCharacter)(aafCharacter character, IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetCharacter)(IAAFPropertyValue* pPropVal, aafCharacter* pCharacter) = 0;
  AAFMETHOD(SetCharacter)(IAAFPropertyValue* pPropVal, aafCharacter character) = 0;
};

struct IAAFTypeDefString : public IAAFTypeDef {
  // pTypeDef is the type of one element, a character type, and not a string type.
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetCount)(IAAFPropertyValue* pPropVal, aafUInt32* pCount) = 0;
  // pInitData holds aafCharacter units (dataSize bytes); a zero ends the text.
  AAFMETHOD(CreateValueFromCString)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                    IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(SetCString)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
  // bufferSize counts bytes while GetCount answers in elements, so multiply by the element size, 4
  // for aafCharacter.
  AAFMETHOD(GetElements)(IAAFPropertyValue* pInPropVal, aafMemPtr_t pBuffer,
                         aafUInt32 bufferSize) = 0;
};

struct IAAFTypeDefRecord : public IAAFTypeDef {
  // The types and the names are parallel arrays of numMembers entries. Their order becomes the
  // index that GetMemberType, GetMemberName and GetValue take.
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef** ppMemberTypes,
                        aafString_t* pMemberNames, aafUInt32 numMembers,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetMemberType)(aafUInt32 index, IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetMemberName)(aafUInt32 index, aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetMemberNameBufLen)(aafUInt32 index, aafUInt32* pLen) = 0;
  AAFMETHOD(GetCount)(aafUInt32* pCount) = 0;
  // The struct is the native C layout of the record (aafRational_t, aafUID_t ...).
  AAFMETHOD(CreateValueFromStruct)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                   IAAFPropertyValue** ppPropVal) = 0;
  // Copies the whole record into a native struct, so dataSize should be the sizeof of that struct:
  // 8 for an aafRational_t, which is two 32-bit integers.
  AAFMETHOD(GetStruct)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
  AAFMETHOD(SetStruct)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
  // Takes one member out as a property value of its own, which is then read through the interface
  // of the member's type.
  AAFMETHOD(GetValue)(IAAFPropertyValue* pPropValRecord, aafUInt32 index,
                      IAAFPropertyValue** ppPropVal) = 0;
};

// The elements are integers with names. There is no call to add one here, in contrast to the
// extensible form below.
struct IAAFTypeDefEnum : public IAAFTypeDef {
  AAFMETHOD(GetElementType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(CountElements)(aafUInt32* pCount) = 0;
  AAFMETHOD(GetElementValue)(aafUInt32 index, aafInt64* pOutValue) = 0;
  AAFMETHOD(GetElementName)(aafUInt32 index, aafCharacter* pOutValue, aafUInt32 bufSize) = 0;
  // The value arrives as 64 bits whatever integer type lies beneath, so the caller need not look
  // up GetElementType first.
  AAFMETHOD(GetIntegerValue)(IAAFPropertyValue* pPropValue, aafInt64* pValueOut) = 0;
  AAFMETHOD(SetIntegerValue)(IAAFPropertyValue* pPropValue, aafInt64 value) = 0;
};

// An enumeration whose elements are 16-byte ids. Programs can add their own values without
// agreeing on numbers, because ids made independently do not collide.
struct IAAFTypeDefExtEnum : public IAAFTypeDef {
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(CountElements)(aafUInt32* pCount) = 0;
  AAFMETHOD(GetElementValue)(aafUInt32 index, aafUID_t* pOutValue) = 0;
  AAFMETHOD(GetElementName)(aafUInt32 index, aafCharacter* pOutValue, aafUInt32 bufSize) = 0;
  // Changes the type for the whole file. Append the element before values that use its id are
  // stored, so that a reader can find the name.
  AAFMETHOD(AppendElement)(aafUID_constref value, aafCharacter_constptr pName) = 0;
  AAFMETHOD(CreateValueFromAUID)(aafUID_constref value, IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetAUIDValue)(IAAFPropertyValue* pPropValue, aafUID_t* pValueOut) = 0;
  AAFMETHOD(SetAUIDValue)(IAAFPropertyValue* pPropValue, aafUID_constref value) = 0;
};

// The number of elements belongs to the type, which is why Initialize takes it and GetCount below
// needs no value.
struct IAAFTypeDefFixedArray : public IAAFTypeDef {
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef, aafUInt32 nElements,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetCount)(aafUInt32* pCount) = 0;
  // The data has to cover the whole array: four 32-bit integers need an initDataSize of 16.
  AAFMETHOD(CreateValueFromCArray)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                   IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetElementValue)(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                             IAAFPropertyValue** ppOutPropVal) = 0;
  AAFMETHOD(GetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
  AAFMETHOD(SetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
};

// The length belongs to the value, so GetCount here takes the value whose elements are to be
// counted.
struct IAAFTypeDefVariableArray : public IAAFTypeDef {
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetCount)(IAAFPropertyValue* pPropVal, aafUInt32* pCount) = 0;
  // The member is a property value of the element type, made by that type's own interface, and not
  // a pointer to raw bytes.
  AAFMETHOD(AppendElement)(IAAFPropertyValue* pInPropVal, IAAFPropertyValue* pMemberPropVal) = 0;
  AAFMETHOD(InsertElement)(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                           IAAFPropertyValue* pMemberPropVal) = 0;
  // Later elements move down by one, so a loop that removes several should run from the highest
  // index to the lowest.
  AAFMETHOD(RemoveElement)(IAAFPropertyValue* pInPropVal, aafUInt32 index) = 0;
  AAFMETHOD(CreateEmptyValue)(IAAFPropertyValue** ppPropVal) = 0;
  // The number of elements follows from the size: 12 bytes of a 32-bit integer type make three
  // elements.
  AAFMETHOD(CreateValueFromCArray)(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                   IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetElementValue)(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                             IAAFPropertyValue** ppOutPropVal) = 0;
  AAFMETHOD(GetElements)(IAAFPropertyValue* pPropVal, IEnumAAFPropertyValues** ppEnum) = 0;
  AAFMETHOD(GetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
  AAFMETHOD(SetCArray)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData, aafUInt32 dataSize) = 0;
};

// Has no index calls, because the order of a set carries no meaning. Look for an element by its
// content or identifier and not by its place in an enumeration.
struct IAAFTypeDefSet : public IAAFTypeDef {
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pTypeDef,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetElementType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(AddElement)(IAAFPropertyValue* pSetPropertyValue,
                        IAAFPropertyValue* pElementPropertyValue) = 0;
  AAFMETHOD(GetCount)(IAAFPropertyValue* pSetPropertyValue, aafUInt32* pCount) = 0;
  AAFMETHOD(GetElements)(IAAFPropertyValue* pSetPropertyValue,
                         IEnumAAFPropertyValues** ppEnum) = 0;
  AAFMETHOD(CreateEmptyValue)(IAAFPropertyValue** ppPropVal) = 0;
};

// Gives an existing type a second identity with its own id and name, while the stored form stays
// that of the base type.
struct IAAFTypeDefRename : public IAAFTypeDef {
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFTypeDef* pBaseType,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(GetBaseType)(IAAFTypeDef** ppBaseType) = 0;
  // Turns a value of the renamed type into one of the base type, so that the interface of the base
  // type can read it.
  AAFMETHOD(GetBaseValue)(IAAFPropertyValue* pInPropVal, IAAFPropertyValue** ppOutPropVal) = 0;
};

// In the AAF model a strong reference owns its target, which lives in one parent. The same object
// cannot be put in two places; make a second object instead.
struct IAAFTypeDefStrongObjRef : public IAAFTypeDef {
  // pObjType sets the class that targets must belong to, either directly or by inheritance.
  AAFMETHOD(Initialize)(aafUID_constref id, IAAFClassDef* pObjType,
                        aafCharacter_constptr pTypeName) = 0;
  AAFMETHOD(CreateValue)(IUnknown* pObj, IAAFPropertyValue** ppPropVal) = 0;
  AAFMETHOD(GetObjectType)(IAAFClassDef** ppObjType) = 0;
  // The iid selects the interface that is returned, so a caller that needs the mob view can ask
  // for IAAFMob directly instead of going through IUnknown.
  AAFMETHOD(GetObject)(IAAFPropertyValue* pPropVal, REFIID iid, IUnknown** ppObject) = 0;
  AAFMETHOD(SetObject)(IAAFPropertyValue* pPropVal, IUnknown* pObject) = 0;
};

// A weak reference names an object that is owned elsewhere, such as a definition in the
// dictionary, by its unique identifier. The target therefore has to be in place before the
// reference is set.
struct IAAFTypeDefWeakObjRef : public IAAFTypeDef {
  AAFMETHOD(GetObjectType)(IAAFClassDef** ppObjType) = 0;
  AAFMETHOD(GetObject)(IAAFPropertyValue* pPropVal, REFIID iid, IUnknown** ppObject) = 0;
  AAFMETHOD(SetObject)(IAAFPropertyValue* pPropVal, IUnknown* pObject) = 0;
};

struct IAAFTypeDefIndirect : public IAAFTypeDef {
  // Data in the native layout of pActualType.
  AAFMETHOD(CreateValueFromActualData)(IAAFTypeDef* pActualType, aafMemPtr_t pInitData,
                                       aafUInt32 initDataSize,
                                       IAAFPropertyValue** ppIndirectPropVal) = 0;
  // An indirect value carries its own type. Read the type first, then the size, then the data,
  // since the bytes mean nothing without the layout they follow.
  AAFMETHOD(GetActualType)(IAAFPropertyValue* pIndirectPropVal, IAAFTypeDef** pActualType) = 0;
  AAFMETHOD(GetActualSize)(IAAFPropertyValue* pIndirectPropVal, aafUInt32* pActualSize) = 0;
  AAFMETHOD(GetActualData)(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                           aafUInt32 dataSize) = 0;
};

// Adds no methods. The separate interface id is what lets QueryInterface tell an opaque type from
// a plain indirect one.
struct IAAFTypeDefOpaque : public IAAFTypeDefIndirect {};

struct IAAFTypeDefStream : public IAAFTypeDef {
  // The size has 64 bits because a stream is kept outside the object's inline values and is not
  // bound by their limit of 65535 bytes.
  AAFMETHOD(GetSize)(IAAFPropertyValue* pStreamPropertyValue, aafInt64* pSize) = 0;
};

// Offers no access to the data itself. GetType leads to the type definition, whose interface then
// reads or changes the value.
struct IAAFPropertyValue : public IUnknown {
  AAFMETHOD(GetType)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(IsDefinedType)(aafBoolean_t* pIsDefined) = 0;
};

// The pair that IAAFObject::GetProperties lists. With the definition at hand, code can walk
// through an object without knowing its class in advance.
struct IAAFProperty : public IUnknown {
  AAFMETHOD(GetDefinition)(IAAFPropertyDef** ppPropDef) = 0;
  AAFMETHOD(GetValue)(IAAFPropertyValue** ppValue) = 0;
};

// ---------------------------------------------------------------------------
// Definitions.

struct IAAFDefObject : public IUnknown {
  // Definitions are matched by this id; the name is for people and may differ between programs.
  // The id has no setter, as it is given to Initialize of the specific definition.
  AAFMETHOD(GetAUID)(aafUID_t* pAuid) = 0;
  AAFMETHOD(SetName)(aafCharacter_constptr pName) = 0;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(GetDescription)(aafCharacter* pDescription, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetDescriptionBufLen)(aafUInt32* pBufSize) = 0;
};

struct IAAFDataDef : public IUnknown {
  // The id decides what kind of data this is, and the questions below are answered for that kind.
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(IsPictureKind)(aafBoolean_t* bIsPictureKind) = 0;
  AAFMETHOD(IsMatteKind)(aafBoolean_t* bIsMatteKind) = 0;
  AAFMETHOD(IsPictureWithMatteKind)(aafBoolean_t* bIsPictureWithMatteKind) = 0;
  AAFMETHOD(IsSoundKind)(aafBoolean_t* bIsSoundKind) = 0;
  AAFMETHOD(IsTimecodeKind)(aafBoolean_t* bIsTimecodeKind) = 0;
  AAFMETHOD(IsEdgecodeKind)(aafBoolean_t* bIsEdgecodeKind) = 0;
  AAFMETHOD(IsDescriptiveMetadataKind)(aafBoolean_t* bIsDescriptiveMetadataKind) = 0;
  AAFMETHOD(IsDataDefOf)(IAAFDataDef* pDataDef, aafBoolean_t* bIsDataDefOf) = 0;
  // Wider than IsDataDefOf, which asks for the same kind. This is the direction a sequence needs,
  // where the component's kind has to convert to the sequence's kind; the From form asks the same
  // from the other end.
  AAFMETHOD(DoesDataDefConvertTo)(IAAFDataDef* pDataDef, aafBoolean_t* bDoesConvertTo) = 0;
  AAFMETHOD(DoesDataDefConvertFrom)(IAAFDataDef* pDataDef, aafBoolean_t* bDoesConvertFrom) = 0;
};

struct IAAFOperationDef : public IUnknown {
  // Sets the identity alone. Data kind, category, number of inputs and parameters follow through
  // the setters below, best before groups start to use the definition.
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppDataDef) = 0;
  AAFMETHOD(SetDataDef)(IAAFDataDef* pDataDef) = 0;
  AAFMETHOD(IsTimeWarp)(aafBoolean_t* bIsTimeWarp) = 0;
  // A time warp changes the speed, so the length of the group and of its input may differ: at
  // double speed 50 output frames use up 100 input frames.
  AAFMETHOD(SetIsTimeWarp)(aafBoolean_t isTimeWarp) = 0;
  AAFMETHOD(GetCategory)(aafUID_t* pValue) = 0;
  AAFMETHOD(SetCategory)(aafUID_constref value) = 0;
  AAFMETHOD(GetNumberInputs)(aafInt32* pNumberInputs) = 0;
  // Signed because the AAF model uses -1 for an operation that takes a varying number of inputs.
  // For a dissolve the number is 2.
  AAFMETHOD(SetNumberInputs)(aafInt32 numberInputs) = 0;
  AAFMETHOD(GetBypass)(aafUInt32* pBypass) = 0;
  // Names the input to show when the effect itself cannot be played. The AAF model counts these
  // inputs from 1.
  AAFMETHOD(SetBypass)(aafUInt32 bypass) = 0;
  // The parameter definition has to be in the dictionary already. A group can then look up its
  // parameter by the same id.
  AAFMETHOD(AddParameterDef)(IAAFParameterDef* pParameterDef) = 0;
  AAFMETHOD(GetParameterDefs)(IEnumAAFParameterDefs** ppEnum) = 0;
  AAFMETHOD(CountParameterDefs)(aafUInt32* pResult) = 0;
  AAFMETHOD(LookupParameterDef)(aafUID_constref parameterDefId,
                                IAAFParameterDef** ppParameterDef) = 0;
};

struct IAAFParameterDef : public IUnknown {
  // pType fixes the layout of the values given later to constant values and control points. With a
  // rational type a value is 8 bytes, numerator first.
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription, IAAFTypeDef* pType) = 0;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) = 0;
  // A text for the user interface, such as a unit name. It does not scale the stored value.
  AAFMETHOD(SetDisplayUnits)(aafCharacter_constptr pDisplayUnits) = 0;
  AAFMETHOD(GetDisplayUnits)(aafCharacter* pDisplayUnits, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetDisplayUnitsBufLen)(aafUInt32* pLen) = 0;
};

struct IAAFContainerDef : public IUnknown {
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) = 0;
  // Tells whether the container format marks the essence inside it with the id of its mob, so that
  // a reader can check that it has found the right medium.
  AAFMETHOD(EssenceIsIdentified)(aafBoolean_t* pEssenceIsIdentified) = 0;
  AAFMETHOD(SetEssenceIsIdentified)(aafBoolean_t essenceIsIdentified) = 0;
};

struct IAAFCodecDef : public IUnknown {
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) = 0;
  AAFMETHOD(IsEssenceKindSupported)(IAAFDataDef* pEssenceKind, aafBoolean_t* pIsSupported) = 0;
  // A codec may handle several kinds of data, so this adds to a list; call it again for a further
  // kind, such as sound beside picture.
  AAFMETHOD(AddEssenceKind)(IAAFDataDef* pEssenceKind) = 0;
  AAFMETHOD(CountEssenceKinds)(aafUInt32* pResult) = 0;
  AAFMETHOD(GetEssenceKinds)(IEnumAAFDataDefs** ppEnum) = 0;
  AAFMETHOD(AreThereFlavours)(aafBoolean_t* pResult) = 0;
  AAFMETHOD(GetFileDescriptorClass)(IAAFClassDef** ppClass) = 0;
  // Tells which descriptor class goes with the codec. IAAFMasterMob::CreateEssence gives the new
  // file mob a descriptor that suits its codec.
  AAFMETHOD(SetFileDescriptorClass)(IAAFClassDef* pClass) = 0;
};

struct IAAFInterpolationDef : public IUnknown {
  // The definition names a rule, such as linear, by its id. The arithmetic between two control
  // points is left to the program that reads the curve.
  AAFMETHOD(Initialize)(aafUID_constref id, aafCharacter_constptr pName,
                        aafCharacter_constptr pDescription) = 0;
};

// ---------------------------------------------------------------------------
// Mobs and slots.

struct IAAFMob : public IUnknown {
  // This id ties the file together: source clips store it, so it has to stay the same for as long
  // as other mobs refer to it. Names may repeat and take no part in references.
  AAFMETHOD(GetMobID)(aafMobID_t* pMobID) = 0;
  // Fails with AAFRESULT_DUPLICATE_MOBID when the file already holds a mob
  // with that id (the mob itself included).
  AAFMETHOD(SetMobID)(aafMobID_constref mobID) = 0;
  AAFMETHOD(SetName)(aafCharacter_constptr pName) = 0;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  // Bytes of the name with its terminator; 0 when the mob has no name.
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(CountSlots)(aafNumSlots_t* pNumSlots) = 0;
  // The slot gets its segment and its id through IAAFMobSlot. Source clips refer to the id, so it
  // has to be unique within the mob.
  AAFMETHOD(AppendSlot)(IAAFMobSlot* pSlot) = 0;
  AAFMETHOD(PrependSlot)(IAAFMobSlot* pSlot) = 0;
  AAFMETHOD(InsertSlotAt)(aafUInt32 index, IAAFMobSlot* pSlot) = 0;
  AAFMETHOD(RemoveSlotAt)(aafUInt32 index) = 0;
  // Finds by position, whereas LookupSlot finds by id. The two are independent: after
  // InsertSlotAt(0) the former first slot has index 1 and still its old id.
  AAFMETHOD(GetSlotAt)(aafUInt32 index, IAAFMobSlot** ppSlot) = 0;
  AAFMETHOD(GetSlots)(IEnumAAFMobSlots** ppEnum) = 0;
  // AAFRESULT_SLOT_NOT_FOUND when no slot has that id.
  AAFMETHOD(LookupSlot)(aafSlotID_t slotId, IAAFMobSlot** ppSlot) = 0;
  // Every source reference of the mob's slots to oldMobID now refers to newMobID.
  AAFMETHOD(ChangeRef)(aafMobID_constref oldMobID, aafMobID_constref newMobID) = 0;
  AAFMETHOD(GetModTime)(aafTimeStamp_t* pLastModified) = 0;
  // Programs compare this time to decide which of two copies of a mob with the same id is the
  // newer one.
  AAFMETHOD(SetModTime)(const aafTimeStamp_t& modTime) = 0;
  AAFMETHOD(GetCreateTime)(aafTimeStamp_t* pCreationTime) = 0;
  AAFMETHOD(SetCreateTime)(const aafTimeStamp_t& createTime) = 0;
  // A tagged value (name, String value) in UserComments; an existing comment
  // of that name gets the new value.
  AAFMETHOD(AppendComment)(aafCharacter* pCategory, aafCharacter_constptr pComment) = 0;
  AAFMETHOD(CountComments)(aafUInt32* pNumComments) = 0;
  AAFMETHOD(GetComments)(IEnumAAFTaggedValues** ppEnum) = 0;
  // Makes the slot, fills in its rate, segment, id, name and origin, and appends it, all in one
  // call. The slot handed back carries a reference that the caller has to release, even if it has
  // no further use for it.
  AAFMETHOD(AppendNewTimelineSlot)(aafRational_t editRate, IAAFSegment* pSegment,
                                   aafSlotID_t slotID, aafCharacter_constptr pSlotName,
                                   aafPosition_t origin, IAAFTimelineMobSlot** ppNewSlot) = 0;
  // Attaches private bytes under a 16-byte key, so that readers can skip data whose key they do
  // not know.
  AAFMETHOD(AppendKLVData)(IAAFKLVData* pData) = 0;
  AAFMETHOD(CountKLVData)(aafUInt32* pNumData) = 0;
  AAFMETHOD(GetKLVData)(IEnumAAFKLVData** ppEnum) = 0;
};

struct IAAFMob2 : public IAAFMob {
  // Attributes are name and value pairs meant for programs, kept apart from the comments that
  // users write and see.
  AAFMETHOD(AppendAttribute)(aafCharacter_constptr pName, aafCharacter_constptr pValue) = 0;
  AAFMETHOD(CountAttributes)(aafUInt32* pNumAttributes) = 0;
  AAFMETHOD(GetAttributes)(IEnumAAFTaggedValues** ppEnum) = 0;
  // Marks the role of the mob, such as a top-level composition or a subclip, which its class alone
  // does not tell.
  AAFMETHOD(SetUsageCode)(aafUID_constref usageCode) = 0;
  AAFMETHOD(GetUsageCode)(aafUID_t* pUsageCode) = 0;
  // Like the timeline form, but for a segment made of events, which carry positions of their own
  // instead of following on from one another.
  AAFMETHOD(AppendNewEventSlot)(aafRational_t editRate, IAAFSegment* pSegment,
                                aafSlotID_t slotID, aafCharacter_constptr pSlotName,
                                aafPosition_t origin, IAAFEventMobSlot** ppNewSlot) = 0;
};

// The middle link of the usual chain: a composition's clip refers to a master mob, whose clip
// refers to a file source mob, whose clip in turn refers to a tape, film or import source.
struct IAAFMasterMob : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // A timeline slot (masterSlotID, the source slot's edit rate and length)
  // holding a source clip of sourceSlotID in pSourceMob.
  AAFMETHOD(AddMasterSlot)(IAAFDataDef* pDataDef, aafSlotID_t sourceSlotID,
                           IAAFSourceMob* pSourceMob, aafSlotID_t masterSlotID,
                           aafCharacter_constptr pSlotName) = 0;
  // Gives the upper bound for the index of GetRepresentation, which counts from 0.
  AAFMETHOD(GetNumRepresentations)(aafSlotID_t slotID, aafNumSlots_t* pNumReps) = 0;
  // The slot's segment (index 0), or the index-th choice of an essence group.
  AAFMETHOD(GetRepresentation)(aafSlotID_t slotID, aafUInt32 index,
                               IAAFSegment** ppSourceClip) = 0;
  // Picks among the choices by what the caller wants, such as quality or speed, where
  // GetRepresentation picks by number.
  AAFMETHOD(GetCriteriaSegment)(aafSlotID_t slotID, aafMediaCriteria_t* pCriteria,
                                IAAFSegment** ppSegment) = 0;
  // The length is counted in units of the given edit rate, so the rate and the length have to be
  // converted together: 100 at 25/1 is the same time as 200 at 50/1.
  AAFMETHOD(NewPhysSourceRef)(aafRational_t editrate, aafSlotID_t aMobSlot,
                              IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                              aafLength_t srcRefLength) = 0;
  AAFMETHOD(AppendPhysSourceReference)(aafRational_t editrate, aafSlotID_t aMobSlot,
                                       IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                       aafLength_t srcRefLength) = 0;
  // Embedded essence for slot masterSlotID: a new file source mob (descriptor
  // of the codec, slot 1), a new master slot referencing it and an essence
  // data object in the file; the access writes the samples. Only essence in
  // this file (no destination locator, fileFormat zero or the AAF container).
  AAFMETHOD(CreateEssence)(aafSlotID_t masterSlotID, IAAFDataDef* pMediaKind,
                           aafUID_constref codecID, aafRational_t editRate,
                           aafRational_t samplerate, aafCompressEnable_t enable,
                           IAAFLocator* destination, aafUID_constref fileFormat,
                           IAAFEssenceAccess** access) = 0;
};

// Stands for one source of a medium. The descriptor decides which sort it is: with a file
// descriptor the mob is a media file, with a tape descriptor a tape.
struct IAAFSourceMob : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  AAFMETHOD(GetEssenceDescriptor)(IAAFEssenceDescriptor** ppEssence) = 0;
  // Set it before saving, because a source mob without a descriptor is incomplete in the AAF
  // model.
  AAFMETHOD(SetEssenceDescriptor)(IAAFEssenceDescriptor* pEssence) = 0;
  // Ends the chain of sources: the slot gets a clip that refers to no mob, which says that nothing
  // earlier is known. Tape mobs commonly end this way.
  AAFMETHOD(AddNilReference)(aafSlotID_t slotID, aafLength_t length, IAAFDataDef* pDataDef,
                             aafRational_t editRate) = 0;
  // startTC holds the first frame as a count together with the frame rate and drop flag. The
  // 32-bit length is ample: a whole day at 25 frames per second is 2160000 frames.
  AAFMETHOD(AppendTimecodeSlot)(aafRational_t editrate, aafInt32 slotID, aafTimecode_t startTC,
                                aafFrameLength_t length32) = 0;
  // The slot's segment becomes a source clip of ref (a new timeline slot
  // when the mob has no slot aMobSlot).
  AAFMETHOD(NewPhysSourceRef)(aafRational_t editrate, aafSlotID_t aMobSlot,
                              IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                              aafLength_t srcRefLength) = 0;
  // Adds a further clip in the slot, where NewPhysSourceRef makes its clip the slot's segment. It
  // suits a file that was recorded from several stretches of tape.
  AAFMETHOD(AppendPhysSourceReference)(aafRational_t editrate, aafSlotID_t aMobSlot,
                                       IAAFDataDef* pEssenceKind, aafSourceRef_t ref,
                                       aafLength_t srcRefLength) = 0;
};

struct IAAFCompositionMob : public IUnknown {
  // The name is given here as an argument, unlike the Initialize of the master and source mobs,
  // which takes none.
  AAFMETHOD(Initialize)(aafCharacter_constptr pName) = 0;
  AAFMETHOD(GetDefaultFade)(aafLength_t* pFadeLength, aafFadeType_t* pFadeType,
                            aafRational_t* pFadeEditUnit) = 0;
  // The length counts in units of fadeEditUnit and not in those of a slot: 10 at 25/1 is 0.4
  // seconds.
  AAFMETHOD(SetDefaultFade)(aafLength_t fadeLength, aafFadeType_t fadeType,
                            aafRational_t fadeEditUnit) = 0;
};

struct IAAFMobSlot : public IUnknown {
  AAFMETHOD(SetName)(aafCharacter_constptr pName) = 0;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) = 0;
  AAFMETHOD(GetSegment)(IAAFSegment** ppResult) = 0;
  // A slot has one segment. Several clips in a row go into an IAAFSequence, which is then the
  // segment.
  AAFMETHOD(SetSegment)(IAAFSegment* pSegment) = 0;
  AAFMETHOD(GetPhysicalNum)(aafUInt32* pResult) = 0;
  // The track number that users see, apart from the slot id. A first video and a first sound track
  // can both be number 1 while their slot ids differ.
  AAFMETHOD(SetPhysicalNum)(aafUInt32 number) = 0;
  // There is no setter beside it, because the kind of a slot is the kind of its segment.
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppResult) = 0;
  AAFMETHOD(GetSlotID)(aafSlotID_t* pResult) = 0;
  // Clips in other mobs store this number, so changing it later leaves them pointing at a slot
  // that is gone, or at a different one.
  AAFMETHOD(SetSlotID)(aafSlotID_t value) = 0;
};

struct IAAFTimelineMobSlot : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  AAFMETHOD(GetEditRate)(aafRational_t* pEditRate) = 0;
  // Sets the unit for the lengths and positions in the slot. A length of 100 lasts 4 seconds at
  // 25/1; a new rate changes that duration without changing the stored numbers.
  AAFMETHOD(SetEditRate)(aafRational_constref editRate) = 0;
  AAFMETHOD(GetOrigin)(aafPosition_t* pOrigin) = 0;
  // The point in the segment from which references into the slot count. With an origin of 5, a
  // clip that refers to position 10 reads unit 15 of the segment.
  AAFMETHOD(SetOrigin)(aafPosition_t origin) = 0;
};

struct IAAFEventMobSlot : public IUnknown {
  AAFMETHOD(GetEditRate)(aafRational_t* pEditRate) = 0;
  // Takes a pointer where the timeline slot takes a reference, so the two calls cannot be
  // exchanged without changing the argument.
  AAFMETHOD(SetEditRate)(aafRational_t* pEditRate) = 0;
};

// Empty because a static slot has no time and so no edit rate. The interface id still lets
// QueryInterface recognise such a slot.
struct IAAFStaticMobSlot : public IUnknown {};

// ---------------------------------------------------------------------------
// Components and segments.

struct IAAFComponent : public IUnknown {
  // Length and data kind are set through this interface for clips, fillers, sequences and effects
  // alike, so ask the object for IAAFComponent first. The unit is the edit unit of the slot that
  // holds the component.
  AAFMETHOD(SetLength)(aafLength_constref length) = 0;
  AAFMETHOD(GetLength)(aafLength_t* pLength) = 0;
  // Has to suit the place of the component: a sequence refuses one whose kind does not convert to
  // its own.
  AAFMETHOD(SetDataDef)(IAAFDataDef* pDataDef) = 0;
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppDatadef) = 0;
  AAFMETHOD(AppendKLVData)(IAAFKLVData* pData) = 0;
  AAFMETHOD(CountKLVData)(aafUInt32* pNumData) = 0;
  AAFMETHOD(GetKLVData)(IEnumAAFKLVData** ppEnum) = 0;
  AAFMETHOD(AppendComment)(aafCharacter_constptr pName, aafCharacter_constptr pValue) = 0;
  AAFMETHOD(CountComments)(aafUInt32* pNumComments) = 0;
  AAFMETHOD(GetComments)(IEnumAAFTaggedValues** ppEnum) = 0;
};

// Marks what can stand alone in a slot. A transition is a component but no segment, so asking for
// this interface tells the two apart. It does not derive from IAAFComponent, so AppendComponent
// needs a QueryInterface.
struct IAAFSegment : public IUnknown {};

// The components play one after another, and a transition overlaps its two neighbours. Clips of
// 100 and 80 with a transition of 20 between them last 100 - 20 + 80 = 160. In the AAF model a
// transition therefore stands between two segments and not at either end.
struct IAAFSequence : public IUnknown {
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef) = 0;
  // The sequence's length grows by a segment's length and shrinks by a
  // transition's; the component's data kind must convert to the sequence's.
  AAFMETHOD(AppendComponent)(IAAFComponent* pComponent) = 0;
  AAFMETHOD(PrependComponent)(IAAFComponent* pComponent) = 0;
  // Components from this index on move up by one, so indexes that were noted before the call have
  // to be adjusted.
  AAFMETHOD(InsertComponentAt)(aafUInt32 index, IAAFComponent* pComponent) = 0;
  AAFMETHOD(GetComponentAt)(aafUInt32 index, IAAFComponent** ppComponent) = 0;
  AAFMETHOD(RemoveComponentAt)(aafUInt32 index) = 0;
  AAFMETHOD(CountComponents)(aafUInt32* pResult) = 0;
  AAFMETHOD(GetComponents)(IEnumAAFComponents** ppEnum) = 0;
};

struct IAAFFiller : public IUnknown {
  // A filler keeps a gap open. Components have no start position of their own, so a clip that
  // should start at 50 needs 50 units in front of it.
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length) = 0;
};

struct IAAFSourceReference : public IUnknown {
  AAFMETHOD(GetSourceID)(aafMobID_t* pSourceID) = 0;
  // The mob id and the slot id form one reference. When the new mob numbers its slots differently,
  // SetSourceMobSlotID has to follow.
  AAFMETHOD(SetSourceID)(aafMobID_constref sourceID) = 0;
  AAFMETHOD(GetSourceMobSlotID)(aafSlotID_t* pMobSlotID) = 0;
  AAFMETHOD(SetSourceMobSlotID)(aafSlotID_t mobSlotID) = 0;
};

struct IAAFSourceClip : public IUnknown {
  // The start time in sourceRef counts from the origin of the slot referred to, in the edit units
  // of the slot that holds this clip. Starting at 30 with a length of 50 uses units 30 to 79.
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_constref length,
                        aafSourceRef_t sourceRef) = 0;
  // AAFRESULT_PROP_NOT_PRESENT when the clip has no fade at all.
  AAFMETHOD(GetFade)(aafLength_t* pFadeInLen, aafFadeType_t* pFadeInType,
                     aafBoolean_t* pFadeInPresent, aafLength_t* pFadeOutLen,
                     aafFadeType_t* pFadeOutType, aafBoolean_t* pFadeOutPresent) = 0;
  // The lengths are 32-bit integers here, while GetFade returns them as aafLength_t.
  AAFMETHOD(SetFade)(aafInt32 fadeInLen, aafFadeType_t fadeInType, aafInt32 fadeOutLen,
                     aafFadeType_t fadeOutType) = 0;
  AAFMETHOD(GetSourceReference)(aafSourceRef_t* pSourceRef) = 0;
  AAFMETHOD(SetSourceReference)(aafSourceRef_t sourceRef) = 0;
  // Follows one link of the chain, so the mob referred to has to be in the file. To reach the
  // tape, take the clip from the slot of the mob found and resolve again.
  AAFMETHOD(ResolveRef)(IAAFMob** ppMob) = 0;
};

struct IAAFScopeReference : public IUnknown {
  // Both numbers count relative to the place of the reference: scope 0 is the current scope, and
  // slot 1 is the one just before. Inserting a slot in between therefore changes what the
  // reference means.
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafUInt32 relativeScope,
                        aafUInt32 relativeSlot) = 0;
  AAFMETHOD(GetRelativeScope)(aafUInt32* pnRelativeScope) = 0;
  AAFMETHOD(GetRelativeSlot)(aafUInt32* pnRelativeSlot) = 0;
};

// The segments are parallel layers. A later one can use an earlier one through a scope reference,
// and the last one gives the result, so their order matters.
struct IAAFNestedScope : public IUnknown {
  AAFMETHOD(AppendSegment)(IAAFSegment* pSegment) = 0;
  AAFMETHOD(PrependSegment)(IAAFSegment* pSegment) = 0;
  AAFMETHOD(InsertSegmentAt)(aafUInt32 index, IAAFSegment* pSegment) = 0;
  AAFMETHOD(RemoveSegmentAt)(aafUInt32 index) = 0;
  AAFMETHOD(CountSegments)(aafUInt32* pResult) = 0;
  AAFMETHOD(GetSegmentAt)(aafUInt32 index, IAAFSegment** ppSegment) = 0;
  AAFMETHOD(GetSegments)(IEnumAAFSegments** ppEnum) = 0;
};

struct IAAFTransition : public IUnknown {
  // cutPoint counts from the start of the transition and tells where a reader that cannot play the
  // effect should cut. For a centred transition of 20 it is 10.
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length, aafPosition_t cutPoint,
                        IAAFOperationGroup* op) = 0;
  AAFMETHOD(GetCutPoint)(aafPosition_t* pCutPoint) = 0;
  AAFMETHOD(GetOperationGroup)(IAAFOperationGroup** ppOperationGroup) = 0;
  AAFMETHOD(SetCutPoint)(aafPosition_t cutPoint) = 0;
  AAFMETHOD(SetOperationGroup)(IAAFOperationGroup* pOperationGroup) = 0;
};

struct IAAFOperationGroup : public IUnknown {
  // length is that of the result. The group's inputs and parameters are added afterwards, once the
  // operation definition has set what they mean.
  AAFMETHOD(Initialize)(IAAFDataDef* pDataDef, aafLength_t length,
                        IAAFOperationDef* operationDef) = 0;
  AAFMETHOD(GetOperationDefinition)(IAAFOperationDef** ppOperationDef) = 0;
  AAFMETHOD(SetOperationDefinition)(IAAFOperationDef* pOperationDef) = 0;
  AAFMETHOD(GetRender)(IAAFSourceReference** ppSourceRef) = 0;
  // Refers to a finished version of the effect, so that a reader that cannot compute the effect
  // can play that instead.
  AAFMETHOD(SetRender)(IAAFSourceReference* pSourceRef) = 0;
  AAFMETHOD(IsATimeWarp)(aafBoolean_t* bIsTimeWarp) = 0;
  AAFMETHOD(GetBypassOverride)(aafUInt32* pBypassOverride) = 0;
  // Takes the place of the bypass in the operation definition for this group alone.
  AAFMETHOD(SetBypassOverride)(aafUInt32 bypassOverride) = 0;
  // Gives the bound for GetInputSegmentAt. The count is 0 for the group inside a transition, whose
  // inputs are the neighbouring segments of the sequence.
  AAFMETHOD(CountSourceSegments)(aafUInt32* pNumSources) = 0;
  AAFMETHOD(CountParameters)(aafUInt32* pNumParameters) = 0;
  // Parameters are a set keyed by their definition: a second parameter of
  // the same definition fails with AAFRESULT_DUPLICATE_DEFINITION.
  AAFMETHOD(AddParameter)(IAAFParameter* pParameter) = 0;
  // Inputs are told apart by their order, so append the background before the foreground when the
  // operation expects them that way.
  AAFMETHOD(AppendInputSegment)(IAAFSegment* pSegment) = 0;
  AAFMETHOD(PrependInputSegment)(IAAFSegment* pSegment) = 0;
  AAFMETHOD(InsertInputSegmentAt)(aafUInt32 index, IAAFSegment* pSegment) = 0;
  AAFMETHOD(GetInputSegmentAt)(aafUInt32 index, IAAFSegment** ppInputSegment) = 0;
  AAFMETHOD(RemoveInputSegmentAt)(aafUInt32 index) = 0;
  AAFMETHOD(GetParameters)(IEnumAAFParameters** ppEnum) = 0;
  // argID is the id of the parameter's definition, the same key that AddParameter uses to refuse
  // duplicates.
  AAFMETHOD(LookupParameter)(aafArgIDType_constref argID, IAAFParameter** ppParameter) = 0;
};

// Describes a conversion between film and video frame rates around one input segment. In the 3:2
// pattern 4 film frames become 5 video frames, so the lengths inside and outside differ.
struct IAAFPulldown : public IUnknown {
  AAFMETHOD(GetInputSegment)(IAAFSegment** ppInputSegment) = 0;
  AAFMETHOD(SetInputSegment)(IAAFSegment* pInputSegment) = 0;
  AAFMETHOD(GetPulldownKind)(aafPulldownKind_t* pPulldownKind) = 0;
  AAFMETHOD(SetPulldownKind)(aafPulldownKind_t pulldownKind) = 0;
  AAFMETHOD(GetPulldownDirection)(aafPulldownDir_t* pPulldownDirection) = 0;
  // Tells which way the conversion goes, from tape to film speed or back, and so which side of the
  // ratio belongs to the input.
  AAFMETHOD(SetPulldownDirection)(aafPulldownDir_t pulldownDirection) = 0;
  AAFMETHOD(GetPhaseFrame)(aafPhaseFrame_t* pPhaseFrame) = 0;
  // Gives the place in the repeating pattern at which the segment starts. A wrong phase keeps the
  // length but picks the wrong fields or frames.
  AAFMETHOD(SetPhaseFrame)(aafPhaseFrame_t phaseFrame) = 0;
};

struct IAAFTimecode : public IUnknown {
  // Stores the start once, and later positions follow by counting. At 25 frames per second a start
  // of 900000 is 10:00:00:00, and position 250 then reads 10:00:10:00.
  AAFMETHOD(Initialize)(aafLength_t length, aafTimecode_t* pTimecode) = 0;
  AAFMETHOD(GetTimecode)(aafTimecode_t* pTimecode) = 0;
  AAFMETHOD(SetTimecode)(aafTimecode_t* pTimecode) = 0;
};

struct IAAFEvent : public IUnknown {
  AAFMETHOD(GetPosition)(aafPosition_t* pPosition) = 0;
  // Counted in the edit units of the event slot that holds the event, whose order in time these
  // positions give.
  AAFMETHOD(SetPosition)(aafPosition_t position) = 0;
  AAFMETHOD(SetComment)(aafCharacter_constptr pComment) = 0;
  AAFMETHOD(GetComment)(aafCharacter* pComment, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetCommentBufLen)(aafUInt32* pBufSize) = 0;
};

struct IAAFCommentMarker : public IUnknown {
  AAFMETHOD(GetAnnotation)(IAAFSourceReference** ppResult) = 0;
  // The annotation is a reference, so the material it shows lives in a slot of another mob and not
  // in the marker.
  AAFMETHOD(SetAnnotation)(IAAFSourceReference* pAnnotation) = 0;
};

struct IAAFDescriptiveMarker : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // numberElements counts slot ids and not bytes. The ids name the slots that the marker's
  // metadata describes.
  AAFMETHOD(SetDescribedSlotIDs)(aafUInt32 numberElements, aafUInt32* pDescribedSlotIDs) = 0;
  AAFMETHOD(GetDescribedSlotIDs)(aafUInt32 numberElements, aafUInt32* pDescribedSlotIDs) = 0;
  // Ask for this number before GetDescribedSlotIDs, to give it an array of the right length.
  AAFMETHOD(GetDescribedSlotIDsSize)(aafUInt32* numberElements) = 0;
};

// ---------------------------------------------------------------------------
// Parameters.

struct IAAFParameter : public IUnknown {
  // The part that constant and varying parameters share. QueryInterface for IAAFConstantValue or
  // IAAFVaryingValue shows which of them the object is.
  AAFMETHOD(GetParameterDefinition)(IAAFParameterDef** ppParmDef) = 0;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) = 0;
};

// Values are given in the native layout of the parameter definition's type
// (aafRational_t arrays, aafCharacter texts, integers ...).
struct IAAFConstantValue : public IUnknown {
  // valueSize is in bytes and has to agree with the type of the parameter definition. A rational
  // level of 1/2 is passed as 8 bytes holding 1 and 2.
  AAFMETHOD(Initialize)(IAAFParameterDef* pParameterDef, aafUInt32 valueSize,
                        aafDataBuffer_t pValue) = 0;
  // Size the buffer with GetValueBufLen first; bytesRead then tells how much of it was filled.
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) = 0;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) = 0;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) = 0;
};

struct IAAFVaryingValue : public IUnknown {
  // Call this before making control points, since a point's Initialize takes the varying value,
  // whose parameter definition gives the type.
  AAFMETHOD(Initialize)(IAAFParameterDef* pParameterDef,
                        IAAFInterpolationDef* pInterpolation) = 0;
  // The AAF model keeps control points in order of time, and a reader interpolates between the two
  // that surround a moment.
  AAFMETHOD(AddControlPoint)(IAAFControlPoint* pControlPoint) = 0;
  AAFMETHOD(GetControlPoints)(IEnumAAFControlPoints** ppEnum) = 0;
  AAFMETHOD(CountControlPoints)(aafUInt32* pResult) = 0;
  AAFMETHOD(GetControlPointAt)(aafUInt32 index, IAAFControlPoint** ppControlPoint) = 0;
  AAFMETHOD(RemoveControlPointAt)(aafUInt32 index) = 0;
  AAFMETHOD(GetInterpolationDefinition)(IAAFInterpolationDef** ppInterpolation) = 0;
};

struct IAAFControlPoint : public IUnknown {
  // time is a fraction of the whole length, 0 at the start and 1 at the end, and not a number of
  // frames. In an effect of 100 units the time 1/2 falls at unit 50.
  AAFMETHOD(Initialize)(IAAFVaryingValue* pVaryingValue, aafRational_constref time,
                        aafUInt32 valueSize, aafDataBuffer_t pValue) = 0;
  AAFMETHOD(GetTime)(aafRational_t* pTime) = 0;
  AAFMETHOD(GetEditHint)(aafEditHint_t* pEditHint) = 0;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) = 0;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) = 0;
  AAFMETHOD(SetTime)(aafRational_t time) = 0;
  // Tells an editor how the point should move when the length of the effect changes, for instance
  // in proportion or at a fixed distance from one end.
  AAFMETHOD(SetEditHint)(aafEditHint_t editHint) = 0;
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) = 0;
};

// ---------------------------------------------------------------------------
// Descriptors and locators.

struct IAAFEssenceDescriptor : public IUnknown {
  AAFMETHOD(CountLocators)(aafUInt32* pResult) = 0;
  // Locators are hints that a reader tries in order, so the place most likely to be right belongs
  // first; PrependLocator puts one there.
  AAFMETHOD(AppendLocator)(IAAFLocator* pLocator) = 0;
  AAFMETHOD(PrependLocator)(IAAFLocator* pLocator) = 0;
  AAFMETHOD(InsertLocatorAt)(aafUInt32 index, IAAFLocator* pLocator) = 0;
  AAFMETHOD(GetLocatorAt)(aafUInt32 index, IAAFLocator** ppLocator) = 0;
  AAFMETHOD(RemoveLocatorAt)(aafUInt32 index) = 0;
  AAFMETHOD(GetLocators)(IEnumAAFLocators** ppEnum) = 0;
};

struct IAAFFileDescriptor : public IUnknown {
  // Counted in units of the descriptor's sample rate and not of the slot's edit rate. Five seconds
  // at 48000/1 are 240000, although a slot at 25/1 has a length of 125.
  AAFMETHOD(SetLength)(aafLength_t length) = 0;
  AAFMETHOD(GetLength)(aafLength_t* pLength) = 0;
  AAFMETHOD(SetCodecDef)(IAAFCodecDef* pDef) = 0;
  AAFMETHOD(GetCodecDef)(IAAFCodecDef** ppDef) = 0;
  AAFMETHOD(SetSampleRate)(aafRational_constref rate) = 0;
  AAFMETHOD(GetSampleRate)(aafRational_t* pRate) = 0;
  // These are the formats that IAAFHeader2::UpdateEssenceContainers gathers, so call that after
  // the descriptors are complete.
  AAFMETHOD(SetContainerFormat)(IAAFContainerDef* pFormat) = 0;
  AAFMETHOD(GetContainerFormat)(IAAFContainerDef** ppFormat) = 0;
  // Ties the descriptor to one slot of its mob, which matters when a file holds several tracks
  // with a descriptor apiece.
  AAFMETHOD(SetLinkedSlotID)(aafUInt32 linkedSlotID) = 0;
  AAFMETHOD(GetLinkedSlotID)(aafUInt32* pLinkedSlotID) = 0;
};

struct IAAFDigitalImageDescriptor : public IUnknown {
  AAFMETHOD(SetCompression)(aafUID_constref compression) = 0;
  AAFMETHOD(GetCompression)(aafUID_t* pCompression) = 0;
  // The height comes before the width, here and in the views below; an HD frame is passed as 1080,
  // 1920.
  AAFMETHOD(SetStoredView)(aafUInt32 storedHeight, aafUInt32 storedWidth) = 0;
  AAFMETHOD(GetStoredView)(aafUInt32* pStoredHeight, aafUInt32* pStoredWidth) = 0;
  AAFMETHOD(SetSampledView)(aafUInt32 sampledHeight, aafUInt32 sampledWidth,
                            aafInt32 sampledXOffset, aafInt32 sampledYOffset) = 0;
  AAFMETHOD(GetSampledView)(aafUInt32* pSampledHeight, aafUInt32* pSampledWidth,
                            aafInt32* pSampledXOffset, aafInt32* pSampledYOffset) = 0;
  // The part meant to be seen. With 608 sampled lines, a display height of 576 and a vertical
  // offset of 32 skip the 32 lines above the picture.
  AAFMETHOD(SetDisplayView)(aafUInt32 displayHeight, aafUInt32 displayWidth,
                            aafInt32 displayXOffset, aafInt32 displayYOffset) = 0;
  AAFMETHOD(GetDisplayView)(aafUInt32* pDisplayHeight, aafUInt32* pDisplayWidth,
                            aafInt32* pDisplayXOffset, aafInt32* pDisplayYOffset) = 0;
  // Affects how the heights are read: with separate fields the stored height is that of one field,
  // so 1080 interlaced lines are stored as 540.
  AAFMETHOD(SetFrameLayout)(aafFrameLayout_t frameLayout) = 0;
  AAFMETHOD(GetFrameLayout)(aafFrameLayout_t* pFrameLayout) = 0;
  // numberElements counts entries and not bytes. Interlaced pictures use two entries, the first
  // picture line of either field.
  AAFMETHOD(SetVideoLineMap)(aafUInt32 numberElements, aafInt32* pVideoLineMap) = 0;
  AAFMETHOD(GetVideoLineMap)(aafUInt32 numberElements, aafInt32* pVideoLineMap) = 0;
  AAFMETHOD(GetVideoLineMapSize)(aafUInt32* pNumberElements) = 0;
  // The shape of the whole picture, such as 16/9, and not of a pixel. It cannot be worked out from
  // the stored size alone when the pixels are not square.
  AAFMETHOD(SetImageAspectRatio)(aafRational_t imageAspectRatio) = 0;
  AAFMETHOD(GetImageAspectRatio)(aafRational_t* pImageAspectRatio) = 0;
  // Tells which end of the alpha range means transparent; reading it the wrong way round inverts
  // the matte.
  AAFMETHOD(SetAlphaTransparency)(aafAlphaTransparency_t alphaTransparency) = 0;
  AAFMETHOD(GetAlphaTransparency)(aafAlphaTransparency_t* pAlphaTransparency) = 0;
  AAFMETHOD(SetGamma)(aafUID_t gamma) = 0;
  AAFMETHOD(GetGamma)(aafUID_t* pGamma) = 0;
  // Stored pictures are padded to a multiple of this many bytes. With 512 a picture of 1000 bytes
  // takes up 1024.
  AAFMETHOD(SetImageAlignmentFactor)(aafUInt32 imageAlignmentFactor) = 0;
  AAFMETHOD(GetImageAlignmentFactor)(aafUInt32* pImageAlignmentFactor) = 0;
};

struct IAAFDigitalImageDescriptor2 : public IAAFDigitalImageDescriptor {
  // Names the matrix between RGB and the luma and colour difference values. A wrong one shifts the
  // colours, though the picture is otherwise intact.
  AAFMETHOD(SetCodingEquations)(aafUID_constref codingEquations) = 0;
  AAFMETHOD(GetCodingEquations)(aafUID_t* pCodingEquations) = 0;
  AAFMETHOD(SetColorPrimaries)(aafUID_constref colorPrimaries) = 0;
  AAFMETHOD(GetColorPrimaries)(aafUID_t* pColorPrimaries) = 0;
  AAFMETHOD(SetFieldStartOffset)(aafUInt32 fieldStartOffset) = 0;
  AAFMETHOD(GetFieldStartOffset)(aafUInt32* pFieldStartOffset) = 0;
  AAFMETHOD(SetFieldEndOffset)(aafUInt32 fieldEndOffset) = 0;
  AAFMETHOD(GetFieldEndOffset)(aafUInt32* pFieldEndOffset) = 0;
  // Names the field, 1 or 2, that comes first in time, which can differ from the field that holds
  // the top line.
  AAFMETHOD(SetFieldDominance)(aafFieldNumber_t fieldDominance) = 0;
  AAFMETHOD(GetFieldDominance)(aafFieldNumber_t* pFieldDominance) = 0;
  AAFMETHOD(SetDisplayF2Offset)(aafInt32 displayF2Offset) = 0;
  AAFMETHOD(GetDisplayF2Offset)(aafInt32* pDisplayF2Offset) = 0;
  AAFMETHOD(SetActiveFormatDescriptor)(aafUInt8 activeFormatDescriptor) = 0;
  AAFMETHOD(GetActiveFormatDescriptor)(aafUInt8* pActiveFormatDescriptor) = 0;
};

struct IAAFCDCIDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // Counts the bits of one sample of a component, such as 8 or 10, and not those of a whole pixel.
  AAFMETHOD(SetComponentWidth)(aafInt32 componentWidth) = 0;
  AAFMETHOD(GetComponentWidth)(aafInt32* pComponentWidth) = 0;
  // The number of luma samples for one colour sample along a line. 4:2:2 has 2 here and 1
  // vertically, while 4:2:0 has 2 in both directions.
  AAFMETHOD(SetHorizontalSubsampling)(aafUInt32 horizontalSubsampling) = 0;
  AAFMETHOD(GetHorizontalSubsampling)(aafUInt32* pHorizontalSubsampling) = 0;
  AAFMETHOD(SetVerticalSubsampling)(aafUInt32 verticalSubsampling) = 0;
  AAFMETHOD(GetVerticalSubsampling)(aafUInt32* pVerticalSubsampling) = 0;
  AAFMETHOD(SetColorSiting)(aafColorSiting_t colorSiting) = 0;
  AAFMETHOD(GetColorSiting)(aafColorSiting_t* pColorSiting) = 0;
  // The reference levels depend on the component width. Video range at 8 bits runs from 16 to 235
  // and at 10 bits from 64 to 940, so set them together with the width.
  AAFMETHOD(SetBlackReferenceLevel)(aafUInt32 blackReferenceLevel) = 0;
  AAFMETHOD(GetBlackReferenceLevel)(aafUInt32* pBlackReferenceLevel) = 0;
  AAFMETHOD(SetWhiteReferenceLevel)(aafUInt32 whiteReferenceLevel) = 0;
  AAFMETHOD(GetWhiteReferenceLevel)(aafUInt32* pWhiteReferenceLevel) = 0;
  // The number of levels of the colour difference signals, not their highest value: at 8 bits 16
  // to 240 makes 225.
  AAFMETHOD(SetColorRange)(aafUInt32 colorRange) = 0;
  AAFMETHOD(GetColorRange)(aafUInt32* pColorRange) = 0;
  AAFMETHOD(SetPaddingBits)(aafInt16 paddingBits) = 0;
  AAFMETHOD(GetPaddingBits)(aafInt16* pPaddingBits) = 0;
};

struct IAAFSoundDescriptor : public IUnknown {
  AAFMETHOD(SetCompression)(aafUID_constref compression) = 0;
  AAFMETHOD(GetCompression)(aafUID_t* pCompression) = 0;
  AAFMETHOD(SetChannelCount)(aafUInt32 channelCount) = 0;
  AAFMETHOD(GetChannelCount)(aafUInt32* pChannelCount) = 0;
  // The rate of the sound itself. The sample rate of IAAFFileDescriptor may differ from it when
  // the file stores its sound in frame-sized units.
  AAFMETHOD(SetAudioSamplingRate)(aafRational_t rate) = 0;
  AAFMETHOD(GetAudioSamplingRate)(aafRational_t* pRate) = 0;
  AAFMETHOD(SetIsLocked)(aafBoolean_t locked) = 0;
  AAFMETHOD(IsLocked)(aafBoolean_t* pLocked) = 0;
  // The bits that carry sound, so 20-bit sound kept in 3-byte samples is still 20 here.
  AAFMETHOD(SetQuantizationBits)(aafUInt32 bitsCount) = 0;
  AAFMETHOD(GetQuantizationBits)(aafUInt32* pBitsCount) = 0;
};

struct IAAFPCMDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // Bytes of one sample across the channels: stereo with 24 bits gives 2 x 3 = 6. Buffers that are
  // cut at other multiples swap or tear channels.
  AAFMETHOD(SetBlockAlign)(aafUInt32 blockAlign) = 0;
  AAFMETHOD(GetBlockAlign)(aafUInt32* pBlockAlign) = 0;
  // A frame at 30000/1001 does not hold a whole number of 48 kHz samples, so five frames share
  // 8008 in a repeating pattern. The offset tells where in it the sound begins.
  AAFMETHOD(SetSequenceOffset)(aafUInt8 offset) = 0;
  AAFMETHOD(GetSequenceOffset)(aafUInt8* pOffset) = 0;
  // Bytes and not bits per second: 48000 samples with a block of 6 bytes give 288000.
  AAFMETHOD(SetAverageBPS)(aafUInt32 bps) = 0;
  AAFMETHOD(GetAverageBPS)(aafUInt32* pBps) = 0;
};

struct IAAFWAVEDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // The summary is a copy of the WAVE file's header chunks without the sound. Ask
  // GetSummaryBufferSize first and pass that size.
  AAFMETHOD(GetSummary)(aafUInt32 size, aafDataValue_t pSummary) = 0;
  AAFMETHOD(GetSummaryBufferSize)(aafUInt32* pSize) = 0;
  AAFMETHOD(SetSummary)(aafUInt32 size, aafDataValue_t pSummary) = 0;
};

// Has the same calls as the WAVE descriptor, but its summary holds AIFC chunks, so the bytes of
// one cannot serve as the other.
struct IAAFAIFCDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  AAFMETHOD(GetSummary)(aafUInt32 size, aafDataValue_t pSummary) = 0;
  AAFMETHOD(GetSummaryBufferSize)(aafUInt32* pSize) = 0;
  AAFMETHOD(SetSummary)(aafUInt32 size, aafDataValue_t pSummary) = 0;
};

// Empty, like IAAFSegment: its interface id alone marks a descriptor as one of a physical medium.
struct IAAFPhysicalDescriptor : public IUnknown {};

struct IAAFTapeDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  AAFMETHOD(SetTapeManufacturer)(aafCharacter_constptr pName) = 0;
  AAFMETHOD(SetTapeModel)(aafCharacter_constptr pModelName) = 0;
  // The capacity of the tape in minutes, which says nothing about how much of it is recorded.
  AAFMETHOD(SetTapeLength)(aafUInt32 tapeLength) = 0;
};

struct IAAFFilmDescriptor : public IUnknown {
  AAFMETHOD(SetFilmManufacturer)(aafCharacter_constptr pFilmManufacturer) = 0;
  AAFMETHOD(SetFilmModel)(aafCharacter_constptr pFilmModel) = 0;
  // A whole number of frames per second, so a rate such as 24000/1001 cannot be expressed here;
  // the slot's edit rate is the exact one.
  AAFMETHOD(SetFrameRate)(aafUInt32 rate) = 0;
};

// Marks a source mob as an imported file that is not itself the medium in use. Where that file was
// is told by locators, through IAAFEssenceDescriptor.
struct IAAFImportDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
};

struct IAAFAuxiliaryDescriptor : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
  // The MIME type is the one clue to the format here, since this descriptor has no fields for
  // picture or sound.
  AAFMETHOD(SetMimeType)(aafCharacter_constptr pMimeType) = 0;
  AAFMETHOD(GetMimeType)(aafCharacter* pMimeType, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetMimeTypeBufLen)(aafUInt32* pBufSize) = 0;
};

struct IAAFLocator : public IUnknown {
  // The text is stored for a later reader and names a place on the writing machine or network, so
  // it may lead nowhere elsewhere.
  AAFMETHOD(SetPath)(aafCharacter_constptr pPath) = 0;
  AAFMETHOD(GetPath)(aafCharacter* pPath, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetPathBufLen)(aafUInt32* pBufSize) = 0;
};

// The path of this kind of locator is a URL, so spaces and non-ASCII characters in a file name
// have to be percent-encoded. It is set through IAAFLocator::SetPath.
struct IAAFNetworkLocator : public IUnknown {
  AAFMETHOD(Initialize)() = 0;
};

struct IAAFTaggedValue : public IUnknown {
  // The value in the native layout of pTypeDef (a String: aafCharacter units).
  AAFMETHOD(Initialize)(aafCharacter_constptr pName, IAAFTypeDef* pTypeDef, aafUInt32 valueSize,
                        aafDataBuffer_t pValue) = 0;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) = 0;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pLen) = 0;
  // Check the type before reading the value. A mob's comments hold strings, but a tagged value can
  // carry other types as well.
  AAFMETHOD(GetTypeDefinition)(IAAFTypeDef** ppTypeDef) = 0;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) = 0;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) = 0;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) = 0;
};

struct IAAFKLVData : public IUnknown {
  // The length is in bytes, and the value is kept without a type, so a byte order has to be agreed
  // between writer and reader. SetValue can later replace the bytes but not the key.
  AAFMETHOD(Initialize)(aafUID_t key, aafUInt32 length, aafDataBuffer_t pValue) = 0;
  AAFMETHOD(GetKey)(aafUID_t* pKey) = 0;
  AAFMETHOD(GetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue, aafUInt32* bytesRead) = 0;
  AAFMETHOD(GetValueBufLen)(aafUInt32* pLen) = 0;
  AAFMETHOD(SetValue)(aafUInt32 valueSize, aafDataBuffer_t pValue) = 0;
};

// ---------------------------------------------------------------------------
// Essence.

// The bytes of one medium, held in a temporary file until the AAF file is
// saved, so that memory does not grow with the medium's size.
struct IAAFEssenceData : public IUnknown {
  // Ties the bytes to their file source mob, whose id is the key for finding them. Readers go from
  // clip to mob and from the mob's id to this object.
  AAFMETHOD(Initialize)(IAAFSourceMob* pFileMob) = 0;
  // Writes at the current position. Compare bytesWritten with the request, since it tells how much
  // has really been stored.
  AAFMETHOD(Write)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesWritten) = 0;
  AAFMETHOD(Read)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesRead) = 0;
  // One position serves Read and Write, so go back to the start before reading what has just been
  // written.
  AAFMETHOD(SetPosition)(aafPosition_t offset) = 0;
  AAFMETHOD(GetPosition)(aafPosition_t* pOffset) = 0;
  AAFMETHOD(GetSize)(aafLength_t* pSize) = 0;
  AAFMETHOD(SetFileMob)(IAAFSourceMob* pFileMob) = 0;
  AAFMETHOD(GetFileMob)(IAAFSourceMob** ppFileMob) = 0;
  AAFMETHOD(GetFileMobID)(aafMobID_t* pFileMobID) = 0;
  // The sample index: a second stream of the essence data, with its own
  // position, created by the first write. In a file of the KLV kind it is
  // saved in the footer partition and must be whole index table segments
  // (KLV packets); Save refuses other bytes.
  AAFMETHOD(WriteSampleIndex)(aafUInt32 bytes, aafDataBuffer_t buffer,
                              aafUInt32* bytesWritten) = 0;
  AAFMETHOD(ReadSampleIndex)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesRead) = 0;
  // Moves within the index stream alone and leaves the position in the essence where it was.
  AAFMETHOD(SetSampleIndexPosition)(aafPosition_t offset) = 0;
  AAFMETHOD(GetSampleIndexPosition)(aafPosition_t* pOffset) = 0;
  AAFMETHOD(GetSampleIndexSize)(aafLength_t* pSize) = 0;
};

// A list of codes with values that describes a format to a codec. Take an empty one from
// GetEmptyFileFormat, add the specifiers and hand it back with PutFileFormat.
struct IAAFEssenceFormat : public IUnknown {
  AAFMETHOD(AddFormatSpecifier)(aafUID_constref essenceFormatCode, aafInt32 valueSize,
                                aafDataBuffer_t value) = 0;
  AAFMETHOD(GetFormatSpecifier)(aafUID_constref essenceFormatCode, aafInt32 valueSize,
                                aafDataBuffer_t value, aafInt32* bytesRead) = 0;
  AAFMETHOD(NumFormatSpecifiers)(aafInt32* numSpecifiers) = 0;
  // The index runs below the number that NumFormatSpecifiers gives, and the code handed back tells
  // how to read the value.
  AAFMETHOD(GetIndexedFormatSpecifier)(aafInt32 index, aafUID_t* essenceFormatCode,
                                       aafInt32 valueSize, aafDataBuffer_t value,
                                       aafInt32* bytesRead) = 0;
};

// Writing follows a set order: choose the format, call WriteSamples as often as needed, then
// CompleteWrite once, and only after that save the file. Without CompleteWrite the lengths and the
// header sizes are not final.
struct IAAFEssenceAccess : public IUnknown {
  // Choose the flavour before the first samples, because it affects how they are stored.
  AAFMETHOD(SetEssenceCodecFlavour)(aafUID_constref flavour) = 0;
  // Appends samples to the essence data. A WAVE stream ends where its 32-bit
  // chunk sizes end: samples that would carry its data past 4 GiB - 36 bytes
  // are refused with AAFRESULT_STREAM_FULL (nothing of them is written).
  AAFMETHOD(WriteSamples)(aafUInt32 nSamples, aafUInt32 buflen, aafDataBuffer_t buffer,
                          aafUInt32* samplesWritten, aafUInt32* bytesWritten) = 0;
  // Finishes the medium: lengths of the descriptor, the file mob's slot and
  // the master slot; the codec's header (WAVE) gets its final sizes.
  AAFMETHOD(CompleteWrite)() = 0;
  AAFMETHOD(GetEmptyFileFormat)(IAAFEssenceFormat** ppFileFormat) = 0;
  // The template lists the codes the caller is interested in, and the result has the values that
  // the codec holds for them.
  AAFMETHOD(GetFileFormat)(IAAFEssenceFormat* pTemplate, IAAFEssenceFormat** ppResult) = 0;
  AAFMETHOD(PutFileFormat)(IAAFEssenceFormat* pFileFormat) = 0;
  AAFMETHOD(GetCodecName)(aafUInt32 namelen, aafCharacter* name) = 0;
  AAFMETHOD(GetCodecID)(aafUID_t* pCodecID) = 0;
  AAFMETHOD(CountSamples)(IAAFDataDef* pEssenceKind, aafLength_t* pResult) = 0;
  // Gives the buffer size that is enough for one sample, which matters for compressed pictures
  // whose sizes vary.
  AAFMETHOD(GetLargestSampleSize)(IAAFDataDef* pEssenceKind, aafLength_t* pMaxSize) = 0;
};

// Belongs to the library and not to a file, which is why it comes from AAFGetPluginManager and not
// from a header or dictionary.
struct IAAFPluginManager : public IUnknown {
  AAFMETHOD(RegisterSharedPlugins)() = 0;
  AAFMETHOD(RegisterPluginDirectory)(aafCharacter_constptr pDirectoryName) = 0;
  AAFMETHOD(RegisterPluginFile)(aafCharacter_constptr pFileName) = 0;
};

// ---------------------------------------------------------------------------
// Library entry points.

// Starts the library once: 0 the first time, AAFRESULT_ALREADY_INITIALIZED
// afterwards. The library is linked in, so the path is not used.
AAFRESULT AAFLoad(const char* dllname);
// Ends the library: the next AAFLoad starts it again.
AAFRESULT AAFUnload();
// A new file for writing. File kinds: kAAFFileKind_Aaf512Binary (or
// kAAFFileKind_DontCare), kAAFFileKind_Aaf4KBinary (compound files), and
// kAAFFileKind_AafKlvBinary: an MXF OP-Atom file of at most one essence data
// (clip-wrapped, with its sample index as the index table); in such a file
// essence positions count from the essence element's key, so the first byte
// of essence is at 25. Other kinds give AAFRESULT_FILEKIND_NOT_REGISTERED.
// Nothing is written before Save.
AAFRESULT AAFFileOpenNewModifyEx(aafCharacter_constptr pFileName, aafUID_constptr pFileKind,
                                 aafUInt32 modeFlags, aafProductIdentification_t* pIdent,
                                 IAAFFile** ppFile);
// Has no argument for the file kind; a file of 4 KB sectors or of the KLV kind needs the Ex form
// above.
AAFRESULT AAFFileOpenNewModify(aafCharacter_constptr pFileName, aafUInt32 modeFlags,
                               aafProductIdentification_t* pIdent, IAAFFile** ppFile);
// An MXF file for reading: its packages come back as the header's mobs (ids,
// names, slots with their physical track numbers and segments, descriptors,
// locators; a track's Sequence of one segment gives that segment), the
// Preface's operational pattern too; the essence is not read. Save answers
// AAFRESULT_NOT_WRITEABLE. Other files (AAF compound files included) give
// AAFRESULT_FILEKIND_NOT_REGISTERED.
AAFRESULT AAFFileOpenExistingRead(aafCharacter_constptr pFileName, aafUInt32 modeFlags,
                                  IAAFFile** ppFile);
// The pointer handed back carries a reference, so release it before AAFUnload ends the library.
AAFRESULT AAFGetPluginManager(IAAFPluginManager** ppPluginManager);
AAFRESULT AAFGetLibraryVersion(aafProductVersion_t* pVersion);
// The text of the last failure that has one (a Save that found an object
// without a required property, a write error ...), "" when there is none.
const char* AAFGetLastErrorText();
