/*
 * Turns the header metadata of an MXF file into model objects in two steps that must run in order.
 * load() finds the header pack, checks the footer it names, and keeps the primer's tags and each
 * set's raw items under the set's instance id, without asking the model about them. build() then
 * walks those sets in file order and has object() make each mob; object() follows references to
 * other sets by recursion, and fromMxf() turns plain values into the stored little-endian form.
 * _built owns what was made and also marks sets as taken.
 */
#include "sdk/aaf/store/MxfStoreReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/gen/AAFModelIds.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplMob.h"
#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/store/MxfLabels.h"

namespace {

using Bytes = std::vector<uint8_t>;

using mxf::kPrimerKey;
using mxf::kTagInstanceUID;

// A partition pack's key, whatever partition and status it gives.
bool partitionKey(const uint8_t* key) {
  // Byte 13, the partition's kind, is not compared; the callers test it themselves.
  return std::memcmp(key, mxf::kPartitionKey, mxf::kPartitionPrefixSize) == 0;
}
const uint8_t kSetPrefix[4] = {0x06, 0x0e, 0x2b, 0x34};
constexpr size_t kRunIn = 64 * 1024;
// Bounds both how far load() walks from the header pack and the length of one item, so a bad
// length cannot ask for a single buffer above 64 MiB.
constexpr uint64_t kMetadataLimit = 64ull << 20;

// Reads go by absolute offset with pread(), so none depends on the descriptor's position and
// size() may seek to the end without disturbing them.
class File {
 public:
  explicit File(const std::string& path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (_fd >= 0) ::close(_fd);
  }
  bool ok() const { return _fd >= 0; }
  uint64_t size() const {
    off_t end = _fd >= 0 ? ::lseek(_fd, 0, SEEK_END) : -1;
    return end > 0 ? uint64_t(end) : 0;
  }
  // Up to n bytes at at; fewer at the end of the file.
  size_t readSome(uint64_t at, uint8_t* p, size_t n) const {
    // pread() may return less than asked, so the loop goes on until n bytes are in, the file ends
    // or a read fails. The count says how much of the buffer is valid.
    size_t got = 0;
    while (got < n) {
      ssize_t r = ::pread(_fd, p + got, n - got, off_t(at + got));
      if (r <= 0) break;
      got += size_t(r);
    }
    return got;
  }
  // All or nothing: on false the buffer may be partly overwritten.
  bool read(uint64_t at, uint8_t* p, size_t n) const {
    while (n) {
      ssize_t r = ::pread(_fd, p, n, off_t(at));
      if (r <= 0) return false;
      p += r, n -= size_t(r), at += uint64_t(r);
    }
    return true;
  }

 private:
  int _fd;
};

// The offset of the header partition pack, or -1.
long long headerAt(const File& f) {
  // The 14 extra bytes keep the kind byte in view for a pack that starts at exactly 65536.
  Bytes b(kRunIn + 14);
  size_t n = f.readSome(0, b.data(), b.size());
  for (size_t i = 0; i + 14 <= n; ++i)
    if (partitionKey(b.data() + i) && b[i + 13] == 0x02) return (long long)i;
  return -1;
}

// Key, length and value offset of the KLV item at at.
bool klvAt(const File& f, uint64_t at, uint8_t key[16], uint64_t* length, uint64_t* value) {
  uint8_t head[25];
  if (!f.read(at, head, 17)) return false;
  std::memcpy(key, head, 16);
  uint8_t b = head[16];
  // A first length byte below 0x80 is the length itself; otherwise its low seven bits count the
  // big-endian bytes that follow. For 83 00 01 00 the length is 256 and the value begins 20 bytes
  // after the key's start.
  if (b < 0x80) {
    *length = b;
    *value = at + 17;
    return true;
  }
  size_t n = b & 0x7f;
  if (n < 1 || n > 8 || !f.read(at + 17, head + 17, n)) return false;
  uint64_t len = 0;
  for (size_t i = 0; i < n; ++i) len = len << 8 | head[17 + i];
  *length = len;
  *value = at + 17 + n;
  return true;
}

// The stored form is copied straight over the struct, so the numeric fields come out right on a
// little-endian machine. ul must hold 16 bytes, which callers check first.
aafUID_t auidOf(const uint8_t* ul) {
  Bytes b;
  mxf::auidFromUl(ul, b);
  aafUID_t id;
  std::memcpy(&id, b.data(), 16);
  return id;
}

// Extension properties of picture descriptors that Avid's readers and our
// writers know by name; in an MXF file they are items with dynamic tags
// (the primer gives their ids), registered again when a file holds them.
struct Extension {
  const wchar_t* name;
  const aafUID_t* classId;
  aafUID_t id;
  const aafUID_t* type;
};
const Extension kExtensions[] = {
    {L"ResolutionID", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, &kAAFTypeID_Int32},
    {L"FrameSampleSize", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca50, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, &kAAFTypeID_Int32},
    {L"FirstFrameOffset", &kAAFClassID_DigitalImageDescriptor,
     {0xce2aca4e, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, &kAAFTypeID_Int32},
    {L"FrameIndexByteOrder", &kAAFClassID_DigitalImageDescriptor,
     {0xb57e925d, 0x170d, 0x11d4, {0xa0, 0x8f, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, &kAAFTypeID_Int16},
    {L"OffsetToFrameIndexes64", &kAAFClassID_CDCIDescriptor,
     {0x298eb260, 0x30b6, 0x4e30, {0x8c, 0x90, 0xcf, 0x63, 0xaa, 0x79, 0x3c, 0x34}}, &kAAFTypeID_Int64},
    {L"OffsetToFrameIndexes", &kAAFClassID_CDCIDescriptor,
     {0x9d15fca3, 0x54c5, 0x11d3, {0xa0, 0x29, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}}, &kAAFTypeID_Int32},
};

}  // namespace

// The class given may descend from the row's class, so lookup and registration go to the owner,
// not to c. Null means that no row fits, the model lacks the class or type, or registering failed;
// object() then passes the item over.
ImplPropertyDef* MxfStoreReader::extension(ImplClassDef* c, const aafUID_t& id) {
  for (const Extension& e : kExtensions) {
    if (!(e.id == id) || !c->isA(*e.classId)) continue;
    ImplClassDef* owner = _session->classDef(*e.classId);
    ImplTypeDef* type = _session->typeDef(*e.type);
    if (!owner || !type) return nullptr;
    // Reuses the definition when an earlier object already caused it to be registered.
    if (ImplPropertyDef* known = owner->findProperty(id)) return known;
    IAAFPropertyDef* registered = nullptr;
    // A nonzero result is a failure. The interface pointer is released at once, and the definition
    // is fetched again from the owner as the implementation's own type.
    if (owner->RegisterOptionalPropertyDef(id, e.name, type->asTypeDef(), &registered)) return nullptr;
    registered->Release();
    return owner->findProperty(id);
  }
  return nullptr;
}

bool MxfStoreReader::recognises(const std::string& path) {
  File f(path);
  if (!f.ok()) return false;
  // Fourteen bytes cover the 13 compared and the kind, so a file without run-in is settled by one
  // small read instead of the 64 KiB scan.
  uint8_t b[14];
  // The header pack sits at 0 in the files this library writes; a run-in
  // before it is searched for too.
  if (f.read(0, b, 14) && partitionKey(b) && b[13] == 0x02) return true;
  return headerAt(f) >= 0;
}

AAFRESULT MxfStoreReader::load(const std::string& path) {
  File f(path);
  if (!f.ok()) {
    _error = "cannot open " + path;
    return AAFRESULT_FILEKIND_NOT_REGISTERED;
  }
  long long start = headerAt(f);
  if (start < 0) {
    _error = path + " is no MXF file";
    return AAFRESULT_FILEKIND_NOT_REGISTERED;
  }
  uint64_t at = uint64_t(start), end = at + kMetadataLimit;
  uint8_t key[16];
  uint64_t length = 0, value = 0;
  // A file cut short or damaged after its header (as a copy that did not
  // finish leaves it) lacks the footer partition its header names: it is
  // refused, as the SDK's reader refuses it ("Footer not found").
  {
    // The footer offset stands at byte 24, after two 2-byte numbers, a 4-byte one and two 8-byte
    // offsets (2 + 2 + 4 + 8 + 8). It counts from the header pack, so a run-in has to be added to
    // it.
    uint8_t pack[48];
    uint64_t footer = 0;
    if (klvAt(f, at, key, &length, &value) && length >= 32 && f.read(value, pack, 32))
      for (int i = 24; i < 32; ++i) footer = footer << 8 | pack[i];
    uint64_t footerLength = 0, footerValue = 0, indexBytes = 0;
    // An offset of zero names no footer, so there is nothing to look for.
    bool whole = footer == 0;
    if (!whole && klvAt(f, at + footer, key, &footerLength, &footerValue) && partitionKey(key) &&
        key[13] == 0x04 && footerLength >= 48 && f.read(footerValue, pack, 48)) {
      // The index table segments it announces follow it.
      for (int i = 40; i < 48; ++i) indexBytes = indexBytes << 8 | pack[i];
      whole = footerValue + footerLength + indexBytes <= f.size();
    }
    if (!whole) {
      _error = path + " is cut short or damaged: its footer partition is not where its header puts it, or not whole";
      return AAFRESULT_INVALID_OBJ;
    }
  }
  // The first partition met is the header itself; this flag tells it from the next one, which ends
  // the walk.
  bool inHeader = false;
  while (at < end && klvAt(f, at, key, &length, &value)) {
    bool partition = partitionKey(key) && key[13] >= 0x02 && key[13] <= 0x04;
    if (partition && inHeader) break;  // the header metadata ends at the next partition
    if (partition) inHeader = true;
    bool essence = key[4] == 0x01 && key[5] == 0x02;
    // Essence and index segments end the walk too, so their values are not read into memory.
    if (essence || (key[4] == 0x02 && key[5] == 0x53 && key[13] == 0x10)) break;
    if (length > kMetadataLimit) break;
    if (std::memcmp(key, kPrimerKey, 16) == 0 || (std::memcmp(key, kSetPrefix, 4) == 0 && key[5] == 0x53)) {
      Bytes v(static_cast<size_t>(length));
      if (!f.read(value, v.data(), v.size())) break;
      // Byte 5 tells the two apart: 0x05 in the primer's key, 0x53 in a local set's.
      if (key[13] == 0x05 && key[5] == 0x05) {
        if (v.size() < 8) break;
        uint32_t count = mxf::be32(v.data());
        uint32_t size = mxf::be32(v.data() + 4);
        // An entry is a 2-byte tag and a 16-byte UL, so two entries need exactly 8 + 2 * 18 = 44
        // bytes. The product is taken in 64 bits so that a large count cannot wrap round to a
        // matching size.
        if (size != 18 || v.size() != 8 + uint64_t(count) * 18) {
          _error = "the primer pack is malformed";
          return AAFRESULT_INVALID_OBJ;
        }
        for (uint32_t i = 0; i < count; ++i) {
          const uint8_t* e = v.data() + 8 + 18 * i;
          _primer[uint16_t(e[0] << 8 | e[1])] = Bytes(e + 2, e + 18);
        }
      } else {
        Set s;
        uint8_t classKey[16];
        std::memcpy(classKey, key, 16);
        // The writer marks a local set with 0x53 here; putting 0x06 back gives the class id the
        // model knows.
        classKey[5] = 0x06;
        s.classId = auidOf(classKey);
        // Each item is a 2-byte tag, a 2-byte length and the value. One that runs past the end
        // stops the walk but keeps those before it; a repeated tag keeps its last value.
        for (size_t i = 0; i + 4 <= v.size();) {
          uint16_t tag = uint16_t(v[i] << 8 | v[i + 1]);
          size_t n = size_t(v[i + 2] << 8 | v[i + 3]);
          if (i + 4 + n > v.size()) break;
          s.items[tag] = Bytes(v.begin() + long(i + 4), v.begin() + long(i + 4 + n));
          i += 4 + n;
        }
        // Without a 16-byte instance id no other set could refer to this one, so it is dropped. If
        // an id occurs twice, the later set replaces the earlier.
        auto iid = s.items.find(kTagInstanceUID);
        if (iid != s.items.end() && iid->second.size() == 16) {
          _order.push_back(iid->second);
          _sets[iid->second] = std::move(s);
        }
      }
    }
    at = value + length;
  }
  if (_sets.empty()) {
    _error = path + " holds no header metadata";
    return AAFRESULT_INVALID_OBJ;
  }
  return AAFRESULT_SUCCESS;
}

// Appends to out and calls itself for members and elements. On false, part of the value may
// already be in out, so the caller must drop the buffer, as object() does.
bool MxfStoreReader::fromMxf(const ImplTypeDef* type, const uint8_t* p, size_t n, Bytes& out) const {
  const ImplTypeDef* t = type->resolved();
  switch (t->kind()) {
    case AafTypeKind::Integer:
    case AafTypeKind::Character:
    case AafTypeKind::Enum:
      if (n != t->storedSize()) return false;
      for (size_t i = n; i > 0; --i) out.push_back(p[i - 1]);
      return true;
    case AafTypeKind::ExtEnum:
      if (n != 16) return false;
      mxf::auidFromUl(p, out);
      return true;
    case AafTypeKind::Record: {
      const aafUID_t& id = t->auid();
      if (id == kAAFTypeID_AUID) {
        if (n != 16) return false;
        mxf::auidFromUl(p, out);
        return true;
      }
      if (id == kAAFTypeID_MobIDType) {
        if (n != 32) return false;
        mxf::swapUmid(p, out);
        return true;
      }
      if (id == kAAFTypeID_TimeStamp) {
        if (n != 8) return false;
        out.insert(out.end(), {p[1], p[0], p[2], p[3], p[4], p[5], p[6], uint8_t(p[7] * 100 / 250)});
        return true;
      }
      if (id == kAAFTypeID_ProductVersion) {
        // Ten bytes come in and nine go out: of the last 16-bit number only the low byte is
        // stored.
        if (n != 10) return false;
        for (int i = 0; i < 4; ++i) out.insert(out.end(), {p[2 * i + 1], p[2 * i]});
        out.push_back(p[9]);
        return true;
      }
      size_t at = 0;
      for (const auto& m : t->members()) {
        size_t size = m.second->storedSize();
        if (!size || at + size > n || !fromMxf(m.second, p + at, size, out)) return false;
        at += size;
      }
      return at == n;
    }
    case AafTypeKind::FixedArray: {
      size_t size = t->element()->storedSize();
      if (!size || size * t->count() != n) return false;
      for (size_t at = 0; at < n; at += size)
        if (!fromMxf(t->element(), p + at, size, out)) return false;
      return true;
    }
    case AafTypeKind::VariableArray:
    case AafTypeKind::Set: {
      const ImplTypeDef* e = t->element()->resolved();
      // Arrays of one-byte integers have no count and size in front, just as valueOf() in the
      // writer leaves them out.
      if (e->kind() == AafTypeKind::Integer && e->storedSize() == 1) {
        out.insert(out.end(), p, p + n);
        return true;
      }
      if (n < 8) return false;
      uint32_t count = mxf::be32(p);
      // The step comes from the file, not from the type, because an element's MXF form may differ
      // in length from its stored form.
      uint32_t size = mxf::be32(p + 4);
      if (!size || 8 + uint64_t(count) * size != n) return false;
      for (uint32_t i = 0; i < count; ++i)
        if (!fromMxf(e, p + 8 + size_t(i) * size, size, out)) return false;
      return true;
    }
    case AafTypeKind::String: {
      const ImplTypeDef* e = t->element()->resolved();
      size_t size = e->storedSize();
      if (!size || n % size) return false;
      for (size_t at = 0; at < n; at += size)
        for (size_t i = size; i > 0; --i) out.push_back(p[at + i - 1]);
      // The stored string gets a closing zero character if it has none: with two-byte characters
      // 00 41 becomes 41 00 00 00, and an empty value becomes 00 00.
      bool terminated = n >= size && std::all_of(out.end() - long(size), out.end(), [](uint8_t b) { return !b; });
      if (!terminated) out.insert(out.end(), size, 0);
      return true;
    }
    default:
      return false;
  }
}

// Null means the set is already built, absent, nested deeper than 64, or of an unknown or abstract
// class; callers then leave the reference out. The pointer returned is borrowed, since _built
// keeps the object.
ImplObject* MxfStoreReader::object(const Bytes& iid, int depth) {
  auto done = _built.find(iid);
  if (done != _built.end()) return nullptr;  // a set referenced twice is taken once
  auto it = _sets.find(iid);
  if (it == _sets.end() || depth > 64) return nullptr;
  ImplClassDef* c = _session->classDef(it->second.classId);
  if (!c || !c->concrete()) return nullptr;
  OmRef<ImplObject> o = omNewObject(_session, c);
  if (!o) return nullptr;
  // Recorded before the items are walked, so a set that refers back to itself or to an ancestor
  // ends the recursion.
  _built[iid] = o;
  for (const auto& item : it->second.items) {
    ImplPropertyDef* def = c->findPropertyByPid(item.first);
    // Tags from 0x8000 up are given out per file, so a match by pid would be chance; the primer
    // supplies the real id.
    if (item.first >= 0x8000) {
      auto ul = _primer.find(item.first);
      def = nullptr;
      if (ul != _primer.end() && ul->second.size() == 16) {
        aafUID_t id = auidOf(ul->second.data());
        def = c->findProperty(id);
        if (!def) def = extension(c, id);
      }
    }
    if (!def || item.first == kTagInstanceUID) continue;
    const ImplTypeDef* type = def->type();
    const Bytes& v = item.second;
    uint16_t pid = def->pid();
    switch (type->storedForm()) {
      case ImplTypeDef::kData: {
        Bytes stored;
        // A value that does not convert is left out and the object is kept.
        if (fromMxf(type, v.data(), v.size(), stored)) o->setBytes(pid, std::move(stored));
        break;
      }
      case ImplTypeDef::kStrongRef: {
        OmRef<ImplObject> child(object(v, depth + 1));
        // A track's Sequence of one segment (as MXF wants it around any
        // segment) gives the segment itself back.
        if (child && pid == PID_MobSlot_Segment && child->classDef()->isA(kAAFClassID_Sequence) &&
            child->childCount(PID_Sequence_Components) == 1) {
          // inner takes hold of the segment before the Sequence lets go of it.
          OmRef<ImplObject> inner(child->childAt(PID_Sequence_Components, 0));
          child->removeChild(PID_Sequence_Components, 0);
          child = inner;
        }
        if (child) o->setChild(pid, child.get());
        break;
      }
      case ImplTypeDef::kStrongRefVector:
      case ImplTypeDef::kStrongRefSet: {
        if (v.size() < 8) break;
        uint32_t count = mxf::be32(v.data());
        // A count that disagrees with the length drops the whole collection: three references need
        // 8 + 3 * 16 = 56 bytes.
        if (8 + uint64_t(count) * 16 != v.size()) break;
        bool mobs = pid == PID_ContentStorage_Mobs;
        if (!count && !mobs) o->setEmptyCollection(pid);
        for (uint32_t i = 0; i < count; ++i) {
          ImplObject* child = object(Bytes(v.begin() + 8 + 16 * i, v.begin() + 24 + 16 * i), depth + 1);
          if (child && !mobs) o->appendChild(pid, child);
        }
        break;
      }
      case ImplTypeDef::kWeakRef: {
        Bytes key;
        // The key alone is stored; its target is not looked up here.
        if (v.size() == 16) {
          mxf::auidFromUl(v.data(), key);
          o->setBytes(pid, std::move(key));
        }
        break;
      }
      case ImplTypeDef::kWeakRefVector:
      case ImplTypeDef::kWeakRefSet: {
        if (v.size() < 8) break;
        uint32_t count = mxf::be32(v.data());
        if (8 + uint64_t(count) * 16 != v.size()) break;
        Bytes keys;
        for (uint32_t i = 0; i < count; ++i) mxf::auidFromUl(v.data() + 8 + 16 * i, keys);
        o->setBytes(pid, std::move(keys));
        break;
      }
      default:
        break;
    }
  }
  return o.get();
}

AAFRESULT MxfStoreReader::build(ImplHeader* header) {
  // The packages, in the order of the content storage, become the header's mobs.
  for (const Bytes& iid : _order) {
    const Set& s = _sets[iid];
    ImplClassDef* c = _session->classDef(s.classId);
    // Mobs are the only roots; other sets become objects only when a mob's references reach them.
    if (!c || !c->isA(kAAFClassID_Mob)) continue;
    ImplObject* o = object(iid, 0);
    auto* mob = dynamic_cast<ImplMob*>(o);
    if (!mob) continue;
    AAFRESULT r = header->AddMob(static_cast<IAAFMob*>(mob));
    if (r) {
      _error = "a package of the file cannot be taken as a mob";
      return r;
    }
  }
  // The header object already exists, so its set is not built; only a 16-byte operational pattern
  // is carried over from it.
  if (const Set* preface = [&]() -> const Set* {
        for (const Bytes& iid : _order)
          if (_sets[iid].classId == kAAFClassID_Header) return &_sets[iid];
        return nullptr;
      }()) {
    auto op = preface->items.find(PID_Header_OperationalPattern);
    if (op != preface->items.end() && op->second.size() == 16)
      header->setPod(PID_Header_OperationalPattern, auidOf(op->second.data()));
  }
  return AAFRESULT_SUCCESS;
}
