// Typed property access by property and type id.
#include <cstring>

#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace {

// The stored value of (prop, type) after the property check, or the reason there is none.
omfErr_t stored(const Target& t, omfProperty_t prop, omfType_t type, Prop** p) {
  *p = findProp(t.f, t.index, prop);
  // An exact type match is not required when both types are in the length family or both in the
  // position family. The caller's type and the type of the record handed back can then differ, so
  // code after this call must go by the stored type.
  if (*p && ((*p)->type == type || (isLengthFamily((*p)->type) && isLengthFamily(type)) ||
             (isPositionFamily((*p)->type) && isPositionFamily(type)))) {
    return OM_ERR_NONE;
  }
  // Reached both when the property is absent and when its type does not fit. An error from
  // checkProp is the more specific reason and wins; only if the check passes does the answer
  // become "not present". On a type mismatch *p is still non-null, so callers must test the return
  // code and not the pointer.
  omfErr_t rc = checkProp(t.f, t.index, prop, type);
  return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
}

// Types whose values hold object references. OmfWriteDataValue refuses raw bytes for them, which
// leaves the calls that first turn a target handle into an object index.
bool isRef(int type) {
  return type == kOmfType_ObjRef || type == kOmfType_ObjRefArray || type == kOmfType_MobIndex;
}

}  // namespace

// Every failure becomes false, whether a bad handle, a failed property check or a stored value of
// an unrelated type. Callers that need the reason must use a call that returns an error code.
bool OmfIsPropertyPresent(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type) {
  Target t;
  if (targetOf(file, obj, &t)) return false;
  Prop* p;
  return stored(t, prop, type, &p) == OM_ERR_NONE;
}

// Looks up by property id alone and never runs checkProp, so a property that is not stored gives
// OM_ERR_PROP_NOT_PRESENT whatever its definition says.
omfErr_t OmfGetPropertyType(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t* type) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!type) return OM_ERR_NULL_PARAM;
  Prop* p = findProp(t.f, t.index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  *type = p->type;
  return OM_ERR_NONE;
}

// The size is that of the value as stored, the same total that bounds OmfReadDataValue. For a
// length or position asked for under another type of its family, it can differ from the size of
// the type passed in.
omfErr_t OmfGetValueSize(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         int64_t* size) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!size) return OM_ERR_NULL_PARAM;
  Prop* p;
  if (omfErr_t rc = stored(t, prop, type, &p)) return rc;
  *size = static_cast<int64_t>(p->size());
  return OM_ERR_NONE;
}

// The full 64-bit value goes on to putInt together with the type; nothing is narrowed at this
// level. The fixed-width writers below all pass through here.
omfErr_t OmfWriteInt(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                     int64_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putInt(t.f, t.index, prop, type, value);
}

omfErr_t OmfReadInt(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                    int64_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  return getInt(t.f, t.index, prop, type, value);
}

namespace {

// Reads into a local 64-bit value and narrows it only on success, so the caller's variable keeps
// its old content on any error. The null test comes before the handles are resolved, so a null
// pointer is reported even when the handles are bad too.
template <typename T>
omfErr_t readTyped(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type, T* value) {
  if (!value) return OM_ERR_NULL_PARAM;
  int64_t v = 0;
  omfErr_t rc = OmfReadInt(file, obj, prop, type, &v);
  if (!rc) *value = static_cast<T>(v);
  return rc;
}

}  // namespace

omfErr_t OmfWriteInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t value) {
  return OmfWriteInt(file, obj, prop, kOmfType_Int32, value);
}
omfErr_t OmfReadInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* value) {
  return readTyped(file, obj, prop, kOmfType_Int32, value);
}
// Widening to int64_t keeps the value positive: 4294967295 arrives as that number and not as -1.
omfErr_t OmfWriteUInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint32_t value) {
  return OmfWriteInt(file, obj, prop, kOmfType_UInt32, value);
}
omfErr_t OmfReadUInt32(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint32_t* value) {
  return readTyped(file, obj, prop, kOmfType_UInt32, value);
}
omfErr_t OmfWriteInt16(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int16_t value) {
  return OmfWriteInt(file, obj, prop, kOmfType_Int16, value);
}
omfErr_t OmfWriteUInt16(omfHdl_t file, omfObject_t obj, omfProperty_t prop, uint16_t value) {
  return OmfWriteInt(file, obj, prop, kOmfType_UInt16, value);
}
// The stored number is always 1 or 0, while OmfReadBoolean accepts any non-zero number as true.
omfErr_t OmfWriteBoolean(omfHdl_t file, omfObject_t obj, omfProperty_t prop, bool value) {
  return OmfWriteInt(file, obj, prop, kOmfType_Boolean, value ? 1 : 0);
}
omfErr_t OmfReadBoolean(omfHdl_t file, omfObject_t obj, omfProperty_t prop, bool* value) {
  if (!value) return OM_ERR_NULL_PARAM;
  int64_t v = 0;
  omfErr_t rc = OmfReadInt(file, obj, prop, kOmfType_Boolean, &v);
  if (!rc) *value = v != 0;
  return rc;
}

// The final false tells putLength that the value is a length; OmfWritePosition passes true through
// the same helper.
omfErr_t OmfWriteLength(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfLength_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putLength(t.f, t.index, prop, value, false);
}

omfErr_t OmfWritePosition(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfPosition_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putLength(t.f, t.index, prop, value, true);
}

// Takes no type from the caller: a stored property is read by getIntAny, whatever its integer
// type. This is why OmfReadPosition can forward here unchanged.
omfErr_t OmfReadLength(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfLength_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  Prop* p = findProp(t.f, t.index, prop);
  if (!p) {
    // An absent property still has to pass checkProp to learn why it is absent. The type declared
    // for this file revision is used so that the check does not fail over a type the caller never
    // gave; kOmfType_Length32 only fills in when there is no definition.
    const PropDef* d = t.f->session->propDef(prop, t.f->rev);
    omfErr_t rc = checkProp(t.f, t.index, prop, d ? d->type : kOmfType_Length32);
    return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
  }
  return getIntAny(t.f, t.index, prop, value);
}

omfErr_t OmfReadPosition(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfPosition_t* value) {
  return OmfReadLength(file, obj, prop, value);
}

omfErr_t OmfWriteRational(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                          omfRational_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putRational(t.f, t.index, prop, type, value);
}

omfErr_t OmfReadRational(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         omfRational_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  Prop* p;
  // getRational is not told the type, so the match against the caller's type has to happen first.
  if (omfErr_t rc = stored(t, prop, type, &p)) return rc;
  return getRational(t.f, t.index, prop, value);
}

omfErr_t OmfWriteString(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                        const char* text) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putString(t.f, t.index, prop, type, text);
}

// size counts the terminating zero. A value that does not fit is cut, still terminated, and
// reported as OM_ERR_VALUE_SIZE, so the buffer is usable even with that error.
omfErr_t OmfReadString(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                       char* text, int32_t size) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  // A size of zero is refused as well, because not even the terminator would fit.
  if (!text || size <= 0) return OM_ERR_NULL_PARAM;
  // Emptied before the lookups, so a later failure leaves an empty string instead of old buffer
  // content.
  text[0] = 0;
  Prop* p;
  if (omfErr_t rc = stored(t, prop, type, &p)) return rc;
  std::string s;
  if (omfErr_t rc = getString(t.f, t.index, prop, &s)) return rc;
  // With "hello" stored, size 6 copies all 5 characters. Size 5 fails the strict comparison,
  // because the terminator needs a place, so n is 4 and the text becomes "hell".
  size_t n = s.size() < size_t(size) ? s.size() : size_t(size) - 1;
  std::memcpy(text, s.data(), n);
  text[n] = 0;
  return n < s.size() ? OM_ERR_VALUE_SIZE : OM_ERR_NONE;
}

omfErr_t OmfWriteUID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putUID(t.f, t.index, prop, value);
}

omfErr_t OmfReadUID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  return getUID(t.f, t.index, prop, value);
}

omfErr_t OmfWriteClassID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                         const char* code) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!code) return OM_ERR_NULL_PARAM;
  // Tested before fourcc converts the text, so a malformed code never reaches the conversion.
  if (!isFourcc(code)) return OM_ERR_BAD_PARAM;
  const TypeDef* d = typeOf(t.f, type);
  if (!d) return OM_ERR_BAD_TYPE;
  // Goes by the kind in the type's definition and not by one type id, so any type defined as a
  // class id is accepted.
  if (d->kind != OmfTypeKind::ClassID) return OM_ERR_PROP_CHECK;
  return putClassCode(t.f, t.index, prop, type, fourcc(code));
}

// out must have room for 5 characters, four for the code and one for the terminator. The array
// bound in the parameter is not enforced by the compiler.
omfErr_t OmfReadClassID(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                        char out[5]) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!out) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, type, &b)) return rc;
  if (b.size() != 4) return OM_ERR_VALUE_SIZE;
  std::memcpy(out, b.data(), 4);
  out[4] = 0;
  return OM_ERR_NONE;
}

// Stored as 5 bytes: seconds in the first four, then a GMT flag of 1 or 0. The bytes are built one
// field at a time so that struct padding never enters the file.
omfErr_t OmfWriteTimeStamp(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                           omfTimeStamp_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  uint8_t b[5];
  put32(b, value.seconds);
  b[4] = value.isGMT ? 1 : 0;
  return putValue(t.f, t.index, prop, kOmfType_TimeStamp, b, 5);
}

omfErr_t OmfReadTimeStamp(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                          omfTimeStamp_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, kOmfType_TimeStamp, &b)) return rc;
  // Must precede the decoding, which reads a fixed four bytes and then b[4].
  if (b.size() != 5) return OM_ERR_VALUE_SIZE;
  value->seconds = get32(reinterpret_cast<const uint8_t*>(b.data()));
  value->isGMT = b[4] != 0;
  return OM_ERR_NONE;
}

omfErr_t OmfWriteVersionType(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                             omfVersionType_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  return putVersion(t.f, t.index, prop, value.major, value.minor);
}

omfErr_t OmfReadVersionType(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                            omfVersionType_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, kOmfType_VersionType, &b)) return rc;
  if (b.size() != 2) return OM_ERR_VALUE_SIZE;
  // The cast gives 0 to 255 even where char is signed, so a stored byte of 0x80 reads as 128 and
  // not -128.
  value->major = uint8_t(b[0]);
  value->minor = uint8_t(b[1]);
  return OM_ERR_NONE;
}

// Five 16-bit fields packed at offsets 0, 2, 4, 6 and 8, 10 bytes in total. OmfReadProductVersion
// relies on the same offsets and refuses any other size, so both must change together.
omfErr_t OmfWriteProductVersion(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                                omfProductVersion_t value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  uint8_t b[10];
  put16(b, value.major);
  put16(b + 2, value.minor);
  put16(b + 4, value.tertiary);
  put16(b + 6, value.type);
  put16(b + 8, value.patchLevel);
  return putValue(t.f, t.index, prop, kOmfType_ProductVersion, b, 10);
}

omfErr_t OmfReadProductVersion(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                               omfProductVersion_t* value) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!value) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, kOmfType_ProductVersion, &b)) return rc;
  if (b.size() != 10) return OM_ERR_VALUE_SIZE;
  const uint8_t* u = reinterpret_cast<const uint8_t*>(b.data());
  value->major = get16(u);
  value->minor = get16(u + 2);
  value->tertiary = get16(u + 4);
  value->type = static_cast<omfProductReleaseType_t>(get16(u + 6));
  value->patchLevel = get16(u + 8);
  return OM_ERR_NONE;
}

omfErr_t OmfWriteInt32Array(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                            const int32_t* values, int32_t count) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  // A negative count has to be stopped here, since the conversion to size_t below would turn it
  // into a huge size. A null array is fine with a count of zero, which writes an empty value.
  if (count < 0 || (count && !values)) return OM_ERR_NULL_PARAM;
  std::string b(size_t(count) * 4, '\0');
  for (int32_t i = 0; i < count; ++i) put32(reinterpret_cast<uint8_t*>(&b[size_t(i) * 4]), uint32_t(values[i]));
  return putValue(t.f, t.index, prop, kOmfType_Int32Array, b.data(), b.size());
}

// count receives the stored number of elements, not the number copied. With 5 stored and maxCount
// 3, three values are copied, count is 5 and the result is OM_ERR_VALUE_SIZE. Passing maxCount 0
// and a null array therefore asks for the count alone, with that same error if there are any
// elements.
omfErr_t OmfReadInt32Array(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* values,
                           int32_t maxCount, int32_t* count) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!count || (maxCount > 0 && !values)) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, kOmfType_Int32Array, &b)) return rc;
  // Integer division drops an incomplete last element: 10 bytes count as 2 values.
  int32_t n = static_cast<int32_t>(b.size() / 4);
  *count = n;
  for (int32_t i = 0; i < n && i < maxCount; ++i)
    values[i] = static_cast<int32_t>(get32(reinterpret_cast<const uint8_t*>(b.data()) + 4 * i));
  return n > maxCount ? OM_ERR_VALUE_SIZE : OM_ERR_NONE;
}

omfErr_t OmfWriteObjRef(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfObject_t target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!target) return OM_ERR_NULLOBJECT;
  uint32_t to;
  // The target is looked up in the same file as obj, and the resulting index, not the handle, is
  // what gets stored. A null target and one that cannot be resolved give different errors.
  if (!objectOf(t.f, target, &to)) return OM_ERR_BAD_OBJECT;
  return putRef(t.f, t.index, prop, to);
}

// Once the handles resolve, target is cleared before the reference is read, so a failed read
// leaves null and not an old handle.
omfErr_t OmfReadObjRef(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfObject_t* target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!target) return OM_ERR_NULL_PARAM;
  *target = nullptr;
  uint32_t to;
  if (omfErr_t rc = getRef(t.f, t.index, prop, &to)) return rc;
  *target = objectHandle(t.f, to);
  return OM_ERR_NONE;
}

omfErr_t OmfAppendObjRefArray(omfHdl_t file, omfObject_t obj, omfProperty_t prop,
                              omfObject_t target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!target) return OM_ERR_NULLOBJECT;
  uint32_t to;
  if (!objectOf(t.f, target, &to)) return OM_ERR_BAD_OBJECT;
  return appendRef(t.f, t.index, prop, to);
}

omfErr_t OmfGetNumElements(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t* count) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = 0;
  if (!findProp(t.f, t.index, prop)) {
    // Same approach as in OmfReadLength: the declared type is used for the check, with
    // kOmfType_ObjRefArray as the fallback when the property has no definition.
    const PropDef* d = t.f->session->propDef(prop, t.f->rev);
    omfErr_t rc = checkProp(t.f, t.index, prop, d ? d->type : kOmfType_ObjRefArray);
    return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
  }
  return countElements(t.f, t.index, prop, count);
}

omfErr_t OmfReadObjRefArray(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t index,
                            omfObject_t* target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!target) return OM_ERR_NULL_PARAM;
  *target = nullptr;
  uint32_t to;
  // Separates a missing property from a bad index, which getRefAt could otherwise be left to
  // report.
  if (!findProp(t.f, t.index, prop)) {
    omfErr_t rc = checkProp(t.f, t.index, prop, kOmfType_ObjRefArray);
    return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
  }
  // Callers count from 1 and getRefAt from 0, so index 1 asks for element 0.
  if (omfErr_t rc = getRefAt(t.f, t.index, prop, index - 1, &to)) return rc;
  *target = objectHandle(t.f, to);
  return OM_ERR_NONE;
}

omfErr_t OmfAppendMobIndex(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfUID_t id,
                           omfObject_t target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!target) return OM_ERR_NULLOBJECT;
  uint32_t to;
  if (!objectOf(t.f, target, &to)) return OM_ERR_BAD_OBJECT;
  return appendMobIndex(t.f, t.index, prop, id, to);
}

// The value is a 16-bit count followed by 20-byte entries. Each entry starts with the 12 bytes of
// the id, then a 4-byte object id; the remaining 4 bytes are not used here. Indexes start at 1.
omfErr_t OmfReadMobIndex(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t index,
                         omfUID_t* id, omfObject_t* target) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!id || !target) return OM_ERR_NULL_PARAM;
  std::string b;
  if (omfErr_t rc = getValue(t.f, t.index, prop, kOmfType_MobIndex, &b)) return rc;
  // A value too short to hold the count is treated as having no entries, so every index then gives
  // OM_ERR_INDEX.
  int32_t n = b.size() >= 2 ? get16(reinterpret_cast<const uint8_t*>(b.data())) : 0;
  if (index < 1 || index > n) return OM_ERR_INDEX;
  // Skips the count and the entries before the wanted one: index 3 starts at 2 + 20 * 2 = 42.
  const uint8_t* e = reinterpret_cast<const uint8_t*>(b.data()) + 2 + 20 * size_t(index - 1);
  id->prefix = static_cast<int32_t>(get32(e));
  id->major = get32(e + 4);
  id->minor = get32(e + 8);
  uint32_t to;
  // The stored object id must map to an index and that object must exist in this file. By this
  // point id is already filled in, so on this error it holds the entry's id while target is
  // unchanged.
  if (!File::indexOfBentoId(get32(e + 12), &to) || !t.f->obj(to)) return OM_ERR_PROP_NOT_PRESENT;
  *target = objectHandle(t.f, to);
  return OM_ERR_NONE;
}

omfErr_t OmfWriteDataValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                           int64_t offset, const void* data, int64_t size) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (offset < 0 || size < 0 || (size && !data)) return OM_ERR_NULL_PARAM;
  if (isRef(type)) return OM_ERR_PROP_CHECK;
  // Both numbers are known to be non-negative, so their sum fits in 64 unsigned bits and cannot
  // wrap past the limit test.
  if (uint64_t(offset) + uint64_t(size) > BentoFile::kLimit) return OM_ERR_FILE_TOO_BIG;
  // Has to come before propFor, so that a refused property or type never gets a record looked up
  // or made for it.
  if (omfErr_t rc = checkProp(t.f, t.index, prop, type)) return rc;
  return writeBytes(t.f, propFor(t.f, t.index, prop, type), uint64_t(offset), data, uint64_t(size));
}

// Reading past the end is a short read, not an error. With 10 bytes stored, offset 8 and size 5
// return 2 bytes; offset 10 returns 0 bytes with success; offset 11 gives OM_ERR_INDEX.
omfErr_t OmfReadDataValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                          int64_t offset, void* data, int64_t size, int64_t* bytesRead) {
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (!bytesRead || offset < 0 || size < 0 || (size && !data)) return OM_ERR_NULL_PARAM;
  *bytesRead = 0;
  Prop* p;
  if (omfErr_t rc = stored(t, prop, type, &p)) return rc;
  uint64_t total = p->size();
  if (uint64_t(offset) > total) return OM_ERR_INDEX;
  // The subtraction cannot wrap because offset was just shown to be at most total. bytesRead is
  // set only after readBytes succeeds, so it stays 0 if the read fails.
  uint64_t n = total - uint64_t(offset) < uint64_t(size) ? total - uint64_t(offset) : uint64_t(size);
  if (omfErr_t rc = readBytes(t.f, *p, uint64_t(offset), data, n)) return rc;
  *bytesRead = static_cast<int64_t>(n);
  return OM_ERR_NONE;
}
