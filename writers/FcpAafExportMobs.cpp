// The AAF writer: mobs, slots and segments, mob identities and the
// extension properties of mobs.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aaf/src/AafUtils.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/TarnMobID.h"
#include "share/str/CStr.h"
#include "writers/AafDefinitionTables.h"
#include "writers/AafPtr.h"
#include "writers/AafWideText.h"
#include "writers/FcpAafExport.h"

namespace {

// Property id under which SetInt32Extension stores its value. optionalProperty looks the property
// up by this id and not by the name passed along, so the name counts only when the property is
// first registered. Changing a byte here makes a different property, and a reader that looks for
// this id no longer finds the value.
constexpr aafUID_t kAppCodeId = {0x96c46992, 0x4f62, 0x11d3, {0xa0, 0x22, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
// Property id used by SetSubclipFullLength. It is registered with a 64-bit type, so the value
// handed over with it must be eight bytes wide.
constexpr aafUID_t kSubclipFullLengthId = {
    0x1262bf7b, 0xfce2, 0x4dfe, {0xa0, 0xf6, 0xce, 0xec, 0x04, 0x7c, 0x80, 0xaa}};
// The three usage codes that CreateCompositionMob picks from. They differ in the third group alone
// (0x0700, 0x0500, 0x0800), so a slip there still gives a well-formed code but labels the mob as
// another kind.
constexpr aafUID_t kUsageTopLevel = {0x0d010102, 0x0101, 0x0700, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
constexpr aafUID_t kUsageSubClip = {0x0d010102, 0x0101, 0x0500, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
constexpr aafUID_t kUsageLowerLevel = {0x0d010102, 0x0101, 0x0800, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};

// Names the data kinds that have a data definition. Kinds such as 0 and 5, which the slot naming
// below knows, give null here, and dataDefOfKind turns that into a failure; they can therefore
// label a slot but not type a segment.
const char* dataKindName(uint32_t kind) {
  switch (kind) {
    case 1: return "Picture";
    case 2: return "Sound";
    case 3: return "MetaData";
    case 4: return "Timecode";
    default: return nullptr;
  }
}

// CreateInstance writes through an IUnknown**, while the callers hold typed pointers. The cast
// hides a mismatch from the compiler, so the IID passed in the same call has to name the interface
// T.
template <class T>
IUnknown** outUnknown(AafPtr<T>& p) {
  return reinterpret_cast<IUnknown**>(p.out());
}

// The mob id of any interface of a mob.
AAFRESULT mobIdOf(IUnknown* object, aafMobID_t* id) {
  // Querying for IAAFMob lets callers pass a master, source or composition mob handle alike. On
  // failure *id is left as it was, which is why callers start from a zeroed struct.
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, object, IAAFMob);
  if (hr == 0) hr = mob->GetMobID(id);
  return hr;
}

// Copies the raw bytes of the id, as many as aafMobID_t has. TarnMobID::mobId() must therefore
// point to at least that many bytes, laid out as the AAF struct is.
void copyMobId(aafMobID_t* to, const TarnMobID& from) { std::memcpy(to, from.mobId(), sizeof *to); }

}  // namespace

// ---------------------------------------------------------------------------
// Shared routines.

int32_t FcpAafExport::dataDefOfKind(uint32_t dataKind, IAAFDataDef** definition) {
  // The output is cleared before the checks, so it is null whenever one of them fails. A zero
  // result also proves that dictionary is set: the segment methods below rely on this and call
  // dictionary->CreateInstance after a successful lookup without testing the pointer again.
  if (definition) *definition = nullptr;
  const char* name = dataKindName(dataKind);
  if (!name || !definition) return AAFRESULT_FAIL;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  return lookupDataDef(dictionary, name, definition);
}

// Asks the file for its header on each call instead of using the header member. GetHeader returns
// a counted reference, so the caller has to release it, as CreateCompositionMob does by putting it
// into an AafPtr. The result is null when no file is open.
IAAFHeader* FcpAafExport::freshHeader() {
  IAAFHeader* h = nullptr;
  if (file) file->GetHeader(&h);
  return h;
}

namespace {

// Sets a property that its definition describes, on an object: an optional
// property is created (or, when present, read), integers, strings and
// records get the value, then the value is set on the object.
AAFRESULT setValue(IAAFObject* object, IAAFPropertyDef* property, IAAFTypeDef* type, const void* value,
                   uint32_t size) {
  AafPtr<IAAFPropertyValue> pv;
  // Creating the value fails with ALREADY_PRESENT when the object carries the property already.
  // The existing value is then fetched and overwritten, so the same property can be set twice on
  // one object without an error.
  AAFRESULT hr = object->CreateOptionalPropertyValue(property, pv.out());
  if (hr == AAFRESULT_PROP_ALREADY_PRESENT) hr = object->GetPropertyValue(property, pv.out());
  if (hr != 0) return hr;
  aafTypeCategory_t category = kAAFTypeCatUnknown;
  hr = type->GetTypeCategory(&category);
  if (hr != 0) return hr;
  // The type definitions take a non-const pointer even for input, hence the const_cast. The bytes
  // are only a source here, so callers may pass the address of a local or of a parameter.
  auto bytes = reinterpret_cast<aafMemPtr_t>(const_cast<void*>(value));
  if (category == kAAFTypeCatInt) {
    AafPtr<IAAFTypeDefInt> t;
    hr = AAF_QUERY(t, type, IAAFTypeDefInt);
    if (hr == 0) hr = t->SetInteger(pv.get(), bytes, size);
  } else if (category == kAAFTypeCatString) {
    AafPtr<IAAFTypeDefString> t;
    hr = AAF_QUERY(t, type, IAAFTypeDefString);
    if (hr == 0) hr = t->SetCString(pv.get(), bytes, size);
  } else if (category == kAAFTypeCatRecord) {
    // A record, such as the aafRational_t from SetOwnRationalProperty, is not filled in place as
    // integers and strings are. CreateValueFromStruct builds a new value from the whole struct,
    // and that value takes the place of the one in pv.
    AafPtr<IAAFTypeDefRecord> t;
    hr = AAF_QUERY(t, type, IAAFTypeDefRecord);
    if (hr == 0) hr = t->CreateValueFromStruct(bytes, size, pv.out());
  }
  if (hr != 0) return hr;
  // Until this call the new value lives in pv alone. Filling pv without setting it on the object
  // would leave a newly added property out of the object.
  return object->SetPropertyValue(property, pv.get());
}

// The property definition of a class, registered as optional when missing.
AAFRESULT optionalProperty(IAAFClassDef* classDef, const aafUID_t& id, const aafCharacter* name, IAAFTypeDef* type,
                           const aafCharacter* description, IAAFPropertyDef** property) {
  // The lookup comes first because a property id can be registered only once in a dictionary. The
  // first mob to use an extension registers it, and later mobs get the same definition back. The
  // description is set only at registration, so a different text passed later has no effect.
  AAFRESULT hr = classDef->LookupPropertyDef(id, property);
  if (hr == 0) return 0;
  hr = classDef->RegisterOptionalPropertyDef(id, name, type, property);
  if (hr == 0 && description) hr = (*property)->SetDescription(description);
  return hr;
}

// Attaches an integer extension to a mob in two stages: find or register the property, then set
// its value. The property goes on the base class kAAFClassID_Mob, not on the class of the object,
// so one registration serves master, composition and source mobs. Each step runs only while hr is
// zero, and the first error is the one returned.
AAFRESULT setMobExtension(IAAFDictionary* dictionary, IUnknown* object, const char* name, const aafUID_t& id,
                          const aafUID_t& typeId, const char* description, const void* value, uint32_t size) {
  if (!dictionary || !object || !name) return AAFRESULT(0x801201F4u);
  AafPtr<IAAFObject> obj;
  AAFRESULT hr = AAF_QUERY(obj, object, IAAFObject);
  AafPtr<IAAFTypeDef> type;
  if (hr == 0) hr = dictionary->LookupTypeDef(typeId, type.out());
  AafPtr<IAAFTypeDefInt> intType;
  // The query serves as a check: intType is not used afterwards. A type id that is not an integer
  // stops here, before a property of the wrong type is registered on the mob class.
  if (hr == 0) hr = AAF_QUERY(intType, type.unknown(), IAAFTypeDefInt);
  AafPtr<IAAFClassDef> mobClass;
  if (hr == 0) hr = dictionary->LookupClassDef(kAAFClassID_Mob, mobClass.out());
  AafPtr<IAAFPropertyDef> property;
  if (hr == 0) {
    // Both wide strings must outlive the optionalProperty call, because it receives pointers into
    // their buffers. A null description is widened as an empty text but still passed on as null,
    // which makes optionalProperty skip SetDescription.
    AafWideText wideName(name);
    AafWideText wideDescription(description ? description : "");
    hr = optionalProperty(mobClass.get(), id, wideName, type.get(), description ? wideDescription.get() : nullptr,
                          property.out());
  }
  if (hr == 0) hr = setValue(obj.get(), property.get(), type.get(), value, size);
  return hr;
}

}  // namespace

// Stores the AppCode number on a mob. The mob methods below write 1 for a master mob, 7 for a
// subclip master, 0 for a tape mob and the usage argument for a composition mob. The size passed
// must stay that of the type id, four bytes for Int32.
int32_t FcpAafExport::SetInt32Extension(IAAFDictionary* dict, IUnknown* object, const char* name, int32_t value) {
  return setMobExtension(dict, object, name, kAppCodeId, AafTypeIdInt32, "AppCode Property", &value, sizeof value);
}

int32_t FcpAafExport::SetSubclipFullLength(IAAFDictionary* dict, IUnknown* object, const char* name, int64_t value) {
  return setMobExtension(dict, object, name, kSubclipFullLengthId, AafTypeIdInt64, nullptr, &value, sizeof value);
}

// The common end of the property setters below. The caller supplies the class that is to own the
// property, and the dictionary is taken from the object itself, so the object must come from the
// dictionary in use. A null classDef returns 0 with nothing written, so success alone does not
// prove that the property exists.
int32_t FcpAafExport::SetTypedProperty(IUnknown* object, IAAFClassDef* classDef, const aafCharacter* name,
                                       const aafUID_t& propertyId, const aafUID_t& typeId, const void* value,
                                       uint32_t size) {
  if (!classDef) return 0;
  AafPtr<IAAFObject> obj;
  AAFRESULT hr = AAF_QUERY(obj, object, IAAFObject);
  AafPtr<IAAFDictionary> dict;
  if (hr == 0) hr = obj->GetDictionary(dict.out());
  AafPtr<IAAFTypeDef> type;
  if (hr == 0) hr = dict->LookupTypeDef(typeId, type.out());
  AafPtr<IAAFPropertyDef> property;
  if (hr == 0) hr = optionalProperty(classDef, propertyId, name, type.get(), nullptr, property.out());
  if (hr == 0) hr = setValue(obj.get(), property.get(), type.get(), value, size);
  return hr;
}

namespace {

// Finds a class by id in the object's own dictionary. A property registered on that class is
// shared by its subclasses, so callers can name a base class of the object here.
AAFRESULT classOfDictionary(IUnknown* object, const aafUID_t& classId, AafPtr<IAAFClassDef>& classDef) {
  AafPtr<IAAFObject> obj;
  AAFRESULT hr = AAF_QUERY(obj, object, IAAFObject);
  AafPtr<IAAFDictionary> dict;
  if (hr == 0) hr = obj->GetDictionary(dict.out());
  if (hr == 0) hr = dict->LookupClassDef(classId, classDef.out());
  return hr;
}

// Returns the class the object was created as. In contrast to classOfDictionary, a property
// registered on it does not become available to sibling classes.
AAFRESULT classOfObject(IUnknown* object, AafPtr<IAAFClassDef>& classDef) {
  AafPtr<IAAFObject> obj;
  AAFRESULT hr = AAF_QUERY(obj, object, IAAFObject);
  if (hr == 0) hr = obj->GetDefinition(classDef.out());
  return hr;
}

}  // namespace

// Resolves the class by id and then leaves the work to SetTypedProperty. The C++ type of value,
// its sizeof and the type id describe the same width and have to change together; the same holds
// for the 32-bit and 16-bit versions that follow.
int32_t FcpAafExport::SetInt64Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                       const aafUID_t& propertyId, int64_t value) {
  AafPtr<IAAFClassDef> classDef;
  AAFRESULT hr = classOfDictionary(object, classId, classDef);
  if (hr != 0) return hr;
  return SetTypedProperty(object, classDef.get(), name, propertyId, AafTypeIdInt64, &value, sizeof value);
}

int32_t FcpAafExport::SetInt32Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                       const aafUID_t& propertyId, int32_t value) {
  AafPtr<IAAFClassDef> classDef;
  AAFRESULT hr = classOfDictionary(object, classId, classDef);
  if (hr != 0) return hr;
  return SetTypedProperty(object, classDef.get(), name, propertyId, AafTypeIdInt32, &value, sizeof value);
}

int32_t FcpAafExport::SetInt16Property(IUnknown* object, const aafUID_t& classId, const aafCharacter* name,
                                       const aafUID_t& propertyId, int16_t value) {
  AafPtr<IAAFClassDef> classDef;
  AAFRESULT hr = classOfDictionary(object, classId, classDef);
  if (hr != 0) return hr;
  return SetTypedProperty(object, classDef.get(), name, propertyId, AafTypeIdInt16, &value, sizeof value);
}

int32_t FcpAafExport::SetOwnInt16Property(IUnknown* object, const aafCharacter* name, const aafUID_t& propertyId,
                                          int16_t value) {
  return SetOwnProperty(object, name, propertyId, AafTypeIdInt16, &value, sizeof value);
}

// Passes the numerator and denominator as one struct. The Rational type is a record in AAF, so
// setValue takes its CreateValueFromStruct branch for it and not the integer one.
int32_t FcpAafExport::SetOwnRationalProperty(IUnknown* object, const aafCharacter* name,
                                             const aafUID_t& propertyId, aafRational_t value) {
  return SetOwnProperty(object, name, propertyId, AafTypeIdRational, &value, sizeof value);
}

// Registers the property on the object's own class and not on one named by the caller. It suits a
// property that belongs to exactly that kind of object; use the setters with a classId when other
// classes should share the definition.
int32_t FcpAafExport::SetOwnProperty(IUnknown* object, const aafCharacter* name, const aafUID_t& propertyId,
                                     const aafUID_t& typeId, const void* value, uint32_t size) {
  AafPtr<IAAFClassDef> classDef;
  AAFRESULT hr = classOfObject(object, classDef);
  if (hr != 0) return hr;
  return SetTypedProperty(object, classDef.get(), name, propertyId, typeId, value, size);
}

// ---------------------------------------------------------------------------
// Mobs.

int32_t FcpAafExport::CreateMasterMob(const char* name, const char* mobIdText, uintptr_t* mobOut, bool subClip) {
  // The mob is completed first (name, AppCode), then added to the header, and only then handed
  // out. A failure up to that point returns with *mobOut at 0, and the AafPtr destructors release
  // what was created.
  if (!name || !mobOut) return AAFRESULT_INVALID_ARG;
  *mobOut = 0;
  if (!dictionary || !header) return AAFRESULT_NULL_PARAM;
  AafPtr<IAAFMasterMob> master;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_MasterMob, IID_IAAFMasterMob, outUnknown(master));
  if (hr == 0) hr = master->Initialize();
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, master.unknown(), IAAFMob);
  if (hr == 0) hr = mob->SetName(AafWideText(name));
  if (hr == 0) hr = SetInt32Extension(dictionary, mob.unknown(), "AppCode", subClip ? 7 : 1);
  if (hr == 0) hr = header->AddMob(mob.get());
  if (hr != 0) return hr;
  *mobOut = toHandle(mob.unknown());
  // Detaching passes the reference held by mob to the handle in *mobOut. Without it the destructor
  // would release that reference on return while the caller still uses the handle. The other
  // creating methods end in the same way.
  mob.detach();
  // An id is forced only when the text is non-empty and ParseMobId accepts it; otherwise the mob
  // keeps the id it has. The handle is already in *mobOut here, so when SetMobID fails the caller
  // receives both an error and a mob to release.
  TarnMobID forced;
  if (mobIdText && *mobIdText && ParseMobId(mobIdText, &forced)) {
    plog(log, "   MasterMob '%s' force id %s\n", name, mobIdText);
    hr = SetMobID(*mobOut, nullptr, &forced);
  }
  return hr;
}

// Creates a composition mob and marks it by usage in two ways: the number goes into AppCode for
// each usage, and some usages also get an AAF usage code. fullLength matters only for usage 2, and
// the unnamed bool has no influence.
int32_t FcpAafExport::CreateCompositionMob(const char* name, uintptr_t* mobOut, bool, int32_t usage,
                                           int64_t fullLength) {
  if (!name || !mobOut) return AAFRESULT_INVALID_ARG;
  *mobOut = 0;
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  // The name goes to the library in a buffer of at most 256 characters.
  AafWideText full(name);
  // A name of 255 characters passes whole, while one of 300 is cut to its first 255; with the
  // terminator that makes 256.
  std::wstring wide(full.get(), full.length() < 256 ? full.length() : 255);
  AafPtr<IAAFCompositionMob> comp;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_CompositionMob, IID_IAAFCompositionMob, outUnknown(comp));
  if (hr == 0) hr = comp->Initialize(wide.c_str());
  if (hr == 0) hr = SetInt32Extension(dictionary, comp.unknown(), "AppCode", usage);
  if (hr == 0 && usage == 2) hr = SetSubclipFullLength(dictionary, comp.unknown(), "SubclipFullLength", fullLength);
  // Usage 0 becomes top level, 2 subclip and 22 lower level. With any other number the mob is left
  // without a usage code, and AppCode is the only trace of the usage. The code is set through
  // IAAFMob2, since IAAFMob has no such call.
  if (hr == 0 && (usage == 0 || usage == 2 || usage == 22)) {
    AafPtr<IAAFMob2> mob2;
    hr = AAF_QUERY(mob2, comp.unknown(), IAAFMob2);
    if (hr == 0) hr = mob2->SetUsageCode(usage == 0 ? kUsageTopLevel : usage == 2 ? kUsageSubClip : kUsageLowerLevel);
  }
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, comp.unknown(), IAAFMob);
  if (hr == 0) {
    // The AafPtr takes over the reference from freshHeader and releases it at the end of the
    // block. With no header to be had the mob is not handed out, and the result is
    // AAFRESULT_NULL_PARAM.
    AafPtr<IAAFHeader> h(freshHeader());
    hr = h ? h->AddMob(mob.get()) : AAFRESULT_NULL_PARAM;
  }
  if (hr != 0) return hr;
  *mobOut = toHandle(comp.unknown());
  // The handle given out is the IAAFCompositionMob interface, whereas CreateMasterMob gives out
  // IAAFMob. The methods that take mob handles query for the interface they need, so callers
  // should not cast a handle to one particular interface.
  comp.detach();
  return 0;
}

// Creates a source mob with the descriptor its kind asks for: 1 tape, 2 film, 3 import, 4
// auxiliary. The descriptor is prepared in the switch, and the common tail then names the mob,
// attaches the descriptor and adds it to the header. An unknown kind fails before AddMob, so
// nothing of it reaches the file.
int32_t FcpAafExport::CreateTapeMob(int32_t kind, const char* name, const char* mediaPath, const char* mobIdText,
                                    uintptr_t* mobOut) {
  if (!mobOut) return AAFRESULT_INVALID_ARG;
  *mobOut = 0;
  if (!name) name = "";
  // Filled to its end only as far as the URL reaches (every path below
  // ends it, or leaves it empty).
  char locator[kLocatorBufferSize];
  locator[0] = '\0';
  // Apart from the log line, the URL is used by kind 3 alone. The buffer is ended beforehand so
  // that it reads as empty when there is no path.
  if (mediaPath) FileUrlFromPath(mediaPath, locator, kLocatorBufferSize);
  const char* kindName = kind == 1 ? "TAPE" : kind == 2 ? "FILM" : kind == 3 ? "IMPORT" : kind == 4 ? "AUX" : "?";
  plog(log, "   TapeMob %s '%s' locator:'%s'\n", kindName, name, locator);
  if (!dictionary || !header) return AAFRESULT_NULL_PARAM;

  AafPtr<IAAFSourceMob> source;
  AAFRESULT hr = dictionary->CreateInstance(kAAFClassID_SourceMob, IID_IAAFSourceMob, outUnknown(source));
  if (hr == 0) hr = source->Initialize();
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, source.unknown(), IAAFMob);
  // This return has to come before the switch: each case assigns hr anew and would hide an earlier
  // failure, and the tail would then work with an empty mob.
  if (hr != 0) return hr;

  AafPtr<IAAFEssenceDescriptor> descriptor;
  CStr mobName(name);
  switch (kind) {
    case 1: {
      AafPtr<IAAFTapeDescriptor> tape;
      hr = dictionary->CreateInstance(kAAFClassID_TapeDescriptor, IID_IAAFTapeDescriptor, outUnknown(tape));
      if (hr == 0) hr = tape->Initialize();
      if (hr == 0) hr = AAF_QUERY(descriptor, tape.unknown(), IAAFEssenceDescriptor);
      break;
    }
    case 2: {
      AafPtr<IAAFFilmDescriptor> film;
      hr = dictionary->CreateInstance(kAAFClassID_FilmDescriptor, IID_IAAFFilmDescriptor, outUnknown(film));
      if (hr == 0) hr = AAF_QUERY(descriptor, film.unknown(), IAAFEssenceDescriptor);
      break;
    }
    case 3: {
      AafPtr<IAAFImportDescriptor> import;
      hr = dictionary->CreateInstance(kAAFClassID_ImportDescriptor, IID_IAAFImportDescriptor, outUnknown(import));
      if (hr == 0) hr = import->Initialize();
      if (hr == 0) hr = AAF_QUERY(descriptor, import.unknown(), IAAFEssenceDescriptor);
      // An import mob does not keep the name passed in. With a locator ending in /clips/shot.mov
      // the name is made from shot.mov, the text after the last slash, run through conversion 6. A
      // locator without a slash is used whole, and with no locator the name stays empty.
      mobName = "";
      if (hr == 0 && locator[0]) {
        AafPtr<IAAFLocator> network;
        hr = dictionary->CreateInstance(kAAFClassID_NetworkLocator, IID_IAAFLocator, outUnknown(network));
        if (hr == 0) hr = network->SetPath(AafWideText(locator));
        if (hr == 0) hr = descriptor->AppendLocator(network.get());
        const char* slash = std::strrchr(locator, '/');
        mobName = CStr(slash ? slash + 1 : locator, ConvertKind(6));
      }
      break;
    }
    case 4: {
      AafPtr<IAAFAuxiliaryDescriptor> aux;
      hr = dictionary->CreateInstance(kAAFClassID_AuxiliaryDescriptor, IID_IAAFAuxiliaryDescriptor,
                                      outUnknown(aux));
      if (hr == 0) hr = aux->Initialize();
      if (hr == 0) hr = AAF_QUERY(descriptor, aux.unknown(), IAAFEssenceDescriptor);
      break;
    }
    default:
      hr = AAFRESULT_FAIL;  // no descriptor of that kind
      break;
  }
  if (hr == 0) hr = mob->SetName(AafWideText(mobName.getString()));
  // Only tape mobs take a forced id here; for the other kinds mobIdText is ignored. It is applied
  // before AddMob, so the header receives the mob under its final id. The handle passed to
  // SetMobID is borrowed: without a detach, mob keeps its reference.
  if (hr == 0 && kind == 1 && mobIdText && *mobIdText) {
    TarnMobID forced;
    if (ParseMobId(mobIdText, &forced)) {
      plog(log, "   tape mob '%s' force id %s\n", name, mobIdText);
      hr = SetMobID(toHandle(mob.unknown()), nullptr, &forced);
    }
  }
  // The descriptor is a required part of a source mob, so it is attached before the mob goes into
  // the header.
  if (hr == 0) hr = source->SetEssenceDescriptor(descriptor.get());
  if (hr == 0) hr = SetInt32Extension(dictionary, mob.unknown(), "AppCode", 0);
  if (hr == 0) hr = header->AddMob(mob.get());
  if (hr != 0) return hr;
  *mobOut = toHandle(source.unknown());
  source.detach();
  return 0;
}

// ---------------------------------------------------------------------------
// Segments.

int32_t FcpAafExport::CreateSequence(uint32_t dataKind, uintptr_t* out) {
  // Makes an empty sequence that is not attached to anything; AppendComponent fills it and one of
  // the slot methods places it in a mob. The caller owns the reference in *out. A data kind
  // without a name, or a missing dictionary, ends in dataDefOfKind with *out at 0.
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  AafPtr<IAAFSequence> sequence;
  hr = dictionary->CreateInstance(kAAFClassID_Sequence, IID_IAAFSequence, outUnknown(sequence));
  if (hr == 0) hr = sequence->Initialize(dd.get());
  if (hr != 0) return hr;
  *out = toHandle(sequence.unknown());
  sequence.detach();
  return 0;
}

// Makes a stretch without content. The length counts edit units of the slot the filler ends up in,
// so the same number lasts longer in a slot with a lower rate. WrapInSubmaster also uses a filler
// as the first input of its group.
int32_t FcpAafExport::CreateFiller(uint32_t dataKind, int64_t length, uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  AafPtr<IAAFFiller> filler;
  hr = dictionary->CreateInstance(kAAFClassID_Filler, IID_IAAFFiller, outUnknown(filler));
  if (hr == 0) hr = filler->Initialize(dd.get(), length);
  if (hr != 0) return hr;
  *out = toHandle(filler.unknown());
  filler.detach();
  return 0;
}

// Both numbers are relative: scope 0 with slot 1 means the segment just before this one in the
// same scope, and a higher scope number moves outwards. Reordering the segments of a scope
// therefore changes what its references point to.
int32_t FcpAafExport::CreateScopeReference(uint32_t dataKind, uint32_t relativeScope, uint32_t relativeSlot,
                                           int64_t length, uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  AafPtr<IAAFScopeReference> reference;
  hr = dictionary->CreateInstance(kAAFClassID_ScopeReference, IID_IAAFScopeReference, outUnknown(reference));
  if (hr == 0) hr = reference->Initialize(dd.get(), relativeScope, relativeSlot);
  AafPtr<IAAFComponent> component;
  // Initialize receives no length, so it is set through the component interface before the
  // reference is handed out.
  if (hr == 0) hr = AAF_QUERY(component, reference.unknown(), IAAFComponent);
  if (hr == 0) hr = component->SetLength(length);
  if (hr != 0) return hr;
  *out = toHandle(reference.unknown());
  reference.detach();
  return 0;
}

// The data definition comes from dataDefName when one is given, otherwise from the exporter's
// currentDataKind, so a null name makes the result depend on that shared state. The last parameter
// is not used. The scope starts empty and is filled by AppendNestedScopeSegment.
int32_t FcpAafExport::CreateNestedScope(uintptr_t* out, const char* dataDefName, int64_t length, uint32_t) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr;
  if (dataDefName) {
    // LookupDataDef returns a handle with a reference of its own, and the query adds a second one
    // for dd. The handle is therefore released whether or not the query succeeds.
    uintptr_t found = 0;
    hr = LookupDataDef(dataDefName, &found);
    if (hr == 0) {
      hr = AAF_QUERY(dd, fromHandle(found), IAAFDataDef);
      ReleaseObject(&found);
    }
  } else {
    hr = dataDefOfKind(currentDataKind, dd.out());
  }
  if (hr != 0) return hr;
  AafPtr<IAAFNestedScope> scope;
  hr = dictionary->CreateInstance(kAAFClassID_NestedScope, IID_IAAFNestedScope, outUnknown(scope));
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, scope.unknown(), IAAFComponent);
  if (hr == 0) hr = component->SetDataDef(dd.get());
  if (hr == 0) hr = component->SetLength(length);
  if (hr != 0) return hr;
  *out = toHandle(scope.unknown());
  scope.detach();
  return 0;
}

// Without an operation group this returns the result of the data definition lookup, which is 0 for
// a valid kind, and leaves *out at 0. Callers have to test *out and not just the return value
// before they append the transition.
int32_t FcpAafExport::CreateTransition(uint32_t dataKind, int64_t length, int64_t cutPoint, uintptr_t operationGroup,
                                       uintptr_t* out) {
  if (!out) return AAFRESULT_INVALID_ARG;
  *out = 0;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0 || !operationGroup) return hr;
  AafPtr<IAAFOperationGroup> group;
  AAFRESULT step = AAF_QUERY(group, fromHandle(operationGroup), IAAFOperationGroup);
  AafPtr<IAAFTransition> transition;
  if (step == 0) step = dictionary->CreateInstance(kAAFClassID_Transition, IID_IAAFTransition, outUnknown(transition));
  if (step == 0) step = transition->Initialize(dd.get(), length, cutPoint, group.get());
  if (step != 0) return step;
  *out = toHandle(transition.unknown());
  transition.detach();
  return hr;
}

// ---------------------------------------------------------------------------
// Slots.

int32_t FcpAafExport::AppendTimelineSlot(uintptr_t mobHandle, Rational rate, uintptr_t segmentHandle, int64_t origin,
                                         uint32_t dataKind, uint32_t slotId, uint32_t number, uintptr_t* out) {
  // The slot name is derived from kind and number: kind 2 with number 3 gives "A3", kind 0 with
  // number 3 gives "T3", and picture is "V1" whatever the number. Other kinds get an empty name.
  // The longest result, a letter and ten digits, fits easily into 32 characters.
  if (out) *out = 0;
  char name[32] = "";
  if (dataKind == 1) {
    std::snprintf(name, sizeof name, "V1");
  } else if (dataKind == 2) {
    std::snprintf(name, sizeof name, "A%u", number);
  } else if (dataKind == 0) {
    std::snprintf(name, sizeof name, "T%u", number);
  }
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = AAF_QUERY(segment, fromHandle(segmentHandle), IAAFSegment);
  AafPtr<IAAFTimelineMobSlot> slot;
  if (hr == 0)
    hr = mob->AppendNewTimelineSlot({rate.numerator, rate.denominator}, segment.get(), slotId, AafWideText(name),
                                    origin, slot.out());
  if (hr != 0) return hr;
  // The mob holds the slot by itself. A caller that passes no out pointer loses nothing: slot then
  // releases its extra reference on return. With an out pointer that reference goes to the caller.
  if (out) *out = toHandle(slot.detach());
  return 0;
}

// Works as AppendTimelineSlot does but leaves the name empty and rejects zero handles.
// AddTimecodeSlot uses it to place its segment.
int32_t FcpAafExport::AppendCompositionSlot(uintptr_t mobHandle, Rational rate, uintptr_t segmentHandle,
                                            int64_t origin, uint32_t slotId, uintptr_t* out) {
  if (out) *out = 0;
  if (!mobHandle || !segmentHandle) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = AAF_QUERY(segment, fromHandle(segmentHandle), IAAFSegment);
  AafPtr<IAAFTimelineMobSlot> timeline;
  if (hr == 0)
    hr = mob->AppendNewTimelineSlot({rate.numerator, rate.denominator}, segment.get(), slotId, L"", origin,
                                    timeline.out());
  if (hr != 0) return hr;
  if (out) *out = toHandle(timeline.detach());
  return 0;
}

// Follows one of two roads, chosen by what mobHandle is. A master mob gets a slot that refers to a
// source mob; another mob gets a source clip that refers to a master mob. sourceHandle must be of
// the matching type, or its query fails. sourceRate is read only on the first road.
int32_t FcpAafExport::AddMasterMobSlot(uintptr_t mobHandle, uint32_t dataKind, Rational rate, uint32_t slotId,
                                       uint32_t sourceSlotId, const char* slotName, int64_t length,
                                       uintptr_t sourceHandle, Rational sourceRate) {
  if (!mobHandle || !sourceHandle) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  AafWideText name(slotName ? slotName : "");
  AafPtr<IAAFMasterMob> master;
  // A failing query is no error here; it is the test that sends other mobs to the second road.
  if (AAF_QUERY(master, fromHandle(mobHandle), IAAFMasterMob) == 0) {
    AafPtr<IAAFSourceMob> source;
    hr = AAF_QUERY(source, fromHandle(sourceHandle), IAAFSourceMob);
    if (hr != 0) return hr;
    hr = master->AddMasterSlot(dd.get(), sourceSlotId, source.get(), slotId, name);
    // AddMasterSlot is given neither rate nor length, so sound whose rate differs from the
    // source's is corrected afterwards. Rate and length have to change together: ten seconds are
    // 300 units at 30/1 but 250 at 25/1, so a new rate with the old length would describe another
    // duration.
    if (hr == 0 && dataKind == 2 &&
        nominalFps(rate.numerator, rate.denominator) != nominalFps(sourceRate.numerator, sourceRate.denominator)) {
      AafPtr<IAAFMob> mob;
      hr = AAF_QUERY(mob, master.unknown(), IAAFMob);
      AafPtr<IAAFMobSlot> slot;
      if (hr == 0) hr = mob->LookupSlot(slotId, slot.out());
      AafPtr<IAAFTimelineMobSlot> timeline;
      if (hr == 0) hr = AAF_QUERY(timeline, slot.unknown(), IAAFTimelineMobSlot);
      if (hr == 0) hr = timeline->SetEditRate({rate.numerator, rate.denominator});
      AafPtr<IAAFSegment> segment;
      if (hr == 0) hr = slot->GetSegment(segment.out());
      AafPtr<IAAFComponent> component;
      if (hr == 0) hr = AAF_QUERY(component, segment.unknown(), IAAFComponent);
      if (hr == 0) hr = component->SetLength(length);
    }
    return hr;
  }
  // A composition mob referring to a master mob.
  AafPtr<IAAFMob> mob;
  hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  AafPtr<IAAFMasterMob> sourceMaster;
  if (hr == 0) hr = AAF_QUERY(sourceMaster, fromHandle(sourceHandle), IAAFMasterMob);
  aafSourceRef_t ref{};
  // The clip refers to the master mob by id and to its slot by number, starting at 0, which is the
  // beginning of that slot. length is counted at the rate of the new slot.
  if (hr == 0) hr = mobIdOf(sourceMaster.unknown(), &ref.sourceID);
  ref.sourceSlotID = sourceSlotId;
  ref.startTime = 0;
  AafPtr<IAAFSourceClip> clip;
  if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip, outUnknown(clip));
  if (hr == 0) hr = clip->Initialize(dd.get(), length, ref);
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = AAF_QUERY(segment, clip.unknown(), IAAFSegment);
  AafPtr<IAAFTimelineMobSlot> slot;
  if (hr == 0) hr = mob->AppendNewTimelineSlot({rate.numerator, rate.denominator}, segment.get(), slotId, name, 0,
                                               slot.out());
  // Counted only once the clip is in the mob. The master mob road returns earlier, so the clip
  // made inside AddMasterSlot is not counted here.
  if (hr == 0) countSourceClip();
  return hr;
}

// Builds a clip from slot and start time of the record. The mob it refers to is targetMob when
// given, and record->mobId otherwise. The id is copied into the clip as a value, so an id should
// be forced with SetMobID before clips that refer to the mob are made.
int32_t FcpAafExport::CreateSourceClip(uint32_t dataKind, int64_t length, const FcpSourceRef* record,
                                       uintptr_t targetMob, uintptr_t* out) {
  if (out) *out = 0;
  if (!record || !out) return AAFRESULT_INVALID_ARG;
  aafSourceRef_t ref{};
  AAFRESULT hr = 0;
  if (targetMob) {
    hr = mobIdOf(fromHandle(targetMob), &ref.sourceID);
  } else {
    copyMobId(&ref.sourceID, record->mobId);
  }
  ref.sourceSlotID = record->slotId;
  ref.startTime = record->start;
  AafPtr<IAAFDataDef> dd;
  if (hr == 0) hr = dataDefOfKind(dataKind, dd.out());
  AafPtr<IAAFSourceClip> clip;
  if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip, outUnknown(clip));
  if (hr == 0) hr = clip->Initialize(dd.get(), length, ref);
  if (hr != 0) return hr;
  *out = toHandle(clip.unknown());
  clip.detach();
  countSourceClip();
  return 0;
}

// Takes only slot and start from the record; neither its mob id nor the unnamed handle is read.
// The source id therefore stays zero, which in AAF ends the chain of source references.
int32_t FcpAafExport::CreateSourceClipFromRef(uint32_t dataKind, int64_t length, const FcpSourceRef* record,
                                              uintptr_t, uintptr_t* out) {
  if (out) *out = 0;
  if (!record || !out) return AAFRESULT_INVALID_ARG;
  aafSourceRef_t ref{};
  ref.sourceSlotID = record->slotId;
  ref.startTime = record->start;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  AafPtr<IAAFSourceClip> clip;
  if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip, outUnknown(clip));
  if (hr == 0) hr = clip->Initialize(dd.get(), length, ref);
  if (hr != 0) return hr;
  *out = toHandle(clip.unknown());
  clip.detach();
  countSourceClip();
  return 0;
}

// Makes an independent clip with the same source reference and data definition, carrying over
// sound fades and KLV data. A newLength of 0 or less keeps the old length: for a clip of 48, 0
// gives 48 and 12 gives 12. The clone is not attached to a parent.
int32_t FcpAafExport::CloneSourceClip(uintptr_t sourceClip, int64_t newLength, uintptr_t* out) {
  if (out) *out = 0;
  if (!out) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFSourceClip> clip;
  AAFRESULT hr = AAF_QUERY(clip, fromHandle(sourceClip), IAAFSourceClip);
  aafLength_t fadeInLength = 0, fadeOutLength = 0;
  aafFadeType_t fadeInType = kAAFFadeNone, fadeOutType = kAAFFadeNone;
  aafBoolean_t fadeIn = kAAFFalse, fadeOut = kAAFFalse;
  if (hr == 0) {
    hr = clip->GetFade(&fadeInLength, &fadeInType, &fadeIn, &fadeOutLength, &fadeOutType, &fadeOut);
    // Fades are optional properties, and a clip without them reports NOT_PRESENT. That counts as
    // having no fade; passing it on would make most plain clips impossible to clone.
    if (hr == AAFRESULT_PROP_NOT_PRESENT) {
      hr = 0;
      fadeIn = fadeOut = kAAFFalse;
    }
  }
  aafSourceRef_t ref{};
  if (hr == 0) hr = clip->GetSourceReference(&ref);
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, clip.unknown(), IAAFComponent);
  aafLength_t length = newLength;
  if (hr == 0 && newLength <= 0) hr = component->GetLength(&length);
  AafPtr<IAAFDataDef> dd;
  if (hr == 0) hr = component->GetDataDef(dd.out());
  aafBoolean_t sound = kAAFFalse;
  if (hr == 0) {
    AafPtr<IAAFDataDef> soundDef;
    // The result of the lookup is deliberately kept out of hr. If it fails, sound stays false and
    // the clone is made without fades.
    if (lookupDataDef(dictionary, "Sound", soundDef.out()) == 0) dd->DoesDataDefConvertTo(soundDef.get(), &sound);
  }
  AafPtr<IAAFSourceClip> copy;
  if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip, outUnknown(copy));
  if (hr == 0) hr = copy->Initialize(dd.get(), length, ref);
  // A side without a fade is passed as length 0 and type none: a fade-in of 6 with no fade-out
  // becomes (6, its type, 0, none). The casts are needed because GetFade reports 64-bit lengths
  // while SetFade takes 32-bit ones.
  if (hr == 0 && sound && (fadeIn || fadeOut))
    hr = copy->SetFade(aafInt32(fadeIn ? fadeInLength : 0), fadeIn ? fadeInType : kAAFFadeNone,
                       aafInt32(fadeOut ? fadeOutLength : 0), fadeOut ? fadeOutType : kAAFFadeNone);
  if (hr != 0) return hr;

  // KLV data: an object belongs to one component, so the clone gets copies.
  AafPtr<IAAFComponent> copyComponent;
  hr = AAF_QUERY(copyComponent, copy.unknown(), IAAFComponent);
  AafPtr<IEnumAAFKLVData> klvs;
  aafUInt32 klvCount = 0;
  // When counting fails or gives 0, klvs stays empty and the loop below does not run; the clone is
  // still valid.
  if (hr == 0 && component->CountKLVData(&klvCount) == 0 && klvCount > 0) hr = component->GetKLVData(klvs.out());
  while (hr == 0 && klvs) {
    AafPtr<IAAFKLVData> klv;
    // A nonzero result from NextOne is the normal end of the enumeration, so it leaves the loop
    // without touching hr.
    if (klvs->NextOne(klv.out()) != 0) break;
    aafUID_t key{};
    aafUInt32 size = 0, read = 0;
    hr = klv->GetKey(&key);
    if (hr == 0) hr = klv->GetValueBufLen(&size);
    // The string serves as a byte buffer. With size 0 its first element is the terminator, so
    // &value[0] is still a valid pointer for Initialize and only the read is skipped.
    std::string value(size, '\0');
    if (hr == 0 && size) hr = klv->GetValue(size, reinterpret_cast<aafDataBuffer_t>(&value[0]), &read);
    AafPtr<IAAFKLVData> klvCopy;
    if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_KLVData, IID_IAAFKLVData, outUnknown(klvCopy));
    if (hr == 0) hr = klvCopy->Initialize(key, size, reinterpret_cast<aafDataBuffer_t>(&value[0]));
    if (hr == 0) hr = copyComponent->AppendKLVData(klvCopy.get());
  }
  if (hr != 0) return hr;
  *out = toHandle(copy.unknown());
  copy.detach();
  countSourceClip();
  return 0;
}

// The sequence takes a reference of its own, so the caller still has to release its component
// handle. A component can belong to one parent only; to use a clip in a second place, append a
// copy from CloneSourceClip.
int32_t FcpAafExport::AppendComponent(uintptr_t sequenceHandle, uintptr_t componentHandle) {
  if (!sequenceHandle || !componentHandle) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFSequence> sequence;
  AAFRESULT hr = AAF_QUERY(sequence, fromHandle(sequenceHandle), IAAFSequence);
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, fromHandle(componentHandle), IAAFComponent);
  if (hr == 0) hr = sequence->AppendComponent(component.get());
  return hr;
}

int32_t FcpAafExport::SetPhysicalTrackNumber(uintptr_t slotHandle, uint32_t number) {
  AafPtr<IAAFMobSlot> slot;
  AAFRESULT hr = AAF_QUERY(slot, fromHandle(slotHandle), IAAFMobSlot);
  if (hr == 0) hr = slot->SetPhysicalNum(number);
  return hr;
}

// Sets the track number and then derives the name from it: kind 4 with number 1 gives "TC1", kind
// 2 with number 3 gives "A3". Other kinds get the number but keep their name. The return value
// speaks for the number alone, as the result of SetName is not included.
int32_t FcpAafExport::NameSlot(uintptr_t slotHandle, uint32_t dataKind, uint32_t number) {
  AafPtr<IAAFMobSlot> slot;
  AAFRESULT hr = AAF_QUERY(slot, fromHandle(slotHandle), IAAFMobSlot);
  if (hr != 0) return hr;
  hr = slot->SetPhysicalNum(number);
  const char* prefix = dataKind == 1 ? "V" : dataKind == 2 ? "A" : dataKind == 4 ? "TC" : dataKind == 5 ? "EC" : nullptr;
  if (prefix) {
    // The prefix and the number's digits, as "%s%u" prints them.
    aafCharacter name[32];
    // The prefix has at most two characters and a 32-bit number ten digits, so with the terminator
    // the array of 32 has ample room. The characters are plain ASCII, so widening them one by one
    // is enough.
    size_t n = 0;
    for (const char* p = prefix; *p; ++p) name[n++] = aafCharacter(*p);
    for (const char* d = formatLong(long(number)); *d; ++d) name[n++] = aafCharacter(*d);
    name[n] = 0;
    slot->SetName(name);
  }
  return hr;
}

// Adds a timecode segment in an unnamed slot with origin 0. rate and fps are separate because they
// can differ: at 30000/1001 the timecode still counts 30 frames a second. startFrame is a frame
// count, so one hour of non-drop timecode at 30 is 108000. slotId is only read.
int32_t FcpAafExport::AddTimecodeSlot(uintptr_t mobHandle, Rational rate, uint32_t* slotId, uint32_t startFrame,
                                      bool dropFrame, uint16_t fps, int64_t length, uintptr_t* out) {
  if (out) *out = 0;
  if (!slotId || !out) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(4, dd.out());
  AafPtr<IAAFTimecode> timecode;
  if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_Timecode, IID_IAAFTimecode, outUnknown(timecode));
  aafTimecode_t tc{};
  tc.startFrame = aafFrameOffset_t(startFrame);
  tc.drop = dropFrame ? kAAFTcDrop : kAAFTcNonDrop;
  tc.fps = fps;
  if (hr == 0) hr = timecode->Initialize(length, &tc);
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, timecode.unknown(), IAAFComponent);
  // Initialize gets only the length and the timecode, so the data definition is added here, before
  // the segment is placed in a slot.
  if (hr == 0) hr = component->SetDataDef(dd.get());
  if (hr != 0) return hr;
  *out = toHandle(timecode.unknown());
  timecode.detach();
  // *out receives the segment and not the slot, whose handle is released at once. As *out is set
  // before the slot is appended, a failure there still leaves the caller with a segment to
  // release.
  uintptr_t slot = 0;
  hr = AppendCompositionSlot(mobHandle, rate, *out, 0, *slotId, &slot);
  ReleaseObject(&slot);
  return hr;
}

// Turns a missing slot into a plain answer: success with *has false. Other errors are returned and
// leave *has unchanged, so the flag may be read only after a zero result. LookupSlot, in contrast,
// reports a missing slot as an error.
int32_t FcpAafExport::HasSlot(uintptr_t mobHandle, uint32_t slotId, bool* has) {
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  if (hr != 0) return hr;
  AafPtr<IAAFMobSlot> slot;
  hr = mob->LookupSlot(slotId, slot.out());
  if (hr == AAFRESULT_SLOT_NOT_FOUND) {
    if (has) *has = false;
    return 0;
  }
  if (hr == 0 && has) *has = true;
  return hr;
}

// Returns a handle with its own reference, which the caller releases. With a null out the call
// only tells whether the slot can be found.
int32_t FcpAafExport::LookupSlot(uintptr_t mobHandle, uint32_t slotId, uintptr_t* out) {
  if (out) *out = 0;
  if (!mobHandle) return AAFRESULT_FAIL;
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  AafPtr<IAAFMobSlot> slot;
  if (hr == 0) hr = mob->LookupSlot(slotId, slot.out());
  if (hr == 0 && out) *out = toHandle(slot.detach());
  return hr;
}

// Appends a clip to a mob and, for 24 fps material on faster timecode, wraps it in a pulldown
// object first. The reference is formed as in CreateSourceClip: the id comes from targetMob or
// else from the record, slot and start from the record.
int32_t FcpAafExport::CreatePulldownSourceClip(uintptr_t mobHandle, uintptr_t targetMob, uint32_t dataKind,
                                               int64_t length, const FcpSourceRef* record, Rational rate,
                                               int64_t origin, uint32_t physicalNumber, uintptr_t* out) {
  if (out) *out = 0;
  if (!record) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFDataDef> dd;
  AAFRESULT hr = dataDefOfKind(dataKind, dd.out());
  if (hr != 0) return hr;
  aafSourceRef_t ref{};
  if (targetMob) {
    hr = mobIdOf(fromHandle(targetMob), &ref.sourceID);
  } else {
    copyMobId(&ref.sourceID, record->mobId);
  }
  ref.sourceSlotID = record->slotId;
  ref.startTime = record->start;
  AafPtr<IAAFMob> mob;
  if (hr == 0) hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  aafNumSlots_t slots = 0;
  // The count gives the id of the new slot, slots + 1. This expects the existing slots to be
  // numbered from 1 without gaps; with three slots the new one gets id 4.
  if (hr == 0) hr = mob->CountSlots(&slots);
  if (hr != 0) return hr;

  bool suppressed = (options & (OptAudioMedia | OptVideoMedia)) != 0;
  int tcFps = 0;
  FcpPreferences* prefs = context ? context->preferences : nullptr;
  if (prefs) tcFps = prefs->currentMediaTcFps();
  // Pulldown needs three things: neither media option set, a nominal rate of 24, and a timecode
  // faster than 25. Timecode at 30 qualifies, 25 does not. Without preferences tcFps stays 0,
  // which also rules it out.
  bool pulldown = !suppressed && nominalFps(rate.numerator, rate.denominator) == 24 && tcFps > 25;

  // 24 fps material on a timecode of tcFps: the source clip covers the
  // media's frames at the timecode rate (rate / 24 of the length, rounded),
  // as the OMF writer counts them.
  int64_t clipLength = length;
  // Adding 0.5 before the truncating cast rounds to the nearest frame. With tcFps 30, a length of
  // 48 gives 60, and 50 gives 62.5, rounded to 63.
  if (pulldown) clipLength = int64_t(double(length) * tcFps / 24.0 + 0.5);
  AafPtr<IAAFSourceClip> clip;
  hr = dictionary->CreateInstance(kAAFClassID_SourceClip, IID_IAAFSourceClip, outUnknown(clip));
  if (hr == 0) hr = clip->Initialize(dd.get(), clipLength, ref);
  if (hr != 0) return hr;
  countSourceClip();

  AafPtr<IAAFSegment> segment;
  bool wrapped = false;
  // The wrapping keeps its result in p and not in hr, so a failing step does not end the method:
  // wrapped stays false and the clip itself becomes the segment of the slot.
  if (pulldown) {
    AafPtr<IAAFPulldown> pd;
    AafPtr<IAAFSegment> input;
    AAFRESULT p = dictionary->CreateInstance(kAAFClassID_Pulldown, IID_IAAFPulldown, outUnknown(pd));
    if (p == 0) p = AAF_QUERY(input, clip.unknown(), IAAFSegment);
    if (p == 0) p = pd->SetInputSegment(input.get());
    if (p == 0) p = pd->SetPulldownKind(kAAFTwoThreePD);
    if (p == 0) p = pd->SetPulldownDirection(kAAFTapeToFilmSpeed);
    if (p == 0) p = pd->SetPhaseFrame(0);
    AafPtr<IAAFComponent> component;
    if (p == 0) p = AAF_QUERY(component, pd.unknown(), IAAFComponent);
    if (p == 0) p = component->SetDataDef(dd.get());
    // The pulldown object has the original length while its input has the converted one: 60
    // timecode frames go in and 48 film frames come out. The slot runs at the film rate, so the
    // outer length must be the film count.
    if (p == 0) p = component->SetLength(length);
    if (p == 0) p = AAF_QUERY(segment, pd.unknown(), IAAFSegment);
    wrapped = p == 0;
  }
  if (!wrapped) hr = AAF_QUERY(segment, clip.unknown(), IAAFSegment);
  AafPtr<IAAFTimelineMobSlot> timeline;
  if (hr == 0)
    hr = mob->AppendNewTimelineSlot({rate.numerator, rate.denominator}, segment.get(), slots + 1, L"", origin,
                                    timeline.out());
  AafPtr<IAAFMobSlot> slot;
  if (hr == 0) hr = AAF_QUERY(slot, timeline.unknown(), IAAFMobSlot);
  // Only a plain clip's slot gets the physical number; a slot holding a pulldown object is left
  // without one.
  if (hr == 0 && !wrapped) hr = slot->SetPhysicalNum(physicalNumber);
  if (hr != 0) return hr;
  if (out) *out = toHandle(slot.detach());
  return 0;
}

// The order of the calls matters. Scope references count back over the segments appended earlier,
// and in AAF the last segment is what the nested scope yields.
int32_t FcpAafExport::AppendNestedScopeSegment(uintptr_t scopeHandle, uintptr_t segmentHandle) {
  AafPtr<IAAFNestedScope> scope;
  AAFRESULT hr = AAF_QUERY(scope, fromHandle(scopeHandle), IAAFNestedScope);
  AafPtr<IAAFSegment> segment;
  if (hr == 0) hr = AAF_QUERY(segment, fromHandle(segmentHandle), IAAFSegment);
  if (hr == 0) hr = scope->AppendSegment(segment.get());
  return hr;
}

// Wraps a sequence or a nested scope in a "Submaster" operation group of the same length and of
// currentDataKind. A sequence becomes the single input as it is. A nested scope is taken apart: a
// filler goes in first, then its segments one after another. Other segments are logged and
// refused.
int32_t FcpAafExport::WrapInSubmaster(uintptr_t segmentHandle, uintptr_t* out) {
  if (out) *out = 0;
  if (!out) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFComponent> component;
  AAFRESULT hr = AAF_QUERY(component, fromHandle(segmentHandle), IAAFComponent);
  aafLength_t length = 0;
  if (hr == 0) component->GetLength(&length);
  int32_t inputs = 0;
  uintptr_t definition = 0;
  LookupOperationDef("Submaster", 0, "", false, currentDataKind, &inputs, &definition);
  hr = CreateOperationGroup(length, "Submaster", currentDataKind, definition, out);
  AafPtr<IAAFSequence> sequence;
  AafPtr<IAAFNestedScope> scope;
  if (AAF_QUERY(sequence, fromHandle(segmentHandle), IAAFSequence) == 0) {
    if (*out) hr = AddOperationInput(*out, segmentHandle, 0);
  } else if (AAF_QUERY(scope, fromHandle(segmentHandle), IAAFNestedScope) == 0) {
    uintptr_t filler = 0;
    hr = CreateFiller(currentDataKind, length, &filler);
    if (hr == 0 && *out) hr = AddOperationInput(*out, filler, 0);
    // The group holds its own reference to the filler by now, so the local one is given back, also
    // when adding it failed.
    ReleaseObject(&filler);
    aafUInt32 count = 0;
    scope->CountSegments(&count);
    // Index 0 is right on each pass, because removing a segment moves the others down: three
    // segments are taken from position 0 three times and keep their order. The removal comes first
    // since a segment can have only one parent, and the pointer keeps it alive in between.
    for (aafUInt32 i = 0; hr == 0 && i < count; ++i) {
      AafPtr<IAAFSegment> first;
      hr = scope->GetSegmentAt(0, first.out());
      if (hr == 0) hr = scope->RemoveSegmentAt(0);
      if (hr == 0 && *out) hr = AddOperationInput(*out, toHandle(first.unknown()), 0);
    }
  } else {
    plog(log, "** %s segment ill defined\n", "Submaster");
    hr = AAFRESULT_NULL_PARAM;
  }
  return hr;
}

// An object that is not a mob is passed over without an error, and the result is 0 either way.
int32_t FcpAafExport::AddAttribute(uintptr_t object, const char* name, const char* text) {
  AafPtr<IAAFMob> mob;
  if (AAF_QUERY(mob, fromHandle(object), IAAFMob) == 0) addUserComment(mob.get(), name, text);
  return 0;
}

// Places a comment on the event slot eventSlotId of a composition mob. The first marker creates
// the slot with a sequence in it; later markers with the same slot id are appended to that
// sequence. The marker is prepared before the slot is looked up, so a failure there leaves the mob
// unchanged.
int32_t FcpAafExport::AddCommentMarker(uintptr_t mobHandle, uint32_t eventSlotId, Rational rate, const char* comment,
                                       int64_t position, uint32_t describedSlotId, uint32_t physicalNumber) {
  AafPtr<IAAFCompositionMob> comp;
  AAFRESULT hr = AAF_QUERY(comp, fromHandle(mobHandle), IAAFCompositionMob);
  AafPtr<IAAFMob2> mob;
  if (hr == 0) hr = AAF_QUERY(mob, comp.unknown(), IAAFMob2);
  if (hr != 0) return hr;
  AafPtr<IAAFDataDef> dd;
  hr = dataDefOfKind(3, dd.out());
  AafPtr<IAAFDescriptiveMarker> marker;
  if (hr == 0)
    hr = dictionary->CreateInstance(kAAFClassID_DescriptiveMarker, IID_IAAFDescriptiveMarker, outUnknown(marker));
  if (hr == 0) hr = marker->Initialize();
  // SetDescribedSlotIDs takes a count and an array; this local acts as an array of one.
  aafUInt32 described = describedSlotId;
  if (hr == 0) hr = marker->SetDescribedSlotIDs(1, &described);
  AafPtr<IAAFEvent> event;
  if (hr == 0) hr = AAF_QUERY(event, marker.unknown(), IAAFEvent);
  if (hr != 0) return hr;

  bool present = false;
  hr = HasSlot(mobHandle, eventSlotId, &present);
  if (hr != 0) return hr;
  AafPtr<IAAFEventMobSlot> eventSlot;
  AafPtr<IAAFSequence> sequence;
  // An existing slot with this id must be an event slot holding a sequence. With a timeline slot
  // the query fails, and the marker is not added.
  if (present) {
    AafPtr<IAAFMobSlot> slot;
    hr = mob->LookupSlot(eventSlotId, slot.out());
    if (hr == 0) hr = AAF_QUERY(eventSlot, slot.unknown(), IAAFEventMobSlot);
    AafPtr<IAAFSegment> segment;
    if (hr == 0) hr = slot->GetSegment(segment.out());
    if (hr == 0) hr = AAF_QUERY(sequence, segment.unknown(), IAAFSequence);
  } else {
    hr = dictionary->CreateInstance(kAAFClassID_EventMobSlot, IID_IAAFEventMobSlot, outUnknown(eventSlot));
    if (hr == 0) hr = dictionary->CreateInstance(kAAFClassID_Sequence, IID_IAAFSequence, outUnknown(sequence));
    if (hr == 0) hr = sequence->Initialize(dd.get());
  }
  if (hr != 0) return hr;
  AafPtr<IAAFMobSlot> slot;
  hr = AAF_QUERY(slot, eventSlot.unknown(), IAAFMobSlot);
  aafRational_t editRate = {rate.numerator, rate.denominator};
  // Rate, id and empty name are set on an existing slot as well. Marker positions count in this
  // rate, so 48 at 24/1 lies at two seconds. A later call with another rate would shift the
  // markers already there; use one rate for each event slot.
  if (hr == 0) hr = eventSlot->SetEditRate(&editRate);
  if (hr == 0) hr = slot->SetSlotID(eventSlotId);
  if (hr == 0) hr = slot->SetName(L"");
  AafPtr<IAAFComponent> component;
  if (hr == 0) hr = AAF_QUERY(component, marker.unknown(), IAAFComponent);
  // The data definition has to be in place before the append, because the sequence compares a new
  // component's definition with its own.
  if (hr == 0) hr = component->SetDataDef(dd.get());
  if (hr == 0) hr = event->SetComment(AafWideText(comment ? comment : ""));
  if (hr == 0) hr = event->SetPosition(position);
  if (hr == 0) hr = sequence->AppendComponent(component.get());
  // A new slot joins the mob only after its sequence is attached, since a slot needs a segment.
  // physicalNumber takes effect only here; for a slot that exists already it is ignored.
  if (hr == 0 && !present) {
    AafPtr<IAAFSegment> segment;
    hr = AAF_QUERY(segment, sequence.unknown(), IAAFSegment);
    if (hr == 0) hr = slot->SetSegment(segment.get());
    if (hr == 0) hr = mob->AppendSlot(slot.get());
    if (hr == 0) hr = slot->SetPhysicalNum(physicalNumber);
  }
  return hr;
}

// ---------------------------------------------------------------------------
// Mob identities.

int32_t FcpAafExport::GetMobID(uintptr_t mobHandle, TarnMobID* aafId, TarnMobID* omfId) {
  // With no mob the outputs are marked by the prefix 0xFFFFFFFF, so a caller that does not check
  // the result can still recognise an unusable id. When the id of a real mob cannot be read, the
  // outputs stay as they were.
  if (!mobHandle) {
    if (aafId) aafId->setPrefix(0xFFFFFFFF);
    if (omfId) omfId->setPrefix(0xFFFFFFFF);
    return AAFRESULT_INVALID_ARG;
  }
  aafMobID_t id{};
  AAFRESULT hr = mobIdOf(fromHandle(mobHandle), &id);
  if (hr != 0) return hr;
  // Only one output is filled, and omfId takes precedence when both are given. It receives the id
  // reduced to prefix, major and minor, without the instance number; aafId receives the full
  // bytes.
  if (omfId) {
    uint32_t prefix = 0, major = 0, minor = 0, instance = 0;
    mobIdToTriple(id, &prefix, &major, &minor, &instance);
    omfId->setOmfID(prefix, major, minor);
  } else if (aafId) {
    aafId->setAafMobID(reinterpret_cast<const uint8_t*>(&id));
  }
  return 0;
}

// aafId is used when given, and omfId only when aafId is null. The parameter makes no difference
// to the conversion: the raw bytes of the chosen TarnMobID are copied in both cases. That is why
// the mob methods above can pass a parsed id as omfId.
int32_t FcpAafExport::SetMobID(uintptr_t mobHandle, const TarnMobID* aafId, const TarnMobID* omfId) {
  if (!mobHandle) return AAFRESULT_INVALID_ARG;
  const TarnMobID* use = (!aafId && omfId) ? omfId : aafId;
  if (!use) return AAFRESULT_INVALID_ARG;
  AafPtr<IAAFMob> mob;
  AAFRESULT hr = AAF_QUERY(mob, fromHandle(mobHandle), IAAFMob);
  aafMobID_t id{};
  copyMobId(&id, *use);
  if (hr == 0) hr = mob->SetMobID(id);
  return hr;
}
