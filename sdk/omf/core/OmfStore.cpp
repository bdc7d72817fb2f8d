/*
 * Reads and writes the property values of a file's objects, held as bytes in memory or, once
 * larger than kLargeValue, as segments of the Bento file. The typed puts encode a value and hand
 * it to putValue, where checkProp tests it against the schema, propFor finds or makes the slot and
 * setBytes stores it; the typed gets fetch the bytes and decode them. Lists of references and mob
 * indexes are edited directly in their memory copy after the same check. Objects are named by
 * their index in f->objs, which the value calls do not test, so newObject or targetOf has to
 * supply it first.
 */
#include "sdk/omf/core/OmfStore.h"

#include <cstring>
#include <limits>

namespace omfk {

// These helpers store the low byte first whatever the host's byte order: put32 of 0x12345678
// writes 78 56 34 12.
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before the shifts, as a byte of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32); }

// On failure *f is null, so the code returned has to be checked before f is used.
omfErr_t fileTarget(omfHdl_t file, File** f) {
  *f = fileOf(file);
  return *f ? OM_ERR_NONE : OM_ERR_BAD_FHDL;
}

// The file is checked before the object, and a null object has a code of its own, apart from a
// deleted one or one of another file.
omfErr_t targetOf(omfHdl_t file, omfObject_t obj, Target* t) {
  t->f = fileOf(file);
  if (!t->f) return OM_ERR_BAD_FHDL;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!objectOf(t->f, obj, &t->index)) return OM_ERR_BAD_OBJECT;
  // Points into the objs vector: after newObject has grown it, fetch the object again through
  // t->index.
  t->o = &t->f->objs[t->index];
  return OM_ERR_NONE;
}

// A class counts as its own ancestor. The climb ends at a root, at a class unknown in this
// revision or after 32 steps, so a loop among registered parents cannot hang it.
bool isA(const Session* s, uint32_t cls, uint32_t ancestor, int rev) {
  for (int depth = 0; cls && depth < 32; ++depth) {
    if (cls == ancestor) return true;
    const ClassDef* d = s->classDef(cls, rev);
    if (!d) return false;
    cls = d->parent;
  }
  return false;
}

const TypeDef* typeOf(const File* f, int type) { return typeDef(type, f->rev); }

// Tells whether the schema lets this object hold the property with this type. The object must
// already exist and have its class set, since the owner test reads it.
omfErr_t checkProp(const File* f, uint32_t index, int prop, int type, const PropDef** def) {
  int other = f->rev == kRev1 ? kRev2 : kRev1;
  const PropDef* d = f->session->propDef(prop, f->rev);
  // A property known only in the other revision is a misuse of this file; one known in neither is
  // a bad id.
  if (!d) return f->session->propDef(prop, other) ? OM_ERR_PROP_CHECK : OM_ERR_BAD_PROP;
  if (!typeDef(type, f->rev)) return OM_ERR_BAD_TYPE;
  bool typeOk = type == d->type || type == d->altType;
  if (!typeOk) return OM_ERR_PROP_CHECK;
  // Owner 0 means that any object may carry the property. Otherwise the object's class must be the
  // owner or descend from it.
  if (d->owner && !isA(f->session, f->objs[index].cls, d->owner, f->rev)) return OM_ERR_PROP_CHECK;
  if (def) *def = d;
  return OM_ERR_NONE;
}

Prop* findProp(File* f, uint32_t index, int prop) { return f->objs[index].find(prop); }

// Finds or adds the slot without asking the schema, so callers run checkProp first. The reference
// points into the object's props vector and holds only until another property is added.
Prop& propFor(File* f, uint32_t index, int prop, int type) {
  Obj& o = f->objs[index];
  if (Prop* p = o.find(prop)) {
    // Old bytes make no sense under a new type, so both the memory and the disk form are dropped
    // and the caller starts from an empty value.
    if (p->type != type) {
      p->type = type;
      p->bytes.clear();
      p->disk.reset();
    }
    return *p;
  }
  o.props.push_back(Prop{prop, type, std::string(), nullptr});
  return o.props.back();
}

namespace {

// Values of these types are kept in memory whatever their size, because the list calls below edit
// p.bytes directly.
bool isRefType(int type) {
  return type == kOmfType_ObjRef || type == kOmfType_ObjRefArray || type == kOmfType_MobIndex;
}

// Codes not listed count as write failures; readBytes therefore turns BentoBadRange into a read
// failure before it gets here.
omfErr_t bentoErr(int rc) {
  switch (rc) {
    case BentoOk: return OM_ERR_NONE;
    case BentoTooBig: return OM_ERR_FILE_TOO_BIG;
    case BentoReadFailed: return OM_ERR_READ_FAILED;
    default: return OM_ERR_WRITE_FAILED;
  }
}

// Moves a value held in memory to the end of the file.
omfErr_t toDisk(File* f, Prop& p) {
  // An empty value still gets a DiskValue, only without segments, which is how setBytes switches a
  // value to disk before writing it.
  std::unique_ptr<DiskValue> d(new DiskValue);
  if (!p.bytes.empty()) {
    uint64_t at = 0;
    int rc = f->bento.append(p.bytes.data(), p.bytes.size(), &at);
    if (rc != BentoOk) return bentoErr(rc);
    d->segs.push_back(BentoSegment{static_cast<uint32_t>(at), static_cast<uint32_t>(p.bytes.size()), false});
    d->size = p.bytes.size();
  }
  // Memory is given up only after the append has succeeded, so a failed write leaves the value as
  // it was.
  p.bytes.clear();
  p.bytes.shrink_to_fit();
  p.disk = std::move(d);
  return OM_ERR_NONE;
}

// Writes into a value on disk: over its segments, then past its end.
omfErr_t diskWrite(File* f, DiskValue& d, uint64_t offset, const uint8_t* data, uint64_t size) {
  if (offset > d.size) {
    // A gap: filled with zeros first.
    static const uint8_t zeros[4096] = {};
    while (d.size < offset) {
      uint64_t n = offset - d.size < sizeof zeros ? offset - d.size : sizeof zeros;
      // This call starts at d.size, so it skips the gap branch and appends. A gap of 10,000 bytes
      // takes rounds of 4096, 4096 and 1808.
      omfErr_t rc = diskWrite(f, d, d.size, zeros, n);
      if (rc) return rc;
    }
  }
  uint64_t pos = 0;
  // pos is where the segment begins within the value. With segments of 100 and 50 bytes, a write
  // of 60 at 120 skips the first, puts 30 bytes at 20 in the second and leaves 30 to append.
  for (const BentoSegment& s : d.segs) {
    if (size == 0) break;
    uint64_t end = pos + s.length;
    if (offset < end) {
      uint64_t in = offset - pos;
      uint64_t n = s.length - in < size ? s.length - in : size;
      int rc = f->bento.writeAt(s.offset + in, data, n);
      if (rc != BentoOk) return bentoErr(rc);
      data += n;
      size -= n;
      offset += n;
    }
    pos = end;
  }
  if (size == 0) return OM_ERR_NONE;
  uint64_t at = 0;
  int rc = f->bento.append(data, size, &at);
  if (rc != BentoOk) return bentoErr(rc);
  if (!d.segs.empty()) {
    BentoSegment& last = d.segs.back();
    // Data that lands right behind the last segment extends it, so a stream written in one go
    // stays a single segment. The second test keeps the sum within the 32-bit length.
    if (uint64_t(last.offset) + last.length == at && uint64_t(last.length) + size <= 0xFFFFFFFFull) {
      last.length += static_cast<uint32_t>(size);
      d.size += size;
      return OM_ERR_NONE;
    }
  }
  d.segs.push_back(BentoSegment{static_cast<uint32_t>(at), static_cast<uint32_t>(size), false});
  d.size += size;
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t writeBytes(File* f, Prop& p, uint64_t offset, const void* data, uint64_t size) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  // The value moves to disk as soon as this write would carry its end past kLargeValue; the bytes
  // already there go first, and the write then continues on disk.
  if (!p.disk && !isRefType(p.type) && offset + size > kLargeValue) {
    omfErr_t rc = toDisk(f, p);
    if (rc) return rc;
  }
  if (p.disk) {
    omfErr_t rc = diskWrite(f, *p.disk, offset, b, size);
    // A file grown too big is reported but does not mark the file as failed; the other errors do.
    if (rc && rc != OM_ERR_FILE_TOO_BIG) f->failed = true;
    return rc;
  }
  // Writing past the end in memory fills the gap with zeros, as diskWrite does on disk.
  if (offset + size > p.bytes.size()) p.bytes.resize(offset + size, '\0');
  if (size) std::memcpy(&p.bytes[offset], b, size);
  return OM_ERR_NONE;
}

// Replaces the whole value, unlike writeBytes, which changes a range and keeps the rest.
omfErr_t setBytes(File* f, Prop& p, const void* data, uint64_t size) {
  if (p.disk || size > kLargeValue) {
    // The old segments are let go rather than overwritten: new data is appended elsewhere, and a
    // value that has become small returns to memory.
    p.disk.reset();
    p.bytes.clear();
    if (size > kLargeValue && !isRefType(p.type)) {
      // The value is empty at this point, so nothing is written; the call only sets up the
      // DiskValue that writeBytes fills below.
      omfErr_t rc = toDisk(f, p);
      if (rc) return rc;
    }
  }
  if (!p.disk) {
    p.bytes.assign(static_cast<const char*>(data), size);
    return OM_ERR_NONE;
  }
  return writeBytes(f, p, 0, data, size);
}

omfErr_t readBytes(File* f, const Prop& p, uint64_t offset, void* data, uint64_t size) {
  // A read is all or nothing: a range beyond the end is refused instead of being cut short.
  if (offset + size > p.size()) return OM_ERR_VALUE_SIZE;
  uint8_t* out = static_cast<uint8_t*>(data);
  if (!p.disk) {
    if (size) std::memcpy(out, p.bytes.data() + offset, size);
    return OM_ERR_NONE;
  }
  uint64_t pos = 0;
  for (const BentoSegment& s : p.disk->segs) {
    if (size == 0) break;
    uint64_t end = pos + s.length;
    if (offset < end) {
      uint64_t in = offset - pos;
      uint64_t n = s.length - in < size ? s.length - in : size;
      // An immediate segment has no place in the data: its offset field is itself the value's
      // bytes, low byte first.
      if (s.immediate) {
        uint8_t imm[4];
        put32(imm, s.offset);
        std::memcpy(out, imm + in, n);
      } else {
        int rc = f->bento.readAt(s.offset + in, out, n);
        if (rc != BentoOk) return rc == BentoBadRange ? OM_ERR_READ_FAILED : bentoErr(rc);
      }
      out += n;
      size -= n;
      offset += n;
    }
    pos = end;
  }
  return OM_ERR_NONE;
}

omfErr_t valueBytes(File* f, const Prop& p, std::string* out) {
  if (!p.disk) {
    *out = p.bytes;
    return OM_ERR_NONE;
  }
  out->resize(p.size());
  return readBytes(f, p, 0, out->empty() ? nullptr : &(*out)[0], out->size());
}

// The common way in for the typed puts. A value the schema refuses leaves the object untouched,
// since the slot is made only after the check.
omfErr_t putValue(File* f, uint32_t index, int prop, int type, const void* data, uint64_t size) {
  omfErr_t rc = checkProp(f, index, prop, type);
  if (rc) return rc;
  return setBytes(f, propFor(f, index, prop, type), data, size);
}

omfErr_t getValue(File* f, uint32_t index, int prop, int type, std::string* out) {
  Prop* p = findProp(f, index, prop);
  if (!p) {
    // Tells a request that could never succeed, which gets the schema's error, from a legal
    // property that is simply not set.
    omfErr_t rc = checkProp(f, index, prop, type);
    return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
  }
  // The stored type must be the one asked for, except that 32 and 64-bit lengths, or positions,
  // stand in for each other. The bytes come back in the stored width, so the caller must decode by
  // the stored type.
  if (p->type != type && !(isLengthFamily(p->type) && isLengthFamily(type)) &&
      !(isPositionFamily(p->type) && isPositionFamily(type))) {
    omfErr_t rc = checkProp(f, index, prop, type);
    return rc ? rc : OM_ERR_PROP_NOT_PRESENT;
  }
  return valueBytes(f, *p, out);
}

// --- Integers -------------------------------------------------------------------------------

omfErr_t putInt(File* f, uint32_t index, int prop, int type, int64_t value) {
  const TypeDef* t = typeOf(f, type);
  if (!t) return OM_ERR_BAD_TYPE;
  if (t->kind == OmfTypeKind::Layout) {
    // Frame layouts arrive as 1 full frame .. 4 mixed fields and are stored 0..3.
    if (value < 1 || value > 4) return OM_ERR_VALUE_RANGE;
    value -= 1;
  } else if (t->kind != OmfTypeKind::Int) {
    return OM_ERR_PROP_CHECK;
  }
  if (type == kOmfType_Boolean) {
    if (value != 0 && value != 1) return OM_ERR_VALUE_RANGE;
  } else if (t->size < 8) {
    // Two signed bytes allow -32768 to 32767, two unsigned ones 0 to 65535. Eight-byte types skip
    // this, as the shifts would overflow.
    int bits = t->size * 8;
    int64_t lo = t->isSigned ? -(int64_t(1) << (bits - 1)) : 0;
    int64_t hi = t->isSigned ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
    if (value < lo || value > hi) return OM_ERR_VALUE_RANGE;
  }
  uint8_t b[8];
  // With the low byte first, the first t->size bytes of b are the value in its own width.
  put64(b, static_cast<uint64_t>(value));
  return putValue(f, index, prop, type, b, static_cast<uint64_t>(t->size));
}

namespace {

omfErr_t decodeInt(const TypeDef* t, const std::string& bytes, int64_t* value) {
  if (t->kind != OmfTypeKind::Int && t->kind != OmfTypeKind::Layout) return OM_ERR_PROP_CHECK;
  // The stored size must match the type exactly, which also keeps the copy into b within its eight
  // bytes for types of up to that size.
  if (bytes.size() != static_cast<size_t>(t->size)) return OM_ERR_VALUE_SIZE;
  uint8_t b[8] = {0};
  std::memcpy(b, bytes.data(), bytes.size());
  uint64_t u = get64(b);
  // Extends the sign of narrow types: two bytes holding 0xFFFE have bit 15 set, so the upper 48
  // bits are filled and the result is -2. At eight bytes there is nothing to fill, and a shift by
  // 64 would be undefined.
  if (t->isSigned && t->size < 8 && (u >> (t->size * 8 - 1)) & 1) u |= ~uint64_t(0) << (t->size * 8);
  int64_t v = static_cast<int64_t>(u);
  // Undoes the shift made by putInt: a stored 3 is returned as 4.
  if (t->kind == OmfTypeKind::Layout) v += 1;
  *value = v;
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t getInt(File* f, uint32_t index, int prop, int type, int64_t* value) {
  std::string b;
  omfErr_t rc = getValue(f, index, prop, type, &b);
  if (rc) return rc;
  // Decoded by the stored type, not the one asked for, because getValue may have returned a
  // Length32 for a Length64. The property is there, or getValue would have failed.
  const TypeDef* t = typeOf(f, findProp(f, index, prop)->type);
  return decodeInt(t, b, value);
}

// For callers that do not care which integer type was stored; without a requested type there is no
// schema check, only the lookup.
omfErr_t getIntAny(File* f, uint32_t index, int prop, int64_t* value) {
  Prop* p = findProp(f, index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  std::string b;
  omfErr_t rc = valueBytes(f, *p, &b);
  if (rc) return rc;
  return decodeInt(typeOf(f, p->type), b, value);
}

// Picks the width from the value and from what the property allows, so that callers need not know
// the revision's types.
omfErr_t putLength(File* f, uint32_t index, int prop, int64_t value, bool position) {
  const PropDef* d = f->session->propDef(prop, f->rev);
  // The property is unknown in this revision, so checkProp is called just for its error code.
  if (!d) return checkProp(f, index, prop, kOmfType_Length32);
  int small = position ? kOmfType_Position32 : kOmfType_Length32;
  int large = position ? kOmfType_Position64 : kOmfType_Length64;
  int type = d->type;
  bool family = d->type == small || d->type == large || d->altType == small || d->altType == large;
  if (family) {
    bool fits = value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    bool hasSmall = d->type == small || d->altType == small;
    bool hasLarge = d->type == large || d->altType == large;
    // The small form is preferred: 1000 goes into 32 bits if allowed, while 3,000,000,000 needs
    // the 64-bit type. If there is none, the small type is passed on and the range check in putInt
    // decides.
    type = fits && hasSmall ? small : (hasLarge ? large : small);
  }
  return putInt(f, index, prop, type, value);
}

omfErr_t putRational(File* f, uint32_t index, int prop, int type, omfRational_t r) {
  const TypeDef* t = typeOf(f, type);
  if (!t) return OM_ERR_BAD_TYPE;
  if (t->kind != OmfTypeKind::Rational) return OM_ERR_PROP_CHECK;
  uint8_t b[8];
  // Numerator first, four bytes each. The casts keep the bit pattern, so negative values come back
  // unchanged from getRational.
  put32(b, static_cast<uint32_t>(r.numerator));
  put32(b + 4, static_cast<uint32_t>(r.denominator));
  return putValue(f, index, prop, type, b, 8);
}

omfErr_t getRational(File* f, uint32_t index, int prop, omfRational_t* r) {
  Prop* p = findProp(f, index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  const TypeDef* t = typeOf(f, p->type);
  if (!t || t->kind != OmfTypeKind::Rational) return OM_ERR_PROP_CHECK;
  std::string b;
  omfErr_t rc = valueBytes(f, *p, &b);
  if (rc) return rc;
  if (b.size() != 8) return OM_ERR_VALUE_SIZE;
  const uint8_t* u = reinterpret_cast<const uint8_t*>(b.data());
  r->numerator = static_cast<int32_t>(get32(u));
  r->denominator = static_cast<int32_t>(get32(u + 4));
  return OM_ERR_NONE;
}

omfErr_t putString(File* f, uint32_t index, int prop, int type, const char* text) {
  if (!text) return OM_ERR_NULL_PARAM;
  const TypeDef* t = typeOf(f, type);
  if (!t) return OM_ERR_BAD_TYPE;
  if (t->kind != OmfTypeKind::String) return OM_ERR_PROP_CHECK;
  // Text and its NUL, at least five bytes: a shorter string is padded with NULs so that it
  // is never stored inside the table of contents (a reader expects it in the data).
  std::string b(text);
  // A unique name (a data kind's or an effect's) has at most 64 bytes with its NUL.
  if (type == kOmfType_UniqueName && b.size() > 63) return OM_ERR_VALUE_SIZE;
  b.push_back('\0');
  // "ab" becomes three bytes with its NUL and is padded to five; getString cuts at the first NUL,
  // so the padding never shows.
  if (b.size() < 5) b.resize(5, '\0');
  return putValue(f, index, prop, type, b.data(), b.size());
}

omfErr_t getString(File* f, uint32_t index, int prop, std::string* text) {
  Prop* p = findProp(f, index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  const TypeDef* t = typeOf(f, p->type);
  if (!t || t->kind != OmfTypeKind::String) return OM_ERR_PROP_CHECK;
  omfErr_t rc = valueBytes(f, *p, text);
  if (rc) return rc;
  // Bytes without a NUL are taken whole.
  size_t nul = text->find('\0');
  if (nul != std::string::npos) text->resize(nul);
  return OM_ERR_NONE;
}

// Twelve bytes: prefix, major and minor, each low byte first. appendMobIndex starts its entries
// with the same layout.
omfErr_t putUID(File* f, uint32_t index, int prop, omfUID_t id) {
  uint8_t b[12];
  put32(b, static_cast<uint32_t>(id.prefix));
  put32(b + 4, id.major);
  put32(b + 8, id.minor);
  return putValue(f, index, prop, kOmfType_UID, b, 12);
}

omfErr_t getUID(File* f, uint32_t index, int prop, omfUID_t* id) {
  std::string b;
  omfErr_t rc = getValue(f, index, prop, kOmfType_UID, &b);
  if (rc) return rc;
  if (b.size() != 12) return OM_ERR_VALUE_SIZE;
  const uint8_t* u = reinterpret_cast<const uint8_t*>(b.data());
  id->prefix = static_cast<int32_t>(get32(u));
  id->major = get32(u + 4);
  id->minor = get32(u + 8);
  return OM_ERR_NONE;
}

omfErr_t putClassCode(File* f, uint32_t index, int prop, int type, uint32_t code) {
  uint8_t b[4];
  // Class codes go high byte first, unlike the numbers above, so that the bytes in the file read
  // as the text: 0x48454144 is stored as "HEAD".
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(code >> (8 * (3 - i)));
  return putValue(f, index, prop, type, b, 4);
}

omfErr_t putTimeStamp(File* f, uint32_t index, int prop, uint32_t seconds) {
  uint8_t b[5];
  put32(b, seconds);
  b[4] = 0;  // local time, as the toolkit writes it
  return putValue(f, index, prop, kOmfType_TimeStamp, b, 5);
}

omfErr_t putVersion(File* f, uint32_t index, int prop, uint8_t major, uint8_t minor) {
  uint8_t b[2] = {major, minor};
  return putValue(f, index, prop, kOmfType_VersionType, b, 2);
}

// --- References -----------------------------------------------------------------------------

namespace {

// A reference takes eight bytes in 1.x, the last four of them zero, and four in 2.x. List offsets
// are computed from this width.
int refWidth(const File* f) { return f->v1() ? 8 : 4; }

void encodeRef(const File* f, uint32_t target, uint8_t* out) {
  // References hold Bento ids, not indexes: index 0 is written as 1, index 1 as 0x10000 and index
  // 5 as 0x10004.
  put32(out, File::bentoId(target));
  if (f->v1()) put32(out + 4, 0);
}

bool decodeRef(const File* f, const uint8_t* p, uint32_t* target) {
  uint32_t idx;
  // Ids below 0x10000 other than 1 name no object. Success here does not mean that the object
  // exists, so callers also ask f->obj.
  if (!File::indexOfBentoId(get32(p), &idx)) return false;
  (void)f;
  *target = idx;
  return true;
}

}  // namespace

omfErr_t putRef(File* f, uint32_t index, int prop, uint32_t target) {
  uint8_t b[8];
  encodeRef(f, target, b);
  return putValue(f, index, prop, kOmfType_ObjRef, b, static_cast<uint64_t>(refWidth(f)));
}

omfErr_t getRef(File* f, uint32_t index, int prop, uint32_t* target) {
  std::string b;
  omfErr_t rc = getValue(f, index, prop, kOmfType_ObjRef, &b);
  if (rc) return rc;
  if (b.size() != static_cast<size_t>(refWidth(f))) return OM_ERR_VALUE_SIZE;
  uint32_t t;
  // A reference to a deleted or nonexistent object reads as if the property were not set.
  if (!decodeRef(f, reinterpret_cast<const uint8_t*>(b.data()), &t) || !f->obj(t)) {
    return OM_ERR_PROP_NOT_PRESENT;
  }
  *target = t;
  return OM_ERR_NONE;
}

omfErr_t putEmptyArray(File* f, uint32_t index, int prop) {
  omfErr_t rc = checkProp(f, index, prop, kOmfType_ObjRefArray);
  if (rc) return rc;
  Prop& p = propFor(f, index, prop, kOmfType_ObjRefArray);
  // An empty list is a 16-bit count of zero. A list that already has its count is left alone with
  // its elements.
  if (p.bytes.size() < 2) p.bytes.assign(2, '\0');
  return OM_ERR_NONE;
}

omfErr_t insertRef(File* f, uint32_t index, int prop, int32_t i, uint32_t target) {
  omfErr_t rc = checkProp(f, index, prop, kOmfType_ObjRefArray);
  if (rc) return rc;
  Prop& p = propFor(f, index, prop, kOmfType_ObjRefArray);
  if (p.bytes.size() < 2) p.bytes.assign(2, '\0');
  uint16_t count = get16(reinterpret_cast<const uint8_t*>(p.bytes.data()));
  if (count >= kMaxElements) return OM_ERR_ARRAY_FULL;
  // i may equal count, which appends.
  if (i < 0 || i > count) return OM_ERR_INDEX;
  uint8_t b[8];
  encodeRef(f, target, b);
  // Elements follow the two bytes of the count, so in a 2.x file element 3 begins at byte 14. The
  // count is raised only once the bytes are in.
  p.bytes.insert(2 + size_t(i) * refWidth(f), reinterpret_cast<const char*>(b), refWidth(f));
  put16(reinterpret_cast<uint8_t*>(&p.bytes[0]), uint16_t(count + 1));
  return OM_ERR_NONE;
}

// The same as insertRef at the end of the list, without the index to check.
omfErr_t appendRef(File* f, uint32_t index, int prop, uint32_t target) {
  omfErr_t rc = checkProp(f, index, prop, kOmfType_ObjRefArray);
  if (rc) return rc;
  Prop& p = propFor(f, index, prop, kOmfType_ObjRefArray);
  if (p.bytes.size() < 2) p.bytes.assign(2, '\0');
  uint16_t count = get16(reinterpret_cast<const uint8_t*>(p.bytes.data()));
  if (count >= kMaxElements) return OM_ERR_ARRAY_FULL;
  uint8_t b[8];
  encodeRef(f, target, b);
  p.bytes.append(reinterpret_cast<const char*>(b), refWidth(f));
  put16(reinterpret_cast<uint8_t*>(&p.bytes[0]), uint16_t(count + 1));
  return OM_ERR_NONE;
}

omfErr_t countElements(File* f, uint32_t index, int prop, int32_t* count) {
  Prop* p = findProp(f, index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  const TypeDef* t = typeOf(f, p->type);
  if (!t) return OM_ERR_BAD_TYPE;
  // Lists of references, mob indexes and positions begin with a 16-bit count. An Int32Array has
  // none, so its count comes from its size: 12 bytes are 3 elements.
  switch (t->kind) {
    case OmfTypeKind::ObjRefArray:
    case OmfTypeKind::MobIndex:
    case OmfTypeKind::PositionArray:
      *count = p->bytes.size() >= 2 ? get16(reinterpret_cast<const uint8_t*>(p->bytes.data())) : 0;
      return OM_ERR_NONE;
    case OmfTypeKind::Int32Array:
      *count = static_cast<int32_t>(p->size() / 4);
      return OM_ERR_NONE;
    default:
      return OM_ERR_PROP_CHECK;
  }
}

omfErr_t getRefAt(File* f, uint32_t index, int prop, int32_t i, uint32_t* target) {
  Prop* p = findProp(f, index, prop);
  if (!p) return OM_ERR_PROP_NOT_PRESENT;
  if (p->type != kOmfType_ObjRefArray) return OM_ERR_PROP_CHECK;
  int32_t count = p->bytes.size() >= 2 ? get16(reinterpret_cast<const uint8_t*>(p->bytes.data())) : 0;
  if (i < 0 || i >= count) return OM_ERR_INDEX;
  uint32_t t;
  // An element whose object is gone still takes up its place in the list: it is reported as not
  // present, and the later ones keep their indexes.
  if (!decodeRef(f, reinterpret_cast<const uint8_t*>(p->bytes.data()) + 2 + size_t(i) * refWidth(f), &t) ||
      !f->obj(t)) {
    return OM_ERR_PROP_NOT_PRESENT;
  }
  *target = t;
  return OM_ERR_NONE;
}

// Entries are 20 bytes in both revisions: the mob's id in 12, its object's Bento id in 4, then 4
// of zero.
omfErr_t appendMobIndex(File* f, uint32_t index, int prop, omfUID_t id, uint32_t target) {
  omfErr_t rc = checkProp(f, index, prop, kOmfType_MobIndex);
  if (rc) return rc;
  Prop& p = propFor(f, index, prop, kOmfType_MobIndex);
  if (p.bytes.size() < 2) p.bytes.assign(2, '\0');
  uint16_t count = get16(reinterpret_cast<const uint8_t*>(p.bytes.data()));
  if (count >= kMaxElements) return OM_ERR_ARRAY_FULL;
  uint8_t b[20];
  put32(b, static_cast<uint32_t>(id.prefix));
  put32(b + 4, id.major);
  put32(b + 8, id.minor);
  put32(b + 12, File::bentoId(target));
  put32(b + 16, 0);
  p.bytes.append(reinterpret_cast<const char*>(b), 20);
  put16(reinterpret_cast<uint8_t*>(&p.bytes[0]), uint16_t(count + 1));
  return OM_ERR_NONE;
}

int classProp(const File* f) { return f->v1() ? kOmfProp_ObjID : kOmfProp_OOBJ_ObjClass; }
int classType(const File* f) { return f->v1() ? kOmfType_ObjectTag : kOmfType_ClassID; }

// Adds an object that carries its class code as its first property. The objs vector may move as it
// grows, so pointers and references to objects or their properties must not be kept across this
// call.
omfErr_t newObject(File* f, uint32_t cls, uint32_t* index) {
  if (!f->session->classDef(cls, f->rev)) return OM_ERR_BAD_CLASS;
  // Keeps the Bento id, 0x10000 + index - 1, within 32 bits.
  if (f->objs.size() >= 0xFFFF0000u) return OM_ERR_NOMEMORY;
  f->objs.emplace_back();
  uint32_t i = static_cast<uint32_t>(f->objs.size() - 1);
  f->objs[i].cls = cls;
  // The object must be in the vector with its class set by now, because putClassCode goes through
  // checkProp. If that fails, the object is taken off again and *index is not set.
  omfErr_t rc = putClassCode(f, i, classProp(f), classType(f), cls);
  if (rc) {
    f->objs.pop_back();
    return rc;
  }
  *index = i;
  return OM_ERR_NONE;
}

}  // namespace omfk
