/*
 * Finds, creates and registers the definitions of one session. Definitions are children of the
 * dictionary's property sets, and _index repeats them by set and identifier so that a lookup needs
 * no scan. registerDefinition fills both; lookupDefinition reads the index and on a miss lets
 * createBaseline build and register a known definition, so a lookup can change the file. Class and
 * type definitions take another route: the session holds them, and the methods here check the
 * arguments and pass them on. A definition must be initialized before it is registered.
 */
#include "sdk/aaf/impl/ImplDictionary.h"

#include <cstring>

#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/gen/AafModelTables.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplCodecDef.h"
#include "sdk/aaf/impl/ImplContainerDef.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplInterpolationDef.h"
#include "sdk/aaf/impl/ImplMob.h"
#include "sdk/aaf/impl/ImplOperationDef.h"
#include "sdk/aaf/impl/ImplParameterDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Codecs known without registration, with the descriptor class they use and
// the essence kinds they take.
struct BaselineCodec {
  aafUID_t id;
  const char* name;
  aafUID_t descriptorClass;
  // True gives the codec the picture and legacy picture essence kinds, false the sound and legacy
  // sound ones.
  bool picture;
};

const BaselineCodec kCodecs[] = {
    {kAAFCodecWAVE, "WAVE", kAAFClassID_WAVEDescriptor, false},
    {kAAFCodecAIFC, "AIFC", kAAFClassID_AIFCDescriptor, false},
    {kAAFCodecPCM, "PCM", kAAFClassID_PCMDescriptor, false},
    {kAAFCodecJPEG, "JPEG", kAAFClassID_CDCIDescriptor, true},
    {kAAFCodecCDCI, "CDCI", kAAFClassID_CDCIDescriptor, true},
    {kAAFCodecDef_RGBA, "RGBA", kAAFClassID_RGBADescriptor, true},
    {kAAFCodecDef_DNxHD, "DNxHD", kAAFClassID_CDCIDescriptor, true},
    {kAAFCodecVideoEssence, "VideoEssence", kAAFClassID_CDCIDescriptor, true},
};

// Kind and identifier must both match, so an identifier listed under another kind gives null
// instead of a definition for the wrong set.
const AafModelDefinition* modelDefinition(AafDefKind kind, const aafUID_t& id) {
  for (int i = 0; i < AafModelDefinitionCount; ++i)
    if (AafModelDefinitions[i].kind == kind && AafModelDefinitions[i].auid == id)
      return &AafModelDefinitions[i];
  return nullptr;
}

}  // namespace

ImplDictionary::ImplDictionary(OmSession* session) : ImplObject(session) {
  session->dictionary = this;
}

ImplDictionary::~ImplDictionary() {
  // Another dictionary built on the same session replaces the pointer, so it is cleared only while
  // it still points here.
  if (session()->dictionary == this) session()->dictionary = nullptr;
}

void ImplDictionary::initDefaults() {}

void* ImplDictionary::queryInterface(REFIID riid) {
  // The result travels as void*, so the cast to the exact interface must happen here; with several
  // base classes the interface's address can differ from that of the object.
  if (riid == IID_IAAFDictionary) return static_cast<IAAFDictionary*>(this);
  return ImplObject::queryInterface(riid);
}

// Remembers the answer in the class definition, so the chain of isA tests in findSetOf is not
// repeated for each lookup. The 0 for a class without a set is stored as well.
uint16_t ImplDictionary::setOf(const ImplClassDef* c) {
  if (!c) return 0;
  if (c->dictionarySetKnown()) return c->dictionarySet();
  uint16_t set = findSetOf(c);
  c->setDictionarySet(set);
  return set;
}

// Testing with isA and not by equality also places derived classes: a class below the codec
// definition class goes to the codec set. The first match wins.
uint16_t ImplDictionary::findSetOf(const ImplClassDef* c) {
  if (c->isA(kAAFClassID_DataDefinition)) return PID_Dictionary_DataDefinitions;
  if (c->isA(kAAFClassID_OperationDefinition)) return PID_Dictionary_OperationDefinitions;
  if (c->isA(kAAFClassID_ParameterDefinition)) return PID_Dictionary_ParameterDefinitions;
  if (c->isA(kAAFClassID_CodecDefinition)) return PID_Dictionary_CodecDefinitions;
  if (c->isA(kAAFClassID_ContainerDefinition)) return PID_Dictionary_ContainerDefinitions;
  if (c->isA(kAAFClassID_InterpolationDefinition)) return PID_Dictionary_InterpolationDefinitions;
  if (c->isA(kAAFClassID_PluginDefinition)) return PID_Dictionary_PluginDefinitions;
  if (c->isA(kAAFClassID_KLVDataDefinition)) return PID_Dictionary_KLVDataDefinitions;
  if (c->isA(kAAFClassID_TaggedValueDefinition)) return PID_Dictionary_TaggedValueDefinitions;
  return 0;
}

ImplDefObject* ImplDictionary::findDefinition(uint16_t setPid, const aafUID_t& id) const {
  // Uses find on both levels, since operator[] would add an empty entry for an unknown set and is
  // not available in a const method.
  auto s = _index.find(setPid);
  if (s == _index.end()) return nullptr;
  auto d = s->second.find(id);
  return d == s->second.end() ? nullptr : d->second;
}

// Builds a known definition that the dictionary does not hold yet, from the model table or, for
// codecs, from kCodecs. Callers look in the index first, because registering an identifier twice
// fails and would give null here.
ImplDefObject* ImplDictionary::createBaseline(uint16_t setPid, const aafUID_t& id) {
  aafUID_t classId{};
  const AafModelDefinition* m = nullptr;
  const BaselineCodec* codec = nullptr;
  switch (setPid) {
    case PID_Dictionary_DataDefinitions:
      m = modelDefinition(AafDefKind::Data, id);
      classId = kAAFClassID_DataDefinition;
      break;
    case PID_Dictionary_ContainerDefinitions:
      m = modelDefinition(AafDefKind::Container, id);
      classId = kAAFClassID_ContainerDefinition;
      break;
    case PID_Dictionary_InterpolationDefinitions:
      m = modelDefinition(AafDefKind::Interpolation, id);
      classId = kAAFClassID_InterpolationDefinition;
      break;
    case PID_Dictionary_CodecDefinitions:
      for (const BaselineCodec& c : kCodecs)
        if (c.id == id) codec = &c;
      classId = kAAFClassID_CodecDefinition;
      break;
    // Sets without baseline definitions, such as operations and parameters, end here, so a miss in
    // them stays a miss.
    default:
      return nullptr;
  }
  if (!m && !codec) return nullptr;
  OmRef<ImplObject> obj = omNewObject(session(), classId);
  auto* def = implCast<ImplDefObject>(obj.get());
  if (!def) return nullptr;
  std::wstring name = omWideFromAscii(codec ? codec->name : m->name);
  std::wstring description = omWideFromAscii(m ? m->description : "");
  // The identifier must be in place before registerDefinition, which refuses a definition without
  // one and uses it as the index key.
  def->setPod(PID_DefinitionObject_Identification, id);
  def->setString(PID_DefinitionObject_Name, name.c_str());
  if (!description.empty()) def->setString(PID_DefinitionObject_Description, description.c_str());
  if (registerDefinition(def)) return nullptr;
  if (codec) {
    // codec is non-null only in the branch that chose the codec definition class, which is what
    // justifies the unchecked cast.
    auto* c = static_cast<ImplCodecDef*>(def);
    c->setWeakKey(PID_CodecDefinition_FileDescriptorClass, codec->descriptorClass);
    // WAVE has picture false and so gets Sound and LegacySound; JPEG gets Picture and
    // LegacyPicture.
    aafUID_t kinds[2] = {codec->picture ? kAAFDataDef_Picture : kAAFDataDef_Sound,
                         codec->picture ? kAAFDataDef_LegacyPicture : kAAFDataDef_LegacySound};
    // Each lookup may come back into createBaseline to add the data definition. The nesting stops
    // there, as data definitions look up nothing further. A kind that cannot be resolved is left
    // out and the codec is still returned.
    for (const aafUID_t& k : kinds)
      if (auto* d = implCast<ImplDataDef>(lookupDefinition(PID_Dictionary_DataDefinitions, k)))
        c->AddEssenceKind(d);
  }
  return def;
}

ImplDefObject* ImplDictionary::lookupDefinition(uint16_t setPid, const aafUID_t& id) {
  if (ImplDefObject* d = findDefinition(setPid, id)) return d;
  return createBaseline(setPid, id);
}

AAFRESULT ImplDictionary::registerDefinition(ImplDefObject* def) {
  if (!def) return AAFRESULT_NULL_PARAM;
  if (def->session() != session()) return AAFRESULT_INVALID_OBJ;
  if (!def->isInitialized()) return AAFRESULT_NOT_INITIALIZED;
  // The set follows from the class of the definition and not from the caller, so a definition
  // cannot end up in a set that does not fit it.
  uint16_t setPid = setOf(def->classDef());
  if (!setPid) return AAFRESULT_NOT_IN_CLASS;
  aafUID_t id = def->id();
  // Identifiers are unique within a set only; the same identifier in two different sets is no
  // duplicate.
  if (findDefinition(setPid, id)) return AAFRESULT_DUPLICATE_DEFINITION;
  AAFRESULT r = appendChild(setPid, def);
  if (r) return r;
  // The index holds plain pointers, so the entry is made only after appendChild has put the
  // definition into the set. A failed append leaves the index as it was.
  _index[setPid][id] = def;
  return AAFRESULT_SUCCESS;
}

AAFRESULT ImplDictionary::ensureRegistered(ImplDefObject* def) {
  // A definition held by one of this dictionary's sets is registered.
  if (def && def->container() == this) return AAFRESULT_SUCCESS;
  if (!def || !def->isInitialized()) return AAFRESULT_NOT_INITIALIZED;
  uint16_t setPid = setOf(def->classDef());
  if (!setPid) return AAFRESULT_NOT_IN_CLASS;
  // Another object with the same identifier is good enough here, where registerDefinition would
  // report a duplicate. Success therefore does not mean that def itself is the registered object.
  if (findDefinition(setPid, def->id())) return AAFRESULT_SUCCESS;
  return registerDefinition(def);
}

// Passes the 16 bytes of the identifier as the key. A path to the mobs needs a 32-byte key and so
// gives null through this overload.
ImplUnknown* ImplDictionary::resolveWeakReference(const std::vector<uint16_t>& path,
                                                  const aafUID_t& key) {
  return resolveWeakReference(path, reinterpret_cast<const uint8_t*>(&key), sizeof key);
}

// Chooses the search by the shape of the path and the key size together; a combination not handled
// below gives null. The key is copied into a local before use because a byte pointer need not be
// aligned for the identifier types.
ImplUnknown* ImplDictionary::resolveWeakReference(const std::vector<uint16_t>& path,
                                                  const uint8_t* key, size_t keySize) {
  if (path.size() == 2 && path[0] == 0x0001 && keySize == 16) {
    aafUID_t id;
    std::memcpy(&id, key, 16);
    // Class and type definitions come from the session, not from the index of this dictionary.
    if (path[1] == 0x0003) return session()->classDef(id);
    if (path[1] == 0x0004) return session()->typeDef(id);
    return nullptr;
  }
  if (path.size() == 3 && path[0] == 0x0002 && path[1] == PID_Header_Dictionary && keySize == 16) {
    aafUID_t id;
    std::memcpy(&id, key, 16);
    // The last path element is itself the set to search. As this is a full lookup, resolving a
    // reference to a baseline definition can add it to the file.
    return lookupDefinition(path[2], id);
  }
  // Mobs belong to the header's content, so they can be resolved only once the session has a
  // header.
  if (path.size() == 3 && path[0] == 0x0002 && path[1] == PID_Header_Content &&
      path[2] == PID_ContentStorage_Mobs && keySize == 32 && session()->header) {
    aafMobID_t id;
    std::memcpy(&id, key, 32);
    return session()->header->findMob(id);
  }
  return nullptr;
}

AAFRESULT ImplDictionary::handOutDefinition(uint16_t setPid, const aafUID_t& id, REFIID riid,
                                            void** out) {
  // Checked before the lookup, so that a call without an output pointer does not add a baseline
  // definition to the file.
  if (!out) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = lookupDefinition(setPid, id);
  if (!d) {
    *out = nullptr;
    return AAFRESULT_OBJECT_NOT_FOUND;
  }
  return d->QueryInterface(riid, out);
}

// Collects the set's children as interface pointers of type T and makes an enumerator over them.
// Children that lack the item interface are skipped, so the enumerator can yield fewer items than
// the set has children.
template <class E, class T>
AAFRESULT ImplDictionary::enumerate(uint16_t setPid, const IID& enumIid, const IID& itemIid,
                                    E** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  std::vector<T*> items;
  for (ImplObject* o : childList(setPid)) {
    void* p = nullptr;
    if (!o->QueryInterface(itemIid, &p)) items.push_back(static_cast<T*>(p));
  }
  AAFRESULT r = omMakeEnumerator<E, T>(enumIid, items, ppEnum);
  // Gives back the references that QueryInterface took, whether or not the enumerator was made;
  // without this each enumeration would leak one for each item.
  for (T* t : items) t->Release();
  return r;
}

// Generates Register, Lookup, Get and Count for one kind of definition. Register compares the
// class's set with the expected one, since registerDefinition alone would accept any kind and file
// it elsewhere. Get and Count see just what the set holds at that moment: in a dictionary without
// data definitions, CountDataDefs gives 0, and after a successful LookupDataDef of a baseline
// identifier it gives 1.
#define AAF_DICTIONARY_DEFINITIONS(Kind, setPid)                                           \
  HRESULT ImplDictionary::Register##Kind##Def(IAAF##Kind##Def* p) {                         \
    auto* d = implCast<ImplDefObject>(p);                                             \
    if (!d) return AAFRESULT_NULL_PARAM;                                                   \
    if (setOf(d->classDef()) != setPid) return AAFRESULT_NOT_IN_CLASS;                      \
    return registerDefinition(d);                                                          \
  }                                                                                        \
  HRESULT ImplDictionary::Lookup##Kind##Def(aafUID_constref id, IAAF##Kind##Def** pp) {    \
    return handOutDefinition(setPid, id, IID_IAAF##Kind##Def, reinterpret_cast<void**>(pp)); \
  }                                                                                        \
  HRESULT ImplDictionary::Get##Kind##Defs(IEnumAAF##Kind##Defs** pp) {                       \
    return enumerate<IEnumAAF##Kind##Defs, IAAF##Kind##Def>(setPid, IID_IEnumAAF##Kind##Defs, \
                                                             IID_IAAF##Kind##Def, pp);       \
  }                                                                                        \
  HRESULT ImplDictionary::Count##Kind##Defs(aafUInt32* p) {                                 \
    if (!p) return AAFRESULT_NULL_PARAM;                                                   \
    *p = aafUInt32(childCount(setPid));                                                    \
    return AAFRESULT_SUCCESS;                                                              \
  }

AAF_DICTIONARY_DEFINITIONS(Data, PID_Dictionary_DataDefinitions)
AAF_DICTIONARY_DEFINITIONS(Operation, PID_Dictionary_OperationDefinitions)
AAF_DICTIONARY_DEFINITIONS(Parameter, PID_Dictionary_ParameterDefinitions)
AAF_DICTIONARY_DEFINITIONS(Codec, PID_Dictionary_CodecDefinitions)
AAF_DICTIONARY_DEFINITIONS(Container, PID_Dictionary_ContainerDefinitions)
AAF_DICTIONARY_DEFINITIONS(Interpolation, PID_Dictionary_InterpolationDefinitions)

#undef AAF_DICTIONARY_DEFINITIONS

HRESULT ImplDictionary::CreateInstance(aafUID_constref classId, REFIID riid, IUnknown** ppvObject) {
  if (!ppvObject) return AAFRESULT_NULL_PARAM;
  ImplClassDef* c = session()->classDef(classId);
  if (!c) {
    *ppvObject = nullptr;
    return AAFRESULT_OBJECT_NOT_FOUND;
  }
  return omCreateInstance(session(), c, riid, ppvObject);
}

// Makes new type or class definitions, which are not created through a class lookup as in
// CreateInstance. The result still has to be initialized and registered by the caller before
// lookups can find it.
HRESULT ImplDictionary::CreateMetaInstance(aafUID_constref classId, REFIID riid,
                                           IUnknown** ppMetaObject) {
  if (!ppMetaObject) return AAFRESULT_NULL_PARAM;
  *ppMetaObject = nullptr;
  struct Kind {
    const aafUID_t& id;
    AafTypeKind kind;
  };
  // Maps the class identifier of a type definition to the kind that newTypeDef expects. An
  // identifier that is not listed here, and is not the class definition's own, ends in
  // AAFRESULT_NOT_IN_CLASS with a null output.
  const Kind kinds[] = {
      {kAAFClassID_TypeDefinitionInteger, AafTypeKind::Integer},
      {kAAFClassID_TypeDefinitionCharacter, AafTypeKind::Character},
      {kAAFClassID_TypeDefinitionString, AafTypeKind::String},
      {kAAFClassID_TypeDefinitionRecord, AafTypeKind::Record},
      {kAAFClassID_TypeDefinitionEnumeration, AafTypeKind::Enum},
      {kAAFClassID_TypeDefinitionExtendibleEnumeration, AafTypeKind::ExtEnum},
      {kAAFClassID_TypeDefinitionFixedArray, AafTypeKind::FixedArray},
      {kAAFClassID_TypeDefinitionVariableArray, AafTypeKind::VariableArray},
      {kAAFClassID_TypeDefinitionSet, AafTypeKind::Set},
      {kAAFClassID_TypeDefinitionRename, AafTypeKind::Rename},
      {kAAFClassID_TypeDefinitionStrongObjectReference, AafTypeKind::StrongRef},
  };
  for (const Kind& k : kinds)
    if (k.id == classId)
      return omQueryInterface(session()->newTypeDef(int(k.kind)), riid,
                              reinterpret_cast<void**>(ppMetaObject));
  if (classId == kAAFClassID_ClassDefinition)
    return omQueryInterface(session()->newClassDef(), riid, reinterpret_cast<void**>(ppMetaObject));
  return AAFRESULT_NOT_IN_CLASS;
}

HRESULT ImplDictionary::RegisterClassDef(IAAFClassDef* pClassDef) {
  auto* c = implCast<ImplClassDef>(pClassDef);
  if (!c) return AAFRESULT_NULL_PARAM;
  if (c->session() != session()) return AAFRESULT_INVALID_OBJ;
  if (!c->initialized()) return AAFRESULT_NOT_INITIALIZED;
  if (session()->classDef(c->auid())) return AAFRESULT_DUPLICATE_DEFINITION;
  // Requires base classes to be registered first: for a new class B under a new class A, A must be
  // registered before B.
  if (!c->parent() || !c->parent()->registered()) return AAFRESULT_INVALID_OBJ;
  session()->registerClass(c);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDictionary::LookupClassDef(aafUID_constref classId, IAAFClassDef** ppClassDef) {
  if (!ppClassDef) return AAFRESULT_NULL_PARAM;
  ImplClassDef* c = session()->classDef(classId);
  // An unknown identifier clears the output as well as returning an error, so the caller is not
  // left with an old pointer.
  if (!c) {
    *ppClassDef = nullptr;
    return AAFRESULT_OBJECT_NOT_FOUND;
  }
  return omQueryInterface(c, IID_IAAFClassDef, reinterpret_cast<void**>(ppClassDef));
}

HRESULT ImplDictionary::GetClassDefs(IEnumAAFClassDefs** ppEnum) {
  std::vector<IAAFClassDef*> items;
  // These pointers are taken from the session without an added reference, so there is no release
  // afterwards as there is in enumerate.
  for (const auto& c : session()->classes()) items.push_back(c.second);
  return omMakeEnumerator<IEnumAAFClassDefs, IAAFClassDef>(IID_IEnumAAFClassDefs, items, ppEnum);
}

HRESULT ImplDictionary::CountClassDefs(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(session()->classes().size());
  return AAFRESULT_SUCCESS;
}

// Makes the same session, initialization and duplicate checks as RegisterClassDef, but has no
// parent to test.
HRESULT ImplDictionary::RegisterTypeDef(IAAFTypeDef* pTypeDef) {
  auto* t = implCast<ImplTypeDef>(pTypeDef);
  if (!t) return AAFRESULT_NULL_PARAM;
  if (t->session() != session()) return AAFRESULT_INVALID_OBJ;
  if (!t->initialized()) return AAFRESULT_NOT_INITIALIZED;
  if (session()->typeDef(t->auid())) return AAFRESULT_DUPLICATE_DEFINITION;
  session()->registerType(t);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplDictionary::LookupTypeDef(aafUID_constref typeId, IAAFTypeDef** ppTypeDef) {
  if (!ppTypeDef) return AAFRESULT_NULL_PARAM;
  ImplTypeDef* t = session()->typeDef(typeId);
  if (!t) {
    *ppTypeDef = nullptr;
    return AAFRESULT_OBJECT_NOT_FOUND;
  }
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplDictionary::GetTypeDefs(IEnumAAFTypeDefs** ppEnum) {
  std::vector<IAAFTypeDef*> items;
  // The cast through IAAFTypeDefInt names the path by which the type definition is converted to
  // the IAAFTypeDef pointer that the enumerator needs.
  for (const auto& t : session()->types())
    items.push_back(static_cast<IAAFTypeDefInt*>(t.second));
  return omMakeEnumerator<IEnumAAFTypeDefs, IAAFTypeDef>(IID_IEnumAAFTypeDefs, items, ppEnum);
}

HRESULT ImplDictionary::CountTypeDefs(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(session()->types().size());
  return AAFRESULT_SUCCESS;
}
