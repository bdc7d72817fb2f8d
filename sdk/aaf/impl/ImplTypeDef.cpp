/*
 * Implements many kinds of type definition in one class, where _kind decides which interface is
 * exposed and which branch a conversion takes. Values have two forms: stored bytes, packed without
 * padding and held in an ImplPropertyValue, and native bytes, laid out like a C struct for the
 * caller. Data goes in through nativeToStored or integerToStored and comes out through
 * storedToNative or storedInteger, with compound kinds recursing through _element and _members. A
 * definition gets its shape from setBaseline or an Initialize overload, and accepts values whose
 * type resolves to its own.
 */
#include "sdk/aaf/impl/ImplTypeDef.h"

#include <cstring>
#include <limits>

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplPropertyValue.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmStream.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Rounds n up to a multiple of a: 5 with alignment 4 gives (5 + 3) / 4 * 4 = 8, while 8 stays 8.
// An alignment of 0 returns n and avoids dividing by zero.
size_t alignUp(size_t n, size_t a) { return a ? (n + a - 1) / a * a : n; }

// Widens an integer of 1, 2, 4 or 8 bytes to 64 bits. The sign matters below 8 bytes: the byte FF
// gives -1 if signed and 255 if not.
int64_t readNative(const uint8_t* p, size_t size, bool isSigned) {
  switch (size) {
    case 1: return isSigned ? int64_t(int8_t(p[0])) : int64_t(p[0]);
    case 2: {
      uint16_t v;
      // memcpy is used because the caller's pointer need not be aligned for the integer type.
      std::memcpy(&v, p, 2);
      return isSigned ? int64_t(int16_t(v)) : int64_t(v);
    }
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return isSigned ? int64_t(int32_t(v)) : int64_t(v);
    }
    // Sizes other than 1, 2 and 4 read 8 bytes, so callers must have checked the size first.
    default: {
      uint64_t v;
      std::memcpy(&v, p, 8);
      return int64_t(v);
    }
  }
}

// Tells whether v can be held in size bytes. One byte takes -128 to 127 if signed and 0 to 255 if
// unsigned.
bool fits(int64_t v, size_t size, bool isSigned) {
  // Has to come first, since the shifts below are undefined for 64 bits. An unsigned 8-byte value
  // above the int64_t range arrives here as a negative number and passes too.
  if (size >= 8) return true;
  int bits = int(size * 8);
  if (isSigned) {
    int64_t lo = -(int64_t(1) << (bits - 1)), hi = (int64_t(1) << (bits - 1)) - 1;
    return v >= lo && v <= hi;
  }
  return v >= 0 && uint64_t(v) <= (uint64_t(1) << bits) - 1;
}

// Writes the lowest byte first and drops bytes beyond size: 0x0102 in 2 bytes becomes 02 01.
// Callers that must not lose high bytes test with fits beforehand.
void writeNative(int64_t v, uint8_t* p, size_t size) {
  uint64_t u = uint64_t(v);
  for (size_t i = 0; i < size; ++i) p[i] = uint8_t(u >> (8 * i));
}

bool validSize(size_t s) { return s == 1 || s == 2 || s == 4 || s == 8; }

}  // namespace

void* ImplTypeDef::queryInterface(REFIID riid) {
  // Goes through one fixed interface so that the IAAFTypeDef pointer is the same for each kind;
  // the object carries several interfaces that could lead to it.
  if (riid == IID_IAAFTypeDef) return static_cast<IAAFTypeDef*>(static_cast<IAAFTypeDefInt*>(this));
  // An interface is handed out when it suits _kind, even though the class implements them all. A
  // generic character has no case and so offers no interface of its own beyond IAAFTypeDef and
  // those of the base class.
  switch (_kind) {
    case AafTypeKind::Integer:
      if (riid == IID_IAAFTypeDefInt) return static_cast<IAAFTypeDefInt*>(this);
      break;
    case AafTypeKind::Character:
      if (riid == IID_IAAFTypeDefCharacter) return static_cast<IAAFTypeDefCharacter*>(this);
      break;
    case AafTypeKind::String:
      if (riid == IID_IAAFTypeDefString) return static_cast<IAAFTypeDefString*>(this);
      break;
    case AafTypeKind::Record:
      if (riid == IID_IAAFTypeDefRecord) return static_cast<IAAFTypeDefRecord*>(this);
      break;
    case AafTypeKind::Enum:
      if (riid == IID_IAAFTypeDefEnum) return static_cast<IAAFTypeDefEnum*>(this);
      break;
    case AafTypeKind::ExtEnum:
      if (riid == IID_IAAFTypeDefExtEnum) return static_cast<IAAFTypeDefExtEnum*>(this);
      break;
    case AafTypeKind::FixedArray:
      if (riid == IID_IAAFTypeDefFixedArray) return static_cast<IAAFTypeDefFixedArray*>(this);
      break;
    case AafTypeKind::VariableArray:
      if (riid == IID_IAAFTypeDefVariableArray)
        return static_cast<IAAFTypeDefVariableArray*>(this);
      break;
    case AafTypeKind::Set:
      if (riid == IID_IAAFTypeDefSet) return static_cast<IAAFTypeDefSet*>(this);
      break;
    case AafTypeKind::Rename:
      if (riid == IID_IAAFTypeDefRename) return static_cast<IAAFTypeDefRename*>(this);
      break;
    case AafTypeKind::StrongRef:
      if (riid == IID_IAAFTypeDefStrongObjRef) return static_cast<IAAFTypeDefStrongObjRef*>(this);
      break;
    case AafTypeKind::WeakRef:
      if (riid == IID_IAAFTypeDefWeakObjRef) return static_cast<IAAFTypeDefWeakObjRef*>(this);
      break;
    case AafTypeKind::Indirect:
      if (riid == IID_IAAFTypeDefIndirect) return static_cast<IAAFTypeDefIndirect*>(this);
      break;
    case AafTypeKind::Opaque:
      // An opaque type answers as an indirect type too, so the calls for actual type, size and
      // data work on it.
      if (riid == IID_IAAFTypeDefIndirect) return static_cast<IAAFTypeDefIndirect*>(this);
      if (riid == IID_IAAFTypeDefOpaque) return static_cast<IAAFTypeDefOpaque*>(this);
      break;
    case AafTypeKind::Stream:
      if (riid == IID_IAAFTypeDefStream) return static_cast<IAAFTypeDefStream*>(this);
      break;
    default:
      break;
  }
  return ImplMetaDefinition::queryInterface(riid);
}

// Fills in a built-in type from the model table. It sets identity, size, sign and count; links to
// element, member or target types are not set here.
void ImplTypeDef::setBaseline(const AafModelType& t, const std::wstring& name) {
  setIdentity(t.auid, name, true);
  _size = t.size;
  _signed = t.isSigned;
  _count = t.count;
}

const ImplTypeDef* ImplTypeDef::resolved() const {
  const ImplTypeDef* t = this;
  // Follows renames to the type they stand for. The limit of 16 steps ends the walk if renames
  // form a loop, and a rename without a base type returns itself.
  for (int i = 0; t->_kind == AafTypeKind::Rename && t->_element && i < 16; ++i) t = t->_element;
  return t;
}

// Tells how a property of this type is kept: as plain data, as a stream, or as one of the
// reference forms. Renames are followed for the type and for the element, so an array of a renamed
// strong reference still counts as a strong reference vector.
uint16_t ImplTypeDef::storedForm() const {
  const ImplTypeDef* t = resolved();
  switch (t->_kind) {
    case AafTypeKind::StrongRef: return kStrongRef;
    case AafTypeKind::WeakRef: return kWeakRef;
    case AafTypeKind::Stream: return kDataStream;
    case AafTypeKind::VariableArray:
    case AafTypeKind::Set: {
      // Without an element type the collection cannot be told to hold references, so it counts as
      // data.
      if (!t->_element) return kData;
      AafTypeKind e = t->_element->resolved()->_kind;
      bool set = t->_kind == AafTypeKind::Set;
      if (e == AafTypeKind::StrongRef) return set ? kStrongRefSet : kStrongRefVector;
      if (e == AafTypeKind::WeakRef) return set ? kWeakRefSet : kWeakRefVector;
      return kData;
    }
    default: return kData;
  }
}

bool ImplTypeDef::isData() const { return storedForm() == kData; }

// Gives the packed size of one value, or 0 if the kind has no fixed size, such as strings and
// variable arrays. Callers use the 0 as a refusal. A record of a 1-byte and a 4-byte integer has
// 5.
size_t ImplTypeDef::storedSize() const {
  switch (_kind) {
    case AafTypeKind::Integer:
    case AafTypeKind::GenericCharacter: return _size;
    // Characters are stored as one 16-bit unit, whatever the size of aafCharacter.
    case AafTypeKind::Character: return 2;
    case AafTypeKind::Enum: return _element ? _element->storedSize() : 0;
    case AafTypeKind::ExtEnum: return 16;
    case AafTypeKind::Record: {
      size_t n = 0;
      for (const auto& m : _members) {
        size_t s = m.second->storedSize();
        // One member without a fixed size makes the whole record sizeless, as later members would
        // have no fixed offset.
        if (!s) return 0;
        n += s;
      }
      return n;
    }
    case AafTypeKind::FixedArray: return _element ? _count * _element->storedSize() : 0;
    case AafTypeKind::Rename: return _element ? _element->storedSize() : 0;
    default: return 0;
  }
}

// Gives the alignment a C compiler is taken to use for the native value. It falls back to 1, so it
// can be passed to alignUp for kinds without a layout of their own.
size_t ImplTypeDef::nativeAlign() const {
  switch (_kind) {
    case AafTypeKind::Integer: return _size;
    case AafTypeKind::Character: return sizeof(aafCharacter);
    case AafTypeKind::GenericCharacter: return 1;
    case AafTypeKind::Enum: return _element ? _element->nativeAlign() : 1;
    case AafTypeKind::ExtEnum: return 4;
    case AafTypeKind::Record: {
      size_t a = 1;
      // A struct is aligned like its most strictly aligned member.
      for (const auto& m : _members) a = std::max(a, m.second->nativeAlign());
      return a;
    }
    case AafTypeKind::FixedArray:
    case AafTypeKind::Rename: return _element ? _element->nativeAlign() : 1;
    default: return 1;
  }
}

// Gives the size of the native form with C struct padding, or 0 if it is not fixed. topLevel
// matters for enums: on its own an enum takes 4 bytes, inside a record or array it takes the size
// of its base integer.
size_t ImplTypeDef::nativeSize(bool topLevel) const {
  switch (_kind) {
    case AafTypeKind::Integer:
    case AafTypeKind::GenericCharacter: return _size;
    case AafTypeKind::Character: return sizeof(aafCharacter);
    case AafTypeKind::Enum: return topLevel ? 4 : (_element ? _element->nativeSize(false) : 0);
    case AafTypeKind::ExtEnum: return 16;
    case AafTypeKind::Record: {
      size_t off = 0;
      for (const auto& m : _members) {
        size_t s = m.second->nativeSize(false);
        if (!s) return 0;
        // Pads before the member, then adds it. For a 1-byte and a 4-byte integer the offset goes
        // 0, 1, then up to 4, then 8.
        off = alignUp(off, m.second->nativeAlign()) + s;
      }
      // Trailing padding keeps array elements aligned: a 4-byte followed by a 1-byte integer ends
      // at 5 and is rounded up to 8.
      return alignUp(off, nativeAlign());
    }
    case AafTypeKind::FixedArray: return _element ? _count * _element->nativeSize(false) : 0;
    case AafTypeKind::Rename: return _element ? _element->nativeSize(topLevel) : 0;
    default: return 0;
  }
}

// Reads an integer, or an enum through its base integer, from stored bytes. The byte count must
// match the type exactly; otherwise value is left alone and the result is false.
bool ImplTypeDef::storedInteger(const OmBytes& stored, int64_t* value) const {
  const ImplTypeDef* t = resolved();
  if (t->_kind == AafTypeKind::Enum) return t->_element && t->_element->storedInteger(stored, value);
  if (t->_kind != AafTypeKind::Integer || stored.size() != t->_size) return false;
  *value = readNative(stored.data(), t->_size, t->_signed);
  return true;
}

bool ImplTypeDef::integerToStored(int64_t value, OmBytes& stored) const {
  const ImplTypeDef* t = resolved();
  if (t->_kind == AafTypeKind::Enum) return t->_element && t->_element->integerToStored(value, stored);
  // Values out of range are refused, not truncated: 300 does not go into an unsigned 1-byte type.
  if (t->_kind != AafTypeKind::Integer || !fits(value, t->_size, t->_signed)) return false;
  stored.resize(t->_size);
  writeNative(value, stored.data(), t->_size);
  return true;
}

// Appends the stored form of one native value to out, or returns false if the data does not suit
// the type. A failure inside a record or array can leave part of the value in out, so callers
// convert into a local buffer and drop it on failure. Members and elements are converted with
// topLevel false.
bool ImplTypeDef::nativeToStored(const uint8_t* native, size_t size, OmBytes& out,
                                 bool topLevel) const {
  switch (_kind) {
    case AafTypeKind::Integer:
    case AafTypeKind::GenericCharacter:
      if (size != _size) return false;
      out.insert(out.end(), native, native + size);
      return true;
    case AafTypeKind::Character: {
      if (size != sizeof(aafCharacter)) return false;
      aafCharacter c;
      std::memcpy(&c, native, sizeof c);
      std::u16string u = omUtf16(std::wstring(1, c));
      // A character that does not make exactly one UTF-16 unit, such as one that needs a surrogate
      // pair, is replaced by U+FFFD, since the stored form has room for a single unit.
      char16_t unit = u.size() == 1 ? u[0] : char16_t(0xFFFD);
      out.push_back(uint8_t(unit));
      out.push_back(uint8_t(unit >> 8));
      return true;
    }
    case AafTypeKind::Enum: {
      if (!_element) return false;
      size_t es = _element->storedSize();
      // Data already in the width of the base integer is copied as it is, without a check against
      // the named values.
      if (size == es) {
        out.insert(out.end(), native, native + size);
        return true;
      }
      // The other accepted form is a signed 4-byte enum on its own. Over an unsigned 1-byte base,
      // 3 is stored as the single byte 03, while 300 fails the range check.
      if (!topLevel || size != 4) return false;
      OmBytes v;
      if (!_element->integerToStored(readNative(native, 4, true), v)) return false;
      out.insert(out.end(), v.begin(), v.end());
      return true;
    }
    case AafTypeKind::ExtEnum:
      if (size != 16) return false;
      out.insert(out.end(), native, native + 16);
      return true;
    case AafTypeKind::Record: {
      // A record of integers at their natural places with no padding
      // (rationals, timestamps' parts) is stored as its native bytes.
      size_t packed = 0, widest = 1;
      for (const auto& m : _members) {
        const ImplTypeDef* t = m.second;
        // A member qualifies if it is an integer that starts at a multiple of its size. Two 4-byte
        // integers take packed from 0 to 4 to 8. A 1-byte then a 4-byte integer would start the
        // second at 1, so packed drops to 0 and the member loop below takes over. The _size test
        // also prevents a modulo by zero.
        if (t->_kind != AafTypeKind::Integer || !t->_size || packed % t->_size) {
          packed = 0;
          break;
        }
        packed += t->_size;
        widest = std::max<size_t>(widest, t->_size);
      }
      // The total must be a multiple of the widest member, or the native struct would end in
      // padding. A 4-byte and a 1-byte integer add up to 5, and 5 % 4 is 1, so they go through the
      // member loop.
      if (packed && packed % widest == 0) {
        if (size != packed) return false;
        out.insert(out.end(), native, native + size);
        return true;
      }
      // The general case wants the padded native size. A size of 0 means that some member has no
      // fixed layout.
      if (size != nativeSize(false) || !size) return false;
      size_t off = 0;
      for (const auto& m : _members) {
        // Steps over native padding; the padding bytes are not stored. A 1-byte and a 4-byte
        // integer are read from offsets 0 and 4 of 8 native bytes and stored as 5.
        off = alignUp(off, m.second->nativeAlign());
        size_t s = m.second->nativeSize(false);
        if (!m.second->nativeToStored(native + off, s, out, false)) return false;
        off += s;
      }
      return true;
    }
    case AafTypeKind::FixedArray: {
      size_t es = _element ? _element->nativeSize(false) : 0;
      // The data must hold exactly _count elements, neither fewer nor more.
      if (!es || size != es * _count) return false;
      for (uint32_t i = 0; i < _count; ++i)
        if (!_element->nativeToStored(native + i * es, es, out, false)) return false;
      return true;
    }
    case AafTypeKind::VariableArray:
    case AafTypeKind::Set: {
      // Collections of references are refused, because they are kept as objects or keys and have
      // no native bytes.
      if (!isData() || !_element) return false;
      size_t es = _element->nativeSize(false);
      // Any whole number of elements will do, including none; a rest that does not fill an element
      // is an error.
      if (!es || size % es) return false;
      for (size_t i = 0; i < size / es; ++i)
        if (!_element->nativeToStored(native + i * es, es, out, false)) return false;
      return true;
    }
    case AafTypeKind::String: {
      if (!_element) return false;
      // Strings of single-byte characters are cut at the first zero or at size, whichever comes
      // first, and stored with one closing zero. Input without a terminator is therefore accepted.
      if (_element->resolved()->_kind == AafTypeKind::GenericCharacter) {
        size_t n = 0;
        while (n < size && native[n]) ++n;
        out.insert(out.end(), native, native + n);
        out.push_back(0);
        return true;
      }
      // Wide strings must come as whole characters. Reading ends at the first zero, so text after
      // it is dropped.
      if (size % sizeof(aafCharacter)) return false;
      std::wstring w;
      for (size_t i = 0; i < size / sizeof(aafCharacter); ++i) {
        aafCharacter c;
        std::memcpy(&c, native + i * sizeof c, sizeof c);
        if (!c) break;
        w += c;
      }
      omAppendStoredString(out, omUtf16(w));
      return true;
    }
    case AafTypeKind::Rename:
      return _element && _element->nativeToStored(native, size, out, topLevel);
    case AafTypeKind::Indirect:
    case AafTypeKind::Opaque:
      // The bytes are taken over unchanged, so the caller must pass them with their leading type
      // information. CreateValueFromActualData builds that form.
      out.insert(out.end(), native, native + size);
      return true;
    // References and streams end here, as they have no byte form to convert.
    default:
      return false;
  }
}

// The reverse of nativeToStored: appends the native form to out, adding the padding a C struct
// would have. It fails if the stored size does not suit the type, and out may then hold part of
// the value.
bool ImplTypeDef::storedToNative(const uint8_t* stored, size_t size, std::vector<uint8_t>& out,
                                 bool topLevel) const {
  switch (_kind) {
    case AafTypeKind::Integer:
    case AafTypeKind::GenericCharacter:
      if (size != _size) return false;
      out.insert(out.end(), stored, stored + size);
      return true;
    case AafTypeKind::Character: {
      if (size != 2) return false;
      // The stored unit has its low byte first, so the bytes 41 00 give 0x0041.
      aafCharacter c = aafCharacter(stored[0] | stored[1] << 8);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
      out.insert(out.end(), p, p + sizeof c);
      return true;
    }
    case AafTypeKind::Enum: {
      if (!_element || size != _element->storedSize()) return false;
      // Inside a record or array the enum keeps the width of its base integer, matching
      // nativeSize(false).
      if (!topLevel) {
        out.insert(out.end(), stored, stored + size);
        return true;
      }
      int64_t v = 0;
      if (!_element->storedInteger(OmBytes(stored, stored + size), &v)) return false;
      uint8_t b[4];
      // A single enum is handed out in 4 bytes: the stored byte 03 becomes 03 00 00 00. For an
      // 8-byte base the upper half is dropped.
      writeNative(v, b, 4);
      out.insert(out.end(), b, b + 4);
      return true;
    }
    case AafTypeKind::ExtEnum:
      if (size != 16) return false;
      out.insert(out.end(), stored, stored + 16);
      return true;
    case AafTypeKind::Record: {
      // Offsets are counted from base, not from the start of out, because out may already hold
      // earlier array elements or members.
      size_t base = out.size(), in = 0;
      for (const auto& m : _members) {
        size_t s = m.second->storedSize();
        // Stops before reading past the stored bytes, and refuses members that have no fixed size.
        if (!s || in + s > size) return false;
        // Inserts zero bytes up to the member's alignment. With 5 stored bytes for a 1-byte and a
        // 4-byte integer, out grows to 1, is padded to 4 and then reaches 8.
        out.resize(base + alignUp(out.size() - base, m.second->nativeAlign()), 0);
        if (!m.second->storedToNative(stored + in, s, out, false)) return false;
        in += s;
      }
      // Adds the trailing padding. The record counts as read only if its members used up the
      // stored bytes exactly.
      out.resize(base + alignUp(out.size() - base, nativeAlign()), 0);
      return in == size;
    }
    case AafTypeKind::FixedArray:
    case AafTypeKind::VariableArray:
    case AafTypeKind::Set: {
      if (!_element) return false;
      size_t es = _element->storedSize();
      // A stored size of 0 for the element means it has no fixed size, so the bytes cannot be
      // split; the test also guards the modulo.
      if (!es || size % es) return false;
      // A fixed array must hold its full count, while a variable array or set takes as many whole
      // elements as the bytes contain.
      if (_kind == AafTypeKind::FixedArray && size != es * _count) return false;
      for (size_t i = 0; i < size / es; ++i)
        if (!_element->storedToNative(stored + i * es, es, out, false)) return false;
      return true;
    }
    case AafTypeKind::String: {
      if (!_element) return false;
      // Copies up to the first zero and adds one, so the result is terminated even if the stored
      // bytes are not.
      if (_element->resolved()->_kind == AafTypeKind::GenericCharacter) {
        size_t n = 0;
        while (n < size && stored[n]) ++n;
        out.insert(out.end(), stored, stored + n);
        out.push_back(0);
        return true;
      }
      std::wstring w = omWideFromStored(stored, size);
      for (wchar_t c : w) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
        out.insert(out.end(), p, p + sizeof c);
      }
      // The native string ends in a zero character, which GetCount(IAAFPropertyValue*, aafUInt32*)
      // takes off again.
      aafCharacter zero = 0;
      const uint8_t* z = reinterpret_cast<const uint8_t*>(&zero);
      out.insert(out.end(), z, z + sizeof zero);
      return true;
    }
    case AafTypeKind::Rename:
      return _element && _element->storedToNative(stored, size, out, topLevel);
    case AafTypeKind::Indirect:
    case AafTypeKind::Opaque:
      out.insert(out.end(), stored, stored + size);
      return true;
    default:
      return false;
  }
}

// Returns our value object if its type and this one resolve to the same definition, otherwise
// null. A value of a renamed type can thus be used with its base type and the other way round.
ImplPropertyValue* ImplTypeDef::valueOf(IAAFPropertyValue* pv) const {
  auto* v = implCast<ImplPropertyValue>(pv);
  if (!v || v->type()->resolved() != resolved()) return nullptr;
  return v;
}

// Wraps a value in a new property value object and returns it through the interface pointer. The
// value is labelled with type if given, which the element and member accessors use, and otherwise
// with this definition.
AAFRESULT ImplTypeDef::handOutValue(const OmValue& value, IAAFPropertyValue** out,
                                    ImplTypeDef* type) {
  if (!out) return AAFRESULT_NULL_PARAM;
  auto* pv = new ImplPropertyValue(type ? type : this, value);
  return omQueryInterface(pv, IID_IAAFPropertyValue, reinterpret_cast<void**>(out));
}

// Shared start of the Initialize overloads. They call it after checking their own arguments and
// before setting their fields, so a refused call leaves the definition as it was.
AAFRESULT ImplTypeDef::startInitialize(aafUID_constref id, aafCharacter_constptr name) {
  if (!name) return AAFRESULT_NULL_PARAM;
  if (_initialized) return AAFRESULT_ALREADY_INITIALIZED;
  setIdentity(id, omWide(name), false);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetTypeCategory(aafTypeCategory_t* pTid) {
  if (!pTid) return AAFRESULT_NULL_PARAM;
  switch (_kind) {
    case AafTypeKind::Integer: *pTid = kAAFTypeCatInt; break;
    case AafTypeKind::Character:
    // Generic characters share the category of wide ones, though queryInterface gives them no
    // character interface.
    case AafTypeKind::GenericCharacter: *pTid = kAAFTypeCatCharacter; break;
    case AafTypeKind::StrongRef: *pTid = kAAFTypeCatStrongObjRef; break;
    case AafTypeKind::WeakRef: *pTid = kAAFTypeCatWeakObjRef; break;
    case AafTypeKind::Rename: *pTid = kAAFTypeCatRename; break;
    case AafTypeKind::Enum: *pTid = kAAFTypeCatEnum; break;
    case AafTypeKind::ExtEnum: *pTid = kAAFTypeCatExtEnum; break;
    case AafTypeKind::FixedArray: *pTid = kAAFTypeCatFixedArray; break;
    case AafTypeKind::VariableArray: *pTid = kAAFTypeCatVariableArray; break;
    case AafTypeKind::Set: *pTid = kAAFTypeCatSet; break;
    case AafTypeKind::Record: *pTid = kAAFTypeCatRecord; break;
    case AafTypeKind::Stream: *pTid = kAAFTypeCatStream; break;
    case AafTypeKind::String: *pTid = kAAFTypeCatString; break;
    case AafTypeKind::Indirect: *pTid = kAAFTypeCatIndirect; break;
    case AafTypeKind::Opaque: *pTid = kAAFTypeCatOpaque; break;
  }
  return AAFRESULT_SUCCESS;
}

// --- Initialize -------------------------------------------------------------

HRESULT ImplTypeDef::Initialize(aafUID_constref id, aafUInt8 intSize, aafBoolean_t isSigned,
                                aafCharacter_constptr pTypeName) {
  // The overloads belong to different interfaces of the same object, so each first checks that
  // _kind is one it serves.
  if (_kind != AafTypeKind::Integer) return AAFRESULT_BAD_TYPE;
  if (!validSize(intSize)) return AAFRESULT_ILLEGAL_VALUE;
  AAFRESULT r = startInitialize(id, pTypeName);
  if (r) return r;
  _size = intSize;
  _signed = isSigned != kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::Initialize(aafUID_constref id, IAAFTypeDef* pTypeDef,
                                aafCharacter_constptr pTypeName) {
  // For these four kinds a single other type completes the definition: the character, element or
  // base type.
  if (_kind != AafTypeKind::String && _kind != AafTypeKind::VariableArray &&
      _kind != AafTypeKind::Set && _kind != AafTypeKind::Rename)
    return AAFRESULT_BAD_TYPE;
  auto* element = implCast<ImplTypeDef>(pTypeDef);
  if (!element) return AAFRESULT_NULL_PARAM;
  // The element must come from this session and be initialised already, as sizes and conversions
  // are worked out through it.
  if (element->session() != _session || !element->initialized()) return AAFRESULT_INVALID_OBJ;
  AAFRESULT r = startInitialize(id, pTypeName);
  if (r) return r;
  _element = element;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::Initialize(aafUID_constref id, IAAFTypeDef* pTypeDef, aafUInt32 nElements,
                                aafCharacter_constptr pTypeName) {
  if (_kind != AafTypeKind::FixedArray) return AAFRESULT_BAD_TYPE;
  auto* element = implCast<ImplTypeDef>(pTypeDef);
  if (!element) return AAFRESULT_NULL_PARAM;
  if (element->session() != _session || !element->initialized()) return AAFRESULT_INVALID_OBJ;
  // A fixed array needs at least one element and an element type of fixed stored size; strings or
  // variable arrays cannot be elements.
  if (!nElements || !element->storedSize()) return AAFRESULT_ILLEGAL_VALUE;
  AAFRESULT r = startInitialize(id, pTypeName);
  if (r) return r;
  _element = element;
  _count = nElements;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::Initialize(aafUID_constref id, IAAFTypeDef** ppMemberTypes,
                                aafString_t* pMemberNames, aafUInt32 numMembers,
                                aafCharacter_constptr pTypeName) {
  if (_kind != AafTypeKind::Record) return AAFRESULT_BAD_TYPE;
  if (!ppMemberTypes || !pMemberNames || !numMembers) return AAFRESULT_NULL_PARAM;
  // Members are gathered in a local list and stored after the last check, so an error in a later
  // member leaves the record untouched.
  std::vector<std::pair<std::wstring, ImplTypeDef*>> members;
  for (aafUInt32 i = 0; i < numMembers; ++i) {
    auto* t = implCast<ImplTypeDef>(ppMemberTypes[i]);
    if (!t || !pMemberNames[i]) return AAFRESULT_NULL_PARAM;
    // Fixed sizes are required because a member's offset is the sum of the stored sizes before it.
    if (t->session() != _session || !t->storedSize()) return AAFRESULT_INVALID_OBJ;
    members.emplace_back(omWide(pMemberNames[i]), t);
  }
  AAFRESULT r = startInitialize(id, pTypeName);
  if (r) return r;
  _members = members;
  return AAFRESULT_SUCCESS;
}

// Sets the identity alone; the named values are added one by one with AppendElement.
HRESULT ImplTypeDef::Initialize(aafUID_constref id, aafCharacter_constptr pTypeName) {
  if (_kind != AafTypeKind::ExtEnum) return AAFRESULT_BAD_TYPE;
  return startInitialize(id, pTypeName);
}

HRESULT ImplTypeDef::Initialize(aafUID_constref id, IAAFClassDef* pObjType,
                                aafCharacter_constptr pTypeName) {
  if (_kind != AafTypeKind::StrongRef) return AAFRESULT_BAD_TYPE;
  auto* target = implCast<ImplClassDef>(pObjType);
  if (!target) return AAFRESULT_NULL_PARAM;
  if (target->session() != _session) return AAFRESULT_INVALID_OBJ;
  AAFRESULT r = startInitialize(id, pTypeName);
  if (r) return r;
  // CreateValue accepts objects of this class or of a class derived from it.
  _target = target;
  return AAFRESULT_SUCCESS;
}

// --- Integers and characters ------------------------------------------------

HRESULT ImplTypeDef::CreateValue(aafMemPtr_t pVal, aafUInt32 valSize,
                                 IAAFPropertyValue** ppPropVal) {
  if (!pVal || !ppPropVal) return AAFRESULT_NULL_PARAM;
  if (!validSize(valSize)) return AAFRESULT_BAD_SIZE;
  OmValue v;
  // The caller's integer may be narrower or wider than the type, and is read with the type's sign.
  // A 2-byte -1 becomes a 4-byte -1, while 300 for an unsigned 1-byte type gives
  // AAFRESULT_ILLEGAL_VALUE.
  if (!integerToStored(readNative(pVal, valSize, _signed), v.bytes)) return AAFRESULT_ILLEGAL_VALUE;
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetInteger(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) {
  if (!pPropVal || !pVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  if (!validSize(valSize)) return AAFRESULT_BAD_SIZE;
  int64_t i = 0;
  if (!storedInteger(v->value().bytes, &i)) return AAFRESULT_BAD_TYPE;
  // The caller picks the width, so a value too large for it is refused instead of cut: 300 does
  // not go into 1 byte, but 100 does.
  if (!fits(i, valSize, _signed) && !(valSize == 8)) return AAFRESULT_SMALLBUF;
  writeNative(i, pVal, valSize);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::SetInteger(IAAFPropertyValue* pPropVal, aafMemPtr_t pVal, aafUInt32 valSize) {
  if (!pPropVal || !pVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  if (!validSize(valSize)) return AAFRESULT_BAD_SIZE;
  OmBytes bytes;
  // Converted into a local buffer first, so a value out of range leaves the old one in place.
  if (!integerToStored(readNative(pVal, valSize, _signed), bytes)) return AAFRESULT_ILLEGAL_VALUE;
  v->value().bytes = std::move(bytes);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetSize(aafUInt32* pSize) {
  if (!pSize) return AAFRESULT_NULL_PARAM;
  *pSize = _size;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::IsSigned(aafBoolean_t* pSigned) {
  if (!pSigned) return AAFRESULT_NULL_PARAM;
  *pSigned = _signed ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::CreateValueFromCharacter(aafCharacter character,
                                              IAAFPropertyValue** ppPropVal) {
  OmValue v;
  // Other kinds can refuse this size, which ends as AAFRESULT_BAD_TYPE. A null ppPropVal is caught
  // in handOutValue.
  if (!nativeToStored(reinterpret_cast<const uint8_t*>(&character), sizeof character, v.bytes))
    return AAFRESULT_BAD_TYPE;
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetCharacter(IAAFPropertyValue* pPropVal, aafCharacter* pCharacter) {
  if (!pPropVal || !pCharacter) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  std::vector<uint8_t> n;
  // The size test makes sure that exactly one character came out before it is copied to the
  // caller.
  if (!storedToNative(v->value().bytes.data(), v->value().bytes.size(), n) ||
      n.size() != sizeof(aafCharacter))
    return AAFRESULT_BAD_TYPE;
  std::memcpy(pCharacter, n.data(), sizeof(aafCharacter));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::SetCharacter(IAAFPropertyValue* pPropVal, aafCharacter character) {
  if (!pPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  OmBytes bytes;
  if (!nativeToStored(reinterpret_cast<const uint8_t*>(&character), sizeof character, bytes))
    return AAFRESULT_BAD_TYPE;
  v->value().bytes = std::move(bytes);
  return AAFRESULT_SUCCESS;
}

// --- Strings, arrays, sets --------------------------------------------------

HRESULT ImplTypeDef::GetType(IAAFTypeDef** ppTypeDef) {
  if (!ppTypeDef) return AAFRESULT_NULL_PARAM;
  // _element has one role per kind: the character type of a string, the element of an array or
  // set, the base of a rename. GetElementType and GetBaseType therefore both come here.
  if (!_element) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(_element, IID_IAAFTypeDef, reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplTypeDef::GetElementType(IAAFTypeDef** ppTypeDef) { return GetType(ppTypeDef); }

HRESULT ImplTypeDef::GetBaseType(IAAFTypeDef** ppBaseType) { return GetType(ppBaseType); }

// Counts the elements of a value, by a method that depends on how it is kept: objects for strong
// references, characters for strings, and stored bytes divided by the element size for the rest.
HRESULT ImplTypeDef::GetCount(IAAFPropertyValue* pPropVal, aafUInt32* pCount) {
  if (!pPropVal || !pCount) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  const OmValue& val = v->value();
  uint16_t form = storedForm();
  if (form == kStrongRefVector || form == kStrongRefSet) {
    *pCount = aafUInt32(val.objects.size());
  } else if (_kind == AafTypeKind::String) {
    // Strings are converted to native form and counted in characters less the terminator: "abc"
    // gives 4 characters and a count of 3.
    std::vector<uint8_t> n;
    storedToNative(val.bytes.data(), val.bytes.size(), n);
    size_t unit = _element && _element->resolved()->_kind == AafTypeKind::GenericCharacter
                      ? 1
                      : sizeof(aafCharacter);
    *pCount = aafUInt32(n.size() / unit - 1);
  } else {
    size_t es = 0;
    if (form == kWeakRefVector || form == kWeakRefSet) {
      const ImplClassDef* c = _element ? _element->resolved()->_target : nullptr;
      // Weak references are stored as the unique keys of their targets, so the key type gives the
      // element size, with 16 bytes if the class or its key is unknown. At 16 bytes, 48 stored
      // bytes count as 3.
      es = c && c->uniqueKey() ? c->uniqueKey()->type()->storedSize() : 16;
    } else {
      es = _element ? _element->storedSize() : 0;
    }
    if (!es) return AAFRESULT_BAD_TYPE;
    *pCount = aafUInt32(val.bytes.size() / es);
  }
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetCount(aafUInt32* pCount) {
  if (!pCount) return AAFRESULT_NULL_PARAM;
  *pCount = _kind == AafTypeKind::Record ? aafUInt32(_members.size()) : _count;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::CreateValueFromCString(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                            IAAFPropertyValue** ppPropVal) {
  if (!pInitData || !ppPropVal) return AAFRESULT_NULL_PARAM;
  OmValue v;
  // The size is in bytes, not characters. For wide strings it must be a multiple of
  // sizeof(aafCharacter).
  if (!nativeToStored(pInitData, initDataSize, v.bytes)) return AAFRESULT_BAD_SIZE;
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::SetCString(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                                aafUInt32 dataSize) {
  if (!pPropVal || !pData) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  OmBytes bytes;
  // The old string stays if the new data is refused.
  if (!nativeToStored(pData, dataSize, bytes)) return AAFRESULT_BAD_SIZE;
  v->value().bytes = std::move(bytes);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetElements(IAAFPropertyValue* pInPropVal, aafMemPtr_t pBuffer,
                                 aafUInt32 bufferSize) {
  // Strings use the array path, since both come down to storedToNative and a size check.
  return GetCArray(pInPropVal, pBuffer, bufferSize);
}

HRESULT ImplTypeDef::CreateValueFromCArray(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                           IAAFPropertyValue** ppPropVal) {
  // A null pointer is fine with size 0, which gives a value without bytes and skips the
  // conversion.
  if ((!pInitData && initDataSize) || !ppPropVal) return AAFRESULT_NULL_PARAM;
  OmValue v;
  if (initDataSize && !nativeToStored(pInitData, initDataSize, v.bytes)) return AAFRESULT_BAD_SIZE;
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetCArray(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                               aafUInt32 dataSize) {
  if (!pPropVal || !pData) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  // References are refused, as they cannot be copied out as bytes; use GetElementValue for them.
  if (!v || !isData()) return AAFRESULT_BAD_TYPE;
  std::vector<uint8_t> n;
  if (!storedToNative(v->value().bytes.data(), v->value().bytes.size(), n)) return AAFRESULT_BAD_TYPE;
  // A short buffer gets nothing at all rather than the first part. The comparison uses the native
  // size, including padding and a string's terminator.
  if (dataSize < n.size()) return AAFRESULT_SMALLBUF;
  if (!n.empty()) std::memcpy(pData, n.data(), n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::SetCArray(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                               aafUInt32 dataSize) {
  if (!pPropVal || (!pData && dataSize)) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v || !isData()) return AAFRESULT_BAD_TYPE;
  OmBytes bytes;
  // Size 0 skips the conversion and empties the value.
  if (dataSize && !nativeToStored(pData, dataSize, bytes)) return AAFRESULT_BAD_SIZE;
  v->value().bytes = std::move(bytes);
  return AAFRESULT_SUCCESS;
}

// Hands out one element as a value of its own, labelled with the element type. The bytes are
// copied, so changing the result does not change the collection.
HRESULT ImplTypeDef::GetElementValue(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                                     IAAFPropertyValue** ppOutPropVal) {
  if (!pInPropVal || !ppOutPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pInPropVal);
  if (!v || !_element) return AAFRESULT_BAD_TYPE;
  const OmValue& val = v->value();
  OmValue e;
  uint16_t form = storedForm();
  if (form == kStrongRefVector || form == kStrongRefSet) {
    if (index >= val.objects.size()) return AAFRESULT_BADINDEX;
    e.objects.push_back(val.objects[index]);
  } else {
    size_t es = _element->storedSize();
    if (form == kWeakRefVector || form == kWeakRefSet) {
      const ImplClassDef* c = _element->resolved()->_target;
      // The same key size rule as in GetCount; the two must agree, or an index would point into
      // the middle of a key.
      es = c && c->uniqueKey() ? c->uniqueKey()->type()->storedSize() : 16;
    }
    if (!es) return AAFRESULT_BAD_TYPE;
    // Computed as size_t so that index + 1 cannot wrap at 32 bits on a 64-bit host. With 4-byte
    // elements in 12 bytes, index 2 ends at 12 and is valid, while index 3 would end at 16.
    if ((size_t(index) + 1) * es > val.bytes.size()) return AAFRESULT_BADINDEX;
    e.bytes.assign(val.bytes.begin() + long(index * es), val.bytes.begin() + long((index + 1) * es));
  }
  return handOutValue(e, ppOutPropVal, _element);
}

HRESULT ImplTypeDef::InsertElement(IAAFPropertyValue* pInPropVal, aafUInt32 index,
                                   IAAFPropertyValue* pMemberPropVal) {
  if (!pInPropVal || !pMemberPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pInPropVal);
  auto* m = implCast<ImplPropertyValue>(pMemberPropVal);
  // The member's type must resolve to the element type, so a renamed element type is accepted.
  if (!v || !m || !_element || m->type()->resolved() != _element->resolved()) return AAFRESULT_BAD_TYPE;
  OmValue& val = v->value();
  uint16_t form = storedForm();
  if (form == kStrongRefVector || form == kStrongRefSet) {
    // The member must hold exactly one object. An index equal to the current count appends.
    if (m->value().objects.size() != 1) return AAFRESULT_NULL_PARAM;
    if (index > val.objects.size()) return AAFRESULT_BADINDEX;
    // An object may appear once in a strong reference collection, and the search runs before
    // anything is inserted.
    for (const auto& o : val.objects)
      if (o == m->value().objects[0]) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
    val.objects.insert(val.objects.begin() + index, m->value().objects[0]);
    return AAFRESULT_SUCCESS;
  }
  size_t es = m->value().bytes.size();
  // Data elements must have the element's stored size. For weak references the length of the key
  // in the member is used as it comes.
  if (!es || (form == kData && es != _element->storedSize())) return AAFRESULT_BAD_SIZE;
  // With 4-byte elements in 8 bytes, index 2 gives 8 and appends; index 3 gives 12 and is refused.
  if (size_t(index) * es > val.bytes.size()) return AAFRESULT_BADINDEX;
  val.bytes.insert(val.bytes.begin() + long(index * es), m->value().bytes.begin(),
                   m->value().bytes.end());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::AppendElement(IAAFPropertyValue* pInPropVal,
                                   IAAFPropertyValue* pMemberPropVal) {
  if (!pInPropVal || !pMemberPropVal) return AAFRESULT_NULL_PARAM;
  aafUInt32 n = 0;
  AAFRESULT r = GetCount(pInPropVal, &n);
  if (r) return r;
  // The count is one past the last index, which InsertElement takes as the end.
  return InsertElement(pInPropVal, n, pMemberPropVal);
}

HRESULT ImplTypeDef::AddElement(IAAFPropertyValue* pSetPropertyValue,
                                IAAFPropertyValue* pElementPropertyValue) {
  // Elements of a set are kept in the order they were added, with the same checks as an array.
  return AppendElement(pSetPropertyValue, pElementPropertyValue);
}

HRESULT ImplTypeDef::RemoveElement(IAAFPropertyValue* pInPropVal, aafUInt32 index) {
  if (!pInPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pInPropVal);
  if (!v || !_element) return AAFRESULT_BAD_TYPE;
  OmValue& val = v->value();
  uint16_t form = storedForm();
  if (form == kStrongRefVector || form == kStrongRefSet) {
    if (index >= val.objects.size()) return AAFRESULT_BADINDEX;
    // Later elements move down by one, so indexes a caller has kept from before are out of date.
    val.objects.erase(val.objects.begin() + index);
    return AAFRESULT_SUCCESS;
  }
  size_t es = _element->storedSize();
  if (form == kWeakRefVector || form == kWeakRefSet) {
    const ImplClassDef* c = _element->resolved()->_target;
    es = c && c->uniqueKey() ? c->uniqueKey()->type()->storedSize() : 16;
  }
  if (!es) return AAFRESULT_BAD_TYPE;
  if ((size_t(index) + 1) * es > val.bytes.size()) return AAFRESULT_BADINDEX;
  val.bytes.erase(val.bytes.begin() + long(index * es), val.bytes.begin() + long((index + 1) * es));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::CreateEmptyValue(IAAFPropertyValue** ppPropVal) {
  // The value starts without bytes, objects or stream, ready for AppendElement or AddElement.
  return handOutValue(OmValue(), ppPropVal);
}

HRESULT ImplTypeDef::GetElements(IAAFPropertyValue* pPropVal, IEnumAAFPropertyValues** ppEnum) {
  if (!pPropVal || !ppEnum) return AAFRESULT_NULL_PARAM;
  aafUInt32 n = 0;
  AAFRESULT r = GetCount(pPropVal, &n);
  if (r) return r;
  // Each entry is a reference obtained from GetElementValue and must be released below. The loop
  // ends at the first error with the earlier entries still in the list.
  std::vector<IAAFPropertyValue*> items;
  for (aafUInt32 i = 0; i < n && !r; ++i) {
    IAAFPropertyValue* e = nullptr;
    r = GetElementValue(pPropVal, i, &e);
    if (!r) items.push_back(e);
  }
  if (!r)
    r = omMakeEnumerator<IEnumAAFPropertyValues, IAAFPropertyValue>(IID_IEnumAAFPropertyValues,
                                                                    items, ppEnum);
  // Runs after success and failure alike, so the enumerator has to hold references of its own.
  for (IAAFPropertyValue* e : items) e->Release();
  return r;
}

// --- Records ----------------------------------------------------------------

HRESULT ImplTypeDef::GetMemberType(aafUInt32 index, IAAFTypeDef** ppTypeDef) {
  if (!ppTypeDef) return AAFRESULT_NULL_PARAM;
  // Members keep the order given to Initialize, and the index follows it.
  if (index >= _members.size()) return AAFRESULT_BADINDEX;
  return omQueryInterface(_members[index].second, IID_IAAFTypeDef,
                          reinterpret_cast<void**>(ppTypeDef));
}

HRESULT ImplTypeDef::GetMemberName(aafUInt32 index, aafCharacter* pName, aafUInt32 bufSize) {
  if (index >= _members.size()) return AAFRESULT_BADINDEX;
  return omCopyWide(_members[index].first, pName, bufSize);
}

HRESULT ImplTypeDef::GetMemberNameBufLen(aafUInt32 index, aafUInt32* pLen) {
  if (!pLen) return AAFRESULT_NULL_PARAM;
  if (index >= _members.size()) return AAFRESULT_BADINDEX;
  *pLen = omWideBufLen(_members[index].first);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::CreateValueFromStruct(aafMemPtr_t pInitData, aafUInt32 initDataSize,
                                           IAAFPropertyValue** ppPropVal) {
  if (!pInitData || !ppPropVal) return AAFRESULT_NULL_PARAM;
  OmValue v;
  // The data must be laid out like the C struct, with padding; a size that differs is refused.
  if (!nativeToStored(pInitData, initDataSize, v.bytes)) return AAFRESULT_BAD_SIZE;
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetStruct(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                               aafUInt32 dataSize) {
  // The array path serves records too, because they count as plain data and storedToNative
  // rebuilds their padding.
  return GetCArray(pPropVal, pData, dataSize);
}

HRESULT ImplTypeDef::SetStruct(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                               aafUInt32 dataSize) {
  return SetCArray(pPropVal, pData, dataSize);
}

HRESULT ImplTypeDef::GetValue(IAAFPropertyValue* pPropValRecord, aafUInt32 index,
                              IAAFPropertyValue** ppPropVal) {
  if (!pPropValRecord || !ppPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropValRecord);
  if (!v || _kind != AafTypeKind::Record) return AAFRESULT_BAD_TYPE;
  if (index >= _members.size()) return AAFRESULT_BADINDEX;
  size_t off = 0;
  // Offsets in the stored form have no padding. After a 1-byte member the next starts at 1, so a
  // 4-byte second member needs at least 5 stored bytes.
  for (aafUInt32 i = 0; i < index; ++i) off += _members[i].second->storedSize();
  size_t s = _members[index].second->storedSize();
  if (off + s > v->value().bytes.size()) return AAFRESULT_BAD_SIZE;
  OmValue e;
  e.bytes.assign(v->value().bytes.begin() + long(off), v->value().bytes.begin() + long(off + s));
  // The bytes are copied, so a change to the member value does not reach the record.
  return handOutValue(e, ppPropVal, _members[index].second);
}

// --- Enumerations -----------------------------------------------------------

HRESULT ImplTypeDef::CountElements(aafUInt32* pCount) {
  // Enums and extendible enums keep separate lists; kinds other than Enum read the extendible one.
  if (!pCount) return AAFRESULT_NULL_PARAM;
  *pCount = aafUInt32(_kind == AafTypeKind::Enum ? _enumElements.size() : _extElements.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetElementValue(aafUInt32 index, aafInt64* pOutValue) {
  if (!pOutValue) return AAFRESULT_NULL_PARAM;
  if (index >= _enumElements.size()) return AAFRESULT_BADINDEX;
  *pOutValue = _enumElements[index].second;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetElementName(aafUInt32 index, aafCharacter* pOutValue, aafUInt32 bufSize) {
  if (_kind == AafTypeKind::Enum) {
    if (index >= _enumElements.size()) return AAFRESULT_BADINDEX;
    return omCopyWide(_enumElements[index].first, pOutValue, bufSize);
  }
  if (index >= _extElements.size()) return AAFRESULT_BADINDEX;
  return omCopyWide(_extElements[index].first, pOutValue, bufSize);
}

HRESULT ImplTypeDef::GetIntegerValue(IAAFPropertyValue* pPropValue, aafInt64* pValueOut) {
  if (!pPropValue || !pValueOut) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropValue);
  // storedInteger goes through the base integer of the enum, so the result has the sign of that
  // type.
  if (!v || !storedInteger(v->value().bytes, pValueOut)) return AAFRESULT_BAD_TYPE;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::SetIntegerValue(IAAFPropertyValue* pPropValue, aafInt64 value) {
  if (!pPropValue) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropValue);
  if (!v) return AAFRESULT_BAD_TYPE;
  bool known = false;
  // Only numbers listed for the enum are accepted, and the number must also fit the base integer.
  for (const auto& e : _enumElements) known = known || e.second == value;
  OmBytes bytes;
  if (!known || !integerToStored(value, bytes)) return AAFRESULT_ILLEGAL_VALUE;
  v->value().bytes = std::move(bytes);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetElementValue(aafUInt32 index, aafUID_t* pOutValue) {
  if (!pOutValue) return AAFRESULT_NULL_PARAM;
  if (index >= _extElements.size()) return AAFRESULT_BADINDEX;
  *pOutValue = _extElements[index].second;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::AppendElement(aafUID_constref value, aafCharacter_constptr pName) {
  if (!pName) return AAFRESULT_NULL_PARAM;
  if (_kind != AafTypeKind::ExtEnum) return AAFRESULT_BAD_TYPE;
  // The id must be new; the name is not compared, so two ids can share one.
  for (const auto& e : _extElements)
    if (e.second == value) return AAFRESULT_DUPLICATE_DEFINITION;
  _extElements.emplace_back(omWide(pName), value);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::CreateValueFromAUID(aafUID_constref value, IAAFPropertyValue** ppPropVal) {
  if (_kind != AafTypeKind::ExtEnum) return AAFRESULT_BAD_TYPE;
  OmValue v;
  // The result needs no check: the kind is known to be ExtEnum, which refuses only sizes other
  // than 16.
  nativeToStored(reinterpret_cast<const uint8_t*>(&value), sizeof value, v.bytes);
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetAUIDValue(IAAFPropertyValue* pPropValue, aafUID_t* pValueOut) {
  if (!pPropValue || !pValueOut) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropValue);
  // The size test comes before the copy, so an empty value gives an error and not a read past its
  // end.
  if (!v || v->value().bytes.size() != 16) return AAFRESULT_BAD_TYPE;
  std::memcpy(pValueOut, v->value().bytes.data(), 16);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::SetAUIDValue(IAAFPropertyValue* pPropValue, aafUID_constref value) {
  if (!pPropValue) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropValue);
  if (!v) return AAFRESULT_BAD_TYPE;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
  // Unlike SetIntegerValue, this takes ids that are not among the listed elements.
  v->value().bytes.assign(p, p + 16);
  return AAFRESULT_SUCCESS;
}

// --- Renames ----------------------------------------------------------------

HRESULT ImplTypeDef::GetBaseValue(IAAFPropertyValue* pInPropVal, IAAFPropertyValue** ppOutPropVal) {
  if (!pInPropVal || !ppOutPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pInPropVal);
  if (!v || !_element) return AAFRESULT_BAD_TYPE;
  // A rename has the same stored content as its base type, so the content is passed on under the
  // base type's label.
  return handOutValue(v->value(), ppOutPropVal, _element);
}

// --- Object references ------------------------------------------------------

HRESULT ImplTypeDef::CreateValue(IUnknown* pObj, IAAFPropertyValue** ppPropVal) {
  if (!pObj || !ppPropVal) return AAFRESULT_NULL_PARAM;
  auto* obj = implCast<ImplObject>(pObj);
  if (!obj || obj->session() != _session) return AAFRESULT_INVALID_OBJ;
  // With a target class set, the object must be of that class or derived from it.
  if (_target && !obj->classDef()->isA(_target->auid())) return AAFRESULT_NOT_IN_CLASS;
  OmValue v;
  if (_kind == AafTypeKind::StrongRef) {
    v.objects.push_back(obj);
  } else {
    // A weak reference keeps the key of its target and not the object, so an object without a
    // unique key cannot be referenced this way.
    if (!obj->uniqueKeyBytes(v.bytes)) return AAFRESULT_INVALID_OBJ;
  }
  return handOutValue(v, ppPropVal);
}

HRESULT ImplTypeDef::GetObjectType(IAAFClassDef** ppObjType) {
  if (!ppObjType) return AAFRESULT_NULL_PARAM;
  if (!_target) return AAFRESULT_NOT_INITIALIZED;
  return omQueryInterface(_target, IID_IAAFClassDef, reinterpret_cast<void**>(ppObjType));
}

HRESULT ImplTypeDef::GetObject(IAAFPropertyValue* pPropVal, REFIID iid, IUnknown** ppObject) {
  if (!pPropVal || !ppObject) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  if (_kind == AafTypeKind::StrongRef) {
    // A strong reference value may be empty, for instance after CreateEmptyValue, so this comes
    // before the access to the first object.
    if (v->value().objects.empty()) return AAFRESULT_PROP_NOT_PRESENT;
    return v->value().objects[0]->QueryInterface(iid, reinterpret_cast<void**>(ppObject));
  }
  ImplDictionary* d = _session->dictionary;
  // Weak references are resolved here for 16-byte keys only; other lengths give
  // AAFRESULT_OBJECT_NOT_FOUND.
  if (!d || v->value().bytes.size() != 16) return AAFRESULT_OBJECT_NOT_FOUND;
  aafUID_t key;
  std::memcpy(&key, v->value().bytes.data(), 16);
  // The dictionary looks the key up each time, so the object must still be found under _targetPath
  // when this is called.
  ImplUnknown* target = d->resolveWeakReference(_targetPath, key);
  if (!target) return AAFRESULT_OBJECT_NOT_FOUND;
  return target->implQueryInterface(iid, reinterpret_cast<void**>(ppObject));
}

HRESULT ImplTypeDef::SetObject(IAAFPropertyValue* pPropVal, IUnknown* pObject) {
  if (!pPropVal || !pObject) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v) return AAFRESULT_BAD_TYPE;
  IAAFPropertyValue* fresh = nullptr;
  // Building a temporary value reuses the session and class checks of CreateValue. The old
  // reference is replaced after they pass.
  AAFRESULT r = CreateValue(pObject, &fresh);
  if (r) return r;
  v->value() = implCast<ImplPropertyValue>(fresh)->value();
  fresh->Release();
  return AAFRESULT_SUCCESS;
}

// --- Indirect values ----------------------------------------------------------

HRESULT ImplTypeDef::CreateValueFromActualData(IAAFTypeDef* pActualType, aafMemPtr_t pInitData,
                                               aafUInt32 initDataSize,
                                               IAAFPropertyValue** ppIndirectPropVal) {
  if (!pActualType || (!pInitData && initDataSize) || !ppIndirectPropVal) return AAFRESULT_NULL_PARAM;
  auto* actual = implCast<ImplTypeDef>(pActualType);
  // The actual type must be plain data, since references and streams cannot be written as bytes
  // after the header.
  if (!actual || actual->session() != _session || !actual->isData()) return AAFRESULT_BAD_TYPE;
  OmValue v;
  // An indirect value starts with 17 bytes: this lead byte and the 16-byte id of the actual type.
  // The stored data follows, so a 4-byte integer makes 21 bytes. The readers below depend on these
  // offsets.
  v.bytes.push_back(0x4C);
  const uint8_t* id = reinterpret_cast<const uint8_t*>(&actual->auid());
  v.bytes.insert(v.bytes.end(), id, id + 16);
  if (!actual->nativeToStored(pInitData, initDataSize, v.bytes)) return AAFRESULT_BAD_SIZE;
  return handOutValue(v, ppIndirectPropVal);
}

HRESULT ImplTypeDef::GetActualType(IAAFPropertyValue* pIndirectPropVal, IAAFTypeDef** pActualType) {
  if (!pIndirectPropVal || !pActualType) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pIndirectPropVal);
  // 17 bytes is the bare header, so an empty value of the actual type is still accepted.
  if (!v || v->value().bytes.size() < 17) return AAFRESULT_BAD_TYPE;
  aafUID_t id;
  std::memcpy(&id, v->value().bytes.data() + 1, 16);
  // The id is looked up in the session, so a value can name a type that the session does not know.
  ImplTypeDef* t = _session->typeDef(id);
  if (!t) return AAFRESULT_OBJECT_NOT_FOUND;
  return omQueryInterface(t, IID_IAAFTypeDef, reinterpret_cast<void**>(pActualType));
}

HRESULT ImplTypeDef::GetActualSize(IAAFPropertyValue* pIndirectPropVal, aafUInt32* pActualSize) {
  if (!pIndirectPropVal || !pActualSize) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pIndirectPropVal);
  if (!v || v->value().bytes.size() < 17) return AAFRESULT_BAD_TYPE;
  aafUID_t id;
  std::memcpy(&id, v->value().bytes.data() + 1, 16);
  ImplTypeDef* t = _session->typeDef(id);
  std::vector<uint8_t> n;
  // The size reported is that of the native form. A record of a 1-byte and a 4-byte integer has 5
  // bytes after the header and is reported as 8.
  if (!t || !t->storedToNative(v->value().bytes.data() + 17, v->value().bytes.size() - 17, n))
    return AAFRESULT_BAD_TYPE;
  *pActualSize = aafUInt32(n.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplTypeDef::GetActualData(IAAFPropertyValue* pPropVal, aafMemPtr_t pData,
                                   aafUInt32 dataSize) {
  if (!pPropVal || !pData) return AAFRESULT_NULL_PARAM;
  ImplPropertyValue* v = valueOf(pPropVal);
  if (!v || v->value().bytes.size() < 17) return AAFRESULT_BAD_TYPE;
  aafUID_t id;
  std::memcpy(&id, v->value().bytes.data() + 1, 16);
  ImplTypeDef* t = _session->typeDef(id);
  std::vector<uint8_t> n;
  // Decoded by the same steps as in GetActualSize, so the size given there is enough for this
  // buffer.
  if (!t || !t->storedToNative(v->value().bytes.data() + 17, v->value().bytes.size() - 17, n))
    return AAFRESULT_BAD_TYPE;
  if (dataSize < n.size()) return AAFRESULT_SMALLBUF;
  if (!n.empty()) std::memcpy(pData, n.data(), n.size());
  return AAFRESULT_SUCCESS;
}

// --- Streams ------------------------------------------------------------------

HRESULT ImplTypeDef::GetSize(IAAFPropertyValue* pStreamPropertyValue, aafInt64* pSize) {
  if (!pStreamPropertyValue || !pSize) return AAFRESULT_NULL_PARAM;
  // A value that has no stream yet reports size 0 and success.
  ImplPropertyValue* v = valueOf(pStreamPropertyValue);
  if (!v) return AAFRESULT_BAD_TYPE;
  *pSize = v->value().stream ? aafInt64(v->value().stream->size()) : 0;
  return AAFRESULT_SUCCESS;
}
