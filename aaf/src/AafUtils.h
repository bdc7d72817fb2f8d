#pragma once
// Small functions that the AAF and MXF writers share for working with the
// AAF library: text conversions for its wide characters, integer property
// values, finding a property by name, data definitions by name, reference
// counting, the OMF triple of a mob id, and user comments as tagged values.
// Library results are returned unchanged (0 is success).

#include "sdk/aaf/AAF.h"

// UTF-8 into `buffer` of `capacity` wide characters, the terminator included:
// at most capacity - 1 characters are converted and the text is always
// terminated inside the buffer. Returns the characters written with the
// terminator, 0 for malformed UTF-8 (the buffer then holds the part before
// it). A null text or buffer ends the process through an assertion.
int utf8ToWide(aafCharacter* buffer, int capacity, const char* text);
// A wide text as UTF-8 into `buffer` of `size` bytes, the terminator
// included; a text that does not fit is cut at a character boundary.
// Returns the bytes written without the terminator. A null text or buffer
// or a size of 0 ends the process through an assertion.
int wideToUtf8(char* buffer, int size, const aafCharacter* text);

// Integer values: a null value gives 0x8012016C, a value of another type
// category 0x8012016D.
AAFRESULT getInt64Value(IAAFPropertyValue* value, aafInt64* out);
// Integers (the low 32 bits), sets of integers (the first element; 0 for an
// empty set) and the usage codes of mobs (0 top level, 22 lower level, 20
// template, 2 sub-clip, 21 adjusted clip).
AAFRESULT getIntValue(IAAFPropertyValue* value, aafInt32* out);
AAFRESULT getUInt16Value(IAAFPropertyValue* value, aafUInt16* out);
AAFRESULT getUInt32Value(IAAFPropertyValue* value, aafUInt32* out);

// The value of the object's first present property whose definition has
// exactly this name; 0x801200CF when there is none.
AAFRESULT findPropertyValueByName(IAAFObject* object, const char* name, IAAFPropertyValue** value);

// The data definition for the first of "PictureWithMatte", "Picture",
// "Sound", "Timecode", "Edgecode", "MetaData" found in the name (the legacy
// picture, sound and timecode definitions with the advanced setting
// "aaflegacydatadefs"), the unknown data definition for any other name.
AAFRESULT lookupDataDef(IAAFDictionary* dictionary, const char* name, IAAFDataDef** dataDef);
// The identifier lookupDataDef uses for a name.
aafUID_t dataDefIdForName(const char* name, bool legacy);

// Adds a reference; the new count, 0 for null.
int addRefInterface(IUnknown* pointer);
// Releases the pointer and clears it; the count after the release, -1 for null.
int releaseInterface(IUnknown*& pointer);
template <class T>
int releaseInterface(T*& pointer) {
  if (!pointer) return -1;
  int n = int(pointer->Release());
  pointer = nullptr;
  return n;
}

// TarnMobID's decoding of a mob id into the OMF triple and instance; returns 1.
int mobIdToTriple(const aafMobID_t& mobId, aafUInt32* prefix, aafUInt32* major, aafUInt32* minor,
                  aafUInt32* instance);

// Tagged values (user comments, mob attributes).
enum TaggedValueKind { TaggedValueString = 0 };

// The strong-reference type to TaggedValue (da60bb00-ba41-11d4-a812-8e541b972ea3),
// registered when the dictionary lacks it.
AAFRESULT registerTaggedValueType(IAAFDictionary* dictionary);
// The list type of tagged-value properties: the model's vector of strong
// references to TaggedValue (what Avid's mob attribute lists use).
AAFRESULT registerMobAttributeListType(IAAFDictionary* dictionary, IAAFTypeDef** type);
// Appends a tagged value (name, text as a String) to the mob's property of
// that id, which is registered on the Mob class as optional when missing.
AAFRESULT appendTaggedValue(IAAFDictionary* dictionary, IAAFMob* mob, const char* name,
                            int reserved, int kind, const aafUID_t& propertyId,
                            const char* propertyName, const char* text);
// As appendTaggedValue, but a tagged value of that name already in the
// property gets the text as its new value instead.
AAFRESULT setTaggedValue(IAAFMob* mob, const char* name, const char* text, int kind,
                         const aafUID_t& propertyId, const char* propertyName);
// A user comment (Mob::UserComments) on the mob.
AAFRESULT addUserComment(IAAFMob* mob, const char* name, const char* text);
