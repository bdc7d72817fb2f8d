/*
 * Wraps the AAF library's COM-style interfaces for text conversion, integer-like property values,
 * lookups by name, and tagged values on mobs. Interface references used within a function sit in
 * Held, so early returns release them. For tagged values, setTaggedValue rewrites an existing
 * entry of the name or hands over to appendTaggedValue, which first makes sure that the types and
 * the Mob property exist and then builds the list element. Where several library calls follow one
 * another, the first failure is kept in r and the later steps are skipped.
 */
#include "aaf/src/AafUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "share/Settings.h"
#include "share/TarnMobID.h"
#include "share/TextConvert.h"

namespace {

// The platform's assertion form, naming the converting function.
#define AAFUTILS_ASSERT(cond, text, line) \
  ((cond) ? static_cast<void>(0) : assertFailed(text, line))

// The line printed is the number that the failing check passes in, not its place in this source.
// The stream is flushed first because abort need not write out buffered output.
[[noreturn]] void assertFailed(const char* condition, int line) {
  std::fprintf(stderr, "Assertion failed: (%s), function convert, file aaf/src/AafUtils, line %d.\n",
               condition, line);
  std::fflush(stderr);
  std::abort();
}

// Both the lookup and Initialize in registerTaggedValueType use this identifier, so a second call
// finds the type that the first one registered.
const aafUID_t kTaggedValueStrongReference = {
    0xda60bb00, 0xba41, 0x11d4, {0xa8, 0x12, 0x8e, 0x54, 0x1b, 0x97, 0x2e, 0xa3}};

// On success the caller owns a new reference, since QueryInterface adds one, and stores it in a
// Held. A null pointer gives null just as an unsupported interface does, so callers can pass on an
// unchecked result and test only what comes back.
template <class I>
I* queryAs(IUnknown* p, const IID& iid) {
  void* out = nullptr;
  if (!p || p->QueryInterface(iid, &out)) return nullptr;
  return static_cast<I*>(out);
}

// Releases what it holds at the end of a scope.
template <class I>
struct Held {
  I* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  I** out() {
    // Drops the reference held before, so that one Held can be filled repeatedly, as the loop in
    // findPropertyValueByName does with its property.
    if (p) p->Release();
    p = nullptr;
    return &p;
  }
};

std::wstring wideText(const char* text) {
  std::string s = text ? text : "";
  // A UTF-8 byte yields at most one character, so the byte count plus a terminator is room enough:
  // a text of one 2-byte character gets 3 elements and uses 2.
  std::vector<aafCharacter> w(s.size() + 1, 0);
  utf8ToUtf32(w.data(), s.c_str(), int(w.size() - 1));  // malformed UTF-8 keeps its valid part
  return std::wstring(w.data());
}

// Reads into a local first, so *out keeps its value on failure. A type without the integer
// interface, or a null type, is an illegal value.
AAFRESULT integerOf(IAAFPropertyValue* value, IAAFTypeDef* type, aafInt64* out) {
  Held<IAAFTypeDefInt> integer;
  integer.p = queryAs<IAAFTypeDefInt>(type, IID_IAAFTypeDefInt);
  if (!integer.p) return AAFRESULT_ILLEGAL_VALUE;
  aafInt64 v = 0;
  AAFRESULT r = integer.p->GetInteger(value, reinterpret_cast<aafMemPtr_t>(&v), 8);
  if (r) return r;
  *out = v;
  return AAFRESULT_SUCCESS;
}

}  // namespace

int utf8ToWide(aafCharacter* buffer, int capacity, const char* text) {
  AAFUTILS_ASSERT(text, "name", 652);
  AAFUTILS_ASSERT(buffer != 0, "wcName != 0", 654);
  if (capacity < 1) return 0;
  // Handled apart because the last line of the function looks at buffer[capacity - 2], which would
  // lie before the buffer here.
  if (capacity == 1) {
    buffer[0] = 0;
    return 1;
  }
  std::memset(buffer, 0, size_t(capacity) * sizeof(aafCharacter));
  // With capacity 5 the limit is 4. "abc" gives 3 characters and a terminator: n is 4, buffer[3]
  // is 0 and 4 is returned. "abcd" fills all 4 places: buffer[3] is 'd', so 5 is returned to count
  // the terminator left by the zero fill.
  int n = utf8ToUtf32(buffer, text, capacity - 1);
  if (n < 0) return 0;
  // A text cut at capacity - 1 characters keeps the terminator that the
  // zero fill left at its end.
  return n == capacity - 1 && buffer[capacity - 2] ? capacity : n;
}

int wideToUtf8(char* buffer, int size, const aafCharacter* text) {
  AAFUTILS_ASSERT(text, "name", 637);
  AAFUTILS_ASSERT(buffer != 0, "cName != 0", 640);
  // A size of 0 would turn the limit passed below into -1.
  AAFUTILS_ASSERT(size > 0, "length > 0", 641);
  // utf32ToUtf8 writes its terminator after `size` bytes: leave room for it.
  return utf32ToUtf8(buffer, text, size - 1);
}

AAFRESULT getInt64Value(IAAFPropertyValue* value, aafInt64* out) {
  if (!value || !out) return AAFRESULT_NULL_PARAM;
  Held<IAAFTypeDef> type;
  AAFRESULT r = value->GetType(type.out());
  if (r) return r;
  aafTypeCategory_t category = kAAFTypeCatUnknown;
  type.p->GetTypeCategory(&category);
  // Only plain integers pass; sets and usage codes are read by getIntValue alone.
  if (category != kAAFTypeCatInt) return AAFRESULT_ILLEGAL_VALUE;
  return integerOf(value, type.p, out);
}

// The category of the value's type selects the reading, and *out is written only on success.
AAFRESULT getIntValue(IAAFPropertyValue* value, aafInt32* out) {
  if (!value || !out) return AAFRESULT_NULL_PARAM;
  Held<IAAFTypeDef> type;
  AAFRESULT r = value->GetType(type.out());
  if (r) return r;
  aafTypeCategory_t category = kAAFTypeCatUnknown;
  type.p->GetTypeCategory(&category);
  switch (category) {
    case kAAFTypeCatInt: {
      aafInt64 v = 0;
      r = integerOf(value, type.p, &v);
      // Keeps the low 32 bits and reads them as signed: 0x100000005 gives 5, and 0xFFFFFFFF gives
      // -1. Larger values are cut without an error.
      if (!r) *out = aafInt32(uint64_t(v) & 0xFFFFFFFFu);
      return r;
    }
    case kAAFTypeCatSet: {
      Held<IAAFTypeDefSet> set;
      set.p = queryAs<IAAFTypeDefSet>(type.p, IID_IAAFTypeDefSet);
      Held<IEnumAAFPropertyValues> elements;
      if (!set.p) return AAFRESULT_ILLEGAL_VALUE;
      r = set.p->GetElements(value, elements.out());
      if (r) return r;
      Held<IAAFPropertyValue> first;
      // A nonzero result from the first NextOne counts as an empty set, which is reported as 0
      // with success.
      if (elements.p->NextOne(first.out())) {
        *out = 0;
        return AAFRESULT_SUCCESS;
      }
      Held<IAAFTypeDef> elementType;
      // The element is read through its own type, because the set's type has no integer interface
      // to offer integerOf.
      r = first.p->GetType(elementType.out());
      aafInt64 v = 0;
      if (!r) r = integerOf(first.p, elementType.p, &v);
      if (!r) *out = aafInt32(uint64_t(v) & 0xFFFFFFFFu);
      return r;
    }
    case kAAFTypeCatExtEnum: {
      Held<IAAFTypeDefExtEnum> ext;
      ext.p = queryAs<IAAFTypeDefExtEnum>(type.p, IID_IAAFTypeDefExtEnum);
      if (!ext.p) return AAFRESULT_ILLEGAL_VALUE;
      aafUID_t id{};
      r = ext.p->GetAUIDValue(value, &id);
      if (r) return r;
      struct {
        const aafUID_t& usage;
        aafInt32 value;
      } table[] = {{kAAFUsage_TopLevel, 0},  {kAAFUsage_LowerLevel, 22}, {kAAFUsage_Template, 20},
                   {kAAFUsage_SubClip, 2},   {kAAFUsage_AdjustedClip, 21}};
      // Usage codes are identifiers, not numbers, so they are matched against the table; an
      // identifier not listed is an illegal value.
      for (const auto& row : table)
        if (row.usage == id) {
          *out = row.value;
          return AAFRESULT_SUCCESS;
        }
      return AAFRESULT_ILLEGAL_VALUE;
    }
    default:
      return AAFRESULT_ILLEGAL_VALUE;
  }
}

// Keeps the low 16 bits without a range check: 65537 gives 1 and -1 gives 65535. A null value is
// refused by getIntValue.
AAFRESULT getUInt16Value(IAAFPropertyValue* value, aafUInt16* out) {
  if (!out) return AAFRESULT_NULL_PARAM;
  aafInt32 v = 0;
  AAFRESULT r = getIntValue(value, &v);
  if (!r) *out = aafUInt16(uint32_t(v));
  return r;
}

AAFRESULT getUInt32Value(IAAFPropertyValue* value, aafUInt32* out) {
  if (!out) return AAFRESULT_NULL_PARAM;
  aafInt32 v = 0;
  AAFRESULT r = getIntValue(value, &v);
  // Undoes the signed reading in getIntValue: 3000000000 arrives as -1294967296 and leaves as
  // 3000000000.
  if (!r) *out = aafUInt32(v);
  return r;
}

AAFRESULT findPropertyValueByName(IAAFObject* object, const char* name, IAAFPropertyValue** value) {
  if (!object || !name || !value) return AAFRESULT_NULL_PARAM;
  *value = nullptr;
  Held<IEnumAAFProperties> properties;
  AAFRESULT r = object->GetProperties(properties.out());
  if (r) return r;
  Held<IAAFProperty> property;
  // A property whose definition or name cannot be read is passed over, so it does not end the
  // search for the others.
  while (properties.p->NextOne(property.out()) == AAFRESULT_SUCCESS) {
    Held<IAAFPropertyDef> def;
    if (property.p->GetDefinition(def.out())) continue;
    aafCharacter wide[256] = {};  // 1024 bytes
    // The size is given in bytes, hence sizeof and not the 256 elements.
    if (def.p->GetName(wide, sizeof wide)) continue;
    char utf8[512];
    wideToUtf8(utf8, sizeof utf8, wide);
    // The first match ends the search, even when its GetValue fails. On success the caller owns
    // the reference in *value.
    if (std::strcmp(utf8, name) == 0) return property.p->GetValue(value);
  }
  return AAFRESULT_PROP_NOT_PRESENT;
}

// Matching is case-sensitive, and the order of the tests decides when a name holds several kinds:
// "Sound Timecode" gives the sound definition. Matte, edgecode and metadata have one identifier
// each, whatever legacy says.
aafUID_t dataDefIdForName(const char* name, bool legacy) {
  const char* n = name ? name : "";
  // The kinds' own names first (what the writers pass), then any name that holds one.
  if (std::strcmp(n, "Picture") == 0) return legacy ? kAAFDataDef_LegacyPicture : kAAFDataDef_Picture;
  if (std::strcmp(n, "Sound") == 0) return legacy ? kAAFDataDef_LegacySound : kAAFDataDef_Sound;
  auto has = [&](const char* part) { return std::strstr(n, part) != nullptr; };
  // Has to come before the test for "Picture", which this name also contains.
  if (has("PictureWithMatte")) return kAAFDataDef_PictureWithMatte;
  if (has("Picture")) return legacy ? kAAFDataDef_LegacyPicture : kAAFDataDef_Picture;
  if (has("Sound")) return legacy ? kAAFDataDef_LegacySound : kAAFDataDef_Sound;
  if (has("Timecode")) return legacy ? kAAFDataDef_LegacyTimecode : kAAFDataDef_Timecode;
  if (has("Edgecode")) return kAAFDataDef_Edgecode;
  if (has("MetaData")) return kAAFDataDef_DescriptiveMetadata;
  return kAAFDataDef_Unknown;
}

// A null name is not refused: it leads to the identifier of the unknown data definition. The
// setting is read at each call.
AAFRESULT lookupDataDef(IAAFDictionary* dictionary, const char* name, IAAFDataDef** dataDef) {
  if (!dictionary || !dataDef) return AAFRESULT_NULL_PARAM;
  return dictionary->LookupDataDef(dataDefIdForName(name, getSettingAafLegacyDataDefs()), dataDef);
}

int addRefInterface(IUnknown* pointer) { return pointer ? int(pointer->AddRef()) : 0; }

// Serves pointers declared as IUnknown*; other interface pointers go to the template in the
// header, since they cannot bind to IUnknown*&. Because the pointer is cleared, a second call
// returns -1 instead of releasing again.
int releaseInterface(IUnknown*& pointer) {
  if (!pointer) return -1;
  int n = int(pointer->Release());
  pointer = nullptr;
  return n;
}

int mobIdToTriple(const aafMobID_t& mobId, aafUInt32* prefix, aafUInt32* major, aafUInt32* minor,
                  aafUInt32* instance) {
  TarnMobID::decode(reinterpret_cast<const uint8_t*>(&mobId), prefix, major, minor, instance);
  // The 1 is constant and tells nothing about the decoding.
  return 1;
}

// Can be called before each append, because a type already in the dictionary ends the call with
// success.
AAFRESULT registerTaggedValueType(IAAFDictionary* dictionary) {
  if (!dictionary) return AAFRESULT_NULL_PARAM;
  Held<IAAFTypeDef> existing;
  if (dictionary->LookupTypeDef(kTaggedValueStrongReference, existing.out()) == AAFRESULT_SUCCESS)
    return AAFRESULT_SUCCESS;
  Held<IAAFClassDef> tagged;
  AAFRESULT r = dictionary->LookupClassDef(kAAFClassID_TaggedValue, tagged.out());
  if (r) return r;
  Held<IAAFTypeDefStrongObjRef> ref;
  // Type definitions are meta objects, so this one is made with CreateMetaInstance rather than
  // CreateInstance. It needs its identifier and target class from Initialize before it can be
  // registered.
  r = dictionary->CreateMetaInstance(kAAFClassID_TypeDefinitionStrongObjectReference,
                                     IID_IAAFTypeDefStrongObjRef, reinterpret_cast<IUnknown**>(ref.out()));
  if (!r) r = ref.p->Initialize(kTaggedValueStrongReference, tagged.p, L"TaggedValueStrongReference");
  Held<IAAFTypeDef> type;
  if (!r) r = ref.p->QueryInterface(IID_IAAFTypeDef, reinterpret_cast<void**>(type.out()));
  if (!r) r = dictionary->RegisterTypeDef(type.p);
  return r;
}

// The list type is the model's TaggedValueStrongReferenceVector, never a
// type under the identifier of the variable-array meta class: that would put
// a meta class's id into the type definitions.
AAFRESULT registerMobAttributeListType(IAAFDictionary* dictionary, IAAFTypeDef** type) {
  if (!dictionary || !type) return AAFRESULT_NULL_PARAM;
  // Nothing is registered here: the type is only looked up, and a dictionary without it gives the
  // caller the library's error.
  return dictionary->LookupTypeDef(kAAFTypeID_TaggedValueStrongReferenceVector, type);
}

AAFRESULT appendTaggedValue(IAAFDictionary* dictionary, IAAFMob* mob, const char* name, int,
                            int kind, const aafUID_t& propertyId, const char* propertyName,
                            const char* text) {
  if (!dictionary || !mob || !name || !propertyName || !text) return AAFRESULT_NULL_PARAM;
  // String is the one kind handled, and the unnamed int is ignored.
  if (kind != TaggedValueString) return AAFRESULT_ILLEGAL_VALUE;
  AAFRESULT r = registerTaggedValueType(dictionary);
  Held<IAAFTypeDef> listType;
  if (!r) r = registerMobAttributeListType(dictionary, listType.out());
  Held<IAAFClassDef> mobClass;
  if (!r) r = dictionary->LookupClassDef(kAAFClassID_Mob, mobClass.out());
  if (r) return r;
  Held<IAAFPropertyDef> property;
  // The first use of the property registers it on the Mob class; later calls find it.
  if (mobClass.p->LookupPropertyDef(propertyId, property.out()) != AAFRESULT_SUCCESS) {
    std::wstring wname = wideText(propertyName);
    r = mobClass.p->RegisterOptionalPropertyDef(propertyId, wname.c_str(), listType.p, property.out());
    if (r) return r;
  }
  Held<IAAFTypeDef> propertyType;
  // The type is read back from the property instead of taken from listType, since a property that
  // already existed may have another type. Anything but a variable array of strong references ends
  // in AAFRESULT_BAD_TYPE.
  r = property.p->GetTypeDef(propertyType.out());
  Held<IAAFTypeDefVariableArray> array;
  if (!r) array.p = queryAs<IAAFTypeDefVariableArray>(propertyType.p, IID_IAAFTypeDefVariableArray);
  if (r || !array.p) return r ? r : AAFRESULT_BAD_TYPE;
  Held<IAAFTypeDef> elementType;
  r = array.p->GetType(elementType.out());
  Held<IAAFTypeDefStrongObjRef> elementRef;
  if (!r) elementRef.p = queryAs<IAAFTypeDefStrongObjRef>(elementType.p, IID_IAAFTypeDefStrongObjRef);
  if (r || !elementRef.p) return r ? r : AAFRESULT_BAD_TYPE;

  // The tagged value: the name and the text as a String of 4 x length + 4 bytes.
  Held<IAAFTaggedValue> tagged;
  r = dictionary->CreateInstance(kAAFClassID_TaggedValue, IID_IAAFTaggedValue,
                                 reinterpret_cast<IUnknown**>(tagged.out()));
  Held<IAAFTypeDef> stringType;
  if (!r) r = dictionary->LookupTypeDef(kAAFTypeID_String, stringType.out());
  // The size passed below includes the terminator: "abc" gives (3 + 1) x 4 = 16 bytes.
  std::wstring wname = wideText(name), wtext = wideText(text);
  if (!r)
    r = tagged.p->Initialize(wname.c_str(), stringType.p,
                             aafUInt32((wtext.size() + 1) * sizeof(aafCharacter)),
                             reinterpret_cast<aafDataBuffer_t>(const_cast<wchar_t*>(wtext.c_str())));
  if (r) return r;

  Held<IAAFObject> object;
  object.p = queryAs<IAAFObject>(mob, IID_IAAFObject);
  if (!object.p) return AAFRESULT_NOINTERFACE;
  Held<IAAFPropertyValue> list;
  r = object.p->GetPropertyValue(property.p, list.out());
  // A mob without this property has no list yet, so an empty one is started; other errors stop the
  // append.
  if (r == AAFRESULT_PROP_NOT_PRESENT) r = array.p->CreateEmptyValue(list.out());
  Held<IAAFPropertyValue> element;
  if (!r) r = elementRef.p->CreateValue(tagged.p, element.out());
  if (!r) r = array.p->AppendElement(list.p, element.p);
  // A list from CreateEmptyValue belongs to no object, so the mob receives it only through this
  // call.
  if (!r) r = object.p->SetPropertyValue(property.p, list.p);
  return r;
}

// The kind and propertyName matter only when no entry matches, since they are just passed on to
// appendTaggedValue.
AAFRESULT setTaggedValue(IAAFMob* mob, const char* name, const char* text, int kind,
                         const aafUID_t& propertyId, const char* propertyName) {
  if (!mob || !name || !text) return AAFRESULT_NULL_PARAM;
  Held<IAAFObject> object;
  object.p = queryAs<IAAFObject>(mob, IID_IAAFObject);
  if (!object.p) return AAFRESULT_NOINTERFACE;
  Held<IAAFDictionary> dictionary;
  AAFRESULT r = object.p->GetDictionary(dictionary.out());
  if (r) return r;
  // A tagged value of that name in the property named gets the new text.
  Held<IAAFClassDef> mobClass;
  Held<IAAFPropertyDef> property;
  Held<IAAFPropertyValue> list;
  // Each lookup needs the pointer filled by the one before, so the order is fixed. If one fails
  // there is nothing to update, and control falls through to the append.
  if (!dictionary.p->LookupClassDef(kAAFClassID_Mob, mobClass.out()) &&
      !mobClass.p->LookupPropertyDef(propertyId, property.out()) &&
      !object.p->GetPropertyValue(property.p, list.out())) {
    Held<IAAFTypeDef> listType;
    property.p->GetTypeDef(listType.out());
    Held<IAAFTypeDefVariableArray> array;
    array.p = queryAs<IAAFTypeDefVariableArray>(listType.p, IID_IAAFTypeDefVariableArray);
    Held<IAAFTypeDef> elementType;
    Held<IAAFTypeDefStrongObjRef> elementRef;
    // A property of another type leaves elementRef empty, which skips the search.
    if (array.p && !array.p->GetType(elementType.out()))
      elementRef.p = queryAs<IAAFTypeDefStrongObjRef>(elementType.p, IID_IAAFTypeDefStrongObjRef);
    aafUInt32 count = 0;
    if (elementRef.p && !array.p->GetCount(list.p, &count)) {
      std::wstring wname = wideText(name), wtext = wideText(text);
      for (aafUInt32 i = 0; i < count; ++i) {
        Held<IAAFPropertyValue> element;
        Held<IAAFTaggedValue> tagged;
        if (array.p->GetElementValue(list.p, i, element.out()) ||
            elementRef.p->GetObject(element.p, IID_IAAFTaggedValue,
                                    reinterpret_cast<IUnknown**>(tagged.out())))
          continue;
        aafCharacter current[256] = {};
        // The first entry with an equal name is the one updated; later entries of the same name
        // keep their values.
        if (tagged.p->GetName(current, sizeof current) || wname != current) continue;
        return tagged.p->SetValue(aafUInt32((wtext.size() + 1) * sizeof(aafCharacter)),
                                  reinterpret_cast<aafDataBuffer_t>(const_cast<wchar_t*>(wtext.c_str())));
      }
    }
  }
  return appendTaggedValue(dictionary.p, mob, name, 0, kind, propertyId, propertyName, text);
}

// Adding a comment under a name already present changes that comment's text instead of making a
// second one.
AAFRESULT addUserComment(IAAFMob* mob, const char* name, const char* text) {
  return setTaggedValue(mob, name, text, TaggedValueString, kAAFPropID_Mob_UserComments,
                        "UserComments");
}
