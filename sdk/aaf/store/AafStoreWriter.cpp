/*
 * Saves a tree of objects as a compound file in which each object becomes a storage holding a
 * stream of its properties. The write method first has check walk the tree, which refuses bad
 * objects and gathers the classes and types in use, and close adds further definitions. Only then
 * is anything stored: the meta dictionary from the gathered maps, then the header's tree, one
 * writeObject call per object. Weak references name their target's path by a tag that tagOf hands
 * out on first use. The table of those paths must therefore be stored last, after both trees. The
 * counts kept by check size the reservation made before writing.
 */
#include "sdk/aaf/store/AafStoreWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/cfb/LittleEndian.h"
#include "sdk/aaf/gen/AAFModelIds.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplObject.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmStream.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Local ids of the root object and of the meta definitions' properties.
constexpr uint16_t kRootMetaDictionary = 0x0001;
constexpr uint16_t kRootHeader = 0x0002;
constexpr uint16_t kMetaClassDefinitions = 0x0003;
constexpr uint16_t kMetaTypeDefinitions = 0x0004;
constexpr uint16_t kMetaIdentification = 0x0005;
constexpr uint16_t kMetaName = 0x0006;
constexpr uint16_t kMetaDescription = 0x0007;
constexpr uint16_t kClassParent = 0x0008;
constexpr uint16_t kClassProperties = 0x0009;
constexpr uint16_t kClassIsConcrete = 0x000a;
constexpr uint16_t kPropertyType = 0x000b;
constexpr uint16_t kPropertyIsOptional = 0x000c;
constexpr uint16_t kPropertyLocalId = 0x000d;
constexpr uint16_t kPropertyIsUnique = 0x000e;
constexpr uint16_t kObjClass = 0x0101;

// Property ids followed from the root: the meta dictionary, then its class definitions here and
// its type definitions in kTypePath. Paths are compared by content in tagOf, so a weak type whose
// targetPath equals one of these shares its tag.
const std::vector<uint16_t> kClassPath = {0x0001, 0x0003};
const std::vector<uint16_t> kTypePath = {0x0001, 0x0004};

// Takes the low four bits each round and puts the digit in front, so no leading zeros appear:
// 0x001c gives "1c". The test comes after the body so that a pid of 0 still gives "0".
std::u16string pidHex(uint16_t pid) {
  static const char* digits = "0123456789abcdef";
  std::u16string s;
  do {
    s.insert(s.begin(), char16_t(digits[pid & 15]));
    pid = uint16_t(pid >> 4);
  } while (pid);
  return s;
}

// Shortens a name to exactly n units by keeping both ends around a hyphen. With n = 10 and a name
// of 14 units, head is 5 and tail is 4, which makes 5 + 1 + 4 = 10. n must be at least 1, or the
// tail length wraps around.
std::u16string squeeze(const std::u16string& name, size_t n) {
  if (name.size() <= n) return name;
  size_t head = n / 2, tail = n - head - 1;
  return name.substr(0, head) + u"-" + name.substr(name.size() - tail);
}

// Appends the pid in hex, which keeps two properties apart even when their squeezed names
// coincide. Two units of the budget are held back but only one hyphen is added, so a result has at
// most budget - 1 units: with budget 32 and a one-digit pid, 29 + 1 + 1 = 31, the longest name a
// compound file allows.
std::u16string mangled(const std::wstring& name, uint16_t pid, size_t budget) {
  std::u16string hex = pidHex(pid);
  return squeeze(omUtf16(name), budget - hex.size() - 2) + u"-" + hex;
}

std::u16string singletonName(const std::wstring& name, uint16_t pid) { return mangled(name, pid, 32); }
// The smaller budget caps the name at 21 units, which leaves ten of the 31 for what is appended to
// it: " index" for the index stream, or an element's number for its storage.
std::u16string collectionName(const std::wstring& name, uint16_t pid) { return mangled(name, pid, 22); }


// Low byte first, whatever the host's byte order: 0x0105 is stored as 05 01.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The value stored for a property whose content lies elsewhere: the name under which its storage
// or index is found. It must be made from the same text as the entry's name.
std::vector<uint8_t> nameValue(const std::u16string& name) {
  std::vector<uint8_t> b;
  omAppendStoredString(b, name);
  return b;
}

// Copies the identifier as it lies in memory, so its fields keep the host's byte order, and
// setClass does the same. The index keys and the references to them both come from here and so
// match byte for byte.
std::vector<uint8_t> auidBytes(const aafUID_t& id) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&id);
  return std::vector<uint8_t>(p, p + 16);
}

// Reduces a variable array or set of weak references to its element type, so that a single
// reference and a collection of the same kind share one record in _weaks, and with it one key size
// and one tag. The element is resolved again because it may itself stand for another type.
const ImplTypeDef* weakTarget(const ImplTypeDef* type) {
  const ImplTypeDef* t = type->resolved();
  if (t->kind() == AafTypeKind::VariableArray || t->kind() == AafTypeKind::Set)
    t = t->element()->resolved();
  return t;
}

// The class of a type definition's meta object.
const aafUID_t& metaClassOf(AafTypeKind kind) {
  // There is no default label, so a compiler can warn when a kind is added without a class. The
  // return below the switch serves only values outside these cases.
  switch (kind) {
    case AafTypeKind::Integer: return kAAFClassID_TypeDefinitionInteger;
    case AafTypeKind::Character: return kAAFClassID_TypeDefinitionCharacter;
    case AafTypeKind::GenericCharacter: return kAAFClassID_TypeDefinitionGenericCharacter;
    case AafTypeKind::StrongRef: return kAAFClassID_TypeDefinitionStrongObjectReference;
    case AafTypeKind::WeakRef: return kAAFClassID_TypeDefinitionWeakObjectReference;
    case AafTypeKind::Rename: return kAAFClassID_TypeDefinitionRename;
    case AafTypeKind::Enum: return kAAFClassID_TypeDefinitionEnumeration;
    case AafTypeKind::ExtEnum: return kAAFClassID_TypeDefinitionExtendibleEnumeration;
    case AafTypeKind::FixedArray: return kAAFClassID_TypeDefinitionFixedArray;
    case AafTypeKind::VariableArray: return kAAFClassID_TypeDefinitionVariableArray;
    case AafTypeKind::Set: return kAAFClassID_TypeDefinitionSet;
    case AafTypeKind::Record: return kAAFClassID_TypeDefinitionRecord;
    case AafTypeKind::Stream: return kAAFClassID_TypeDefinitionStream;
    case AafTypeKind::String: return kAAFClassID_TypeDefinitionString;
    case AafTypeKind::Indirect: return kAAFClassID_TypeDefinitionIndirect;
    case AafTypeKind::Opaque: return kAAFClassID_TypeDefinitionOpaque;
  }
  return kAAFClassID_TypeDefinition;
}

// The object's properties in declaration order: the root class's first,
// each class's in the order it declares them. An object has a few
// properties, mostly in that order already: a stable insertion sort.
void ordered(const ImplObject* o, std::vector<const OmProperty*>& v) {
  const std::vector<OmProperty>& all = o->properties();
  struct Keyed {
    int depth;
    int ordinal;
    // Depth decides first and the ordinal only within one depth: depth 1, ordinal 5 comes before
    // depth 2, ordinal 0.
    bool operator<(const Keyed& k) const { return depth != k.depth ? depth < k.depth : ordinal < k.ordinal; }
  };
  // Up to 32 properties are sorted in this local array without a heap allocation; a longer list
  // uses the vector instead.
  Keyed local[32];
  std::vector<Keyed> more;
  Keyed* keys = local;
  if (all.size() > 32) {
    more.resize(all.size());
    keys = more.data();
  }
  v.resize(all.size());
  const ImplClassDef* owner = nullptr;  // neighbours mostly share their class: its depth once
  int depth = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].def->owner() != owner) {
      owner = all[i].def->owner();
      depth = owner->depth();
    }
    Keyed k{depth, all[i].def->ordinal()};
    size_t j = i;
    // Shifts the keys and the pointers in step, so keys[j] always describes v[j]. The strict
    // comparison stops at an equal key, which keeps equal entries in their first order.
    for (; j > 0 && k < keys[j - 1]; --j) {
      keys[j] = keys[j - 1];
      v[j] = v[j - 1];
    }
    keys[j] = k;
    // The pointers lead into the object's own list, so that list must not change while v is in
    // use.
    v[j] = &all[i];
  }
}

// The objects of a collection are visited one after the other; each lies elsewhere in memory,
// and so does its list of properties. Both are asked for ahead of the visit: the object two
// places ahead, and the properties of the next one (whose object was asked for before).
inline void prefetchAhead(const std::vector<OmRef<ImplObject>>& objects, size_t i) {
  if (i + 2 < objects.size()) __builtin_prefetch(objects[i + 2].get());
  if (i + 1 < objects.size()) {
    // This reads the next object, so a collection may hold no null reference. A prefetch itself
    // does not fault on a bad address, which is why an object without properties needs no test.
    const OmProperty* next = objects[i + 1]->properties().data();
    __builtin_prefetch(next);
    __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);
  }
}

// An object's strong references lie elsewhere in memory, each object apart: all of them are asked
// for before the first is visited, so that their loads overlap instead of following each other.
inline void prefetchChildren(const ImplObject* o) {
  // Takes at most eight objects of each property; for longer collections prefetchAhead carries on
  // during the visit.
  for (const OmProperty& p : o->properties()) {
    size_t n = std::min<size_t>(p.value.objects.size(), 8);
    for (size_t i = 0; i < n; ++i) __builtin_prefetch(p.value.objects[i].get());
  }
}

std::string nameOf(const ImplClassDef* c) { return omUtf8(c->name()); }

}  // namespace

AafStoreWriter::AafStoreWriter(OmSession* session, uint32_t sectorSize)
    : _session(session), _cfb(sectorSize) {}

// Takes in a class together with its ancestors and the types of its own properties. A definition
// is skipped if this pointer was seen before or if another one with the same identifier is already
// held, so the first one wins.
void AafStoreWriter::addClass(ImplClassDef* c) {
  if (!c || !_classesAdded.insert(c).second || _classes.count(c->auid())) return;
  // Entered before the calls below, because a property's type can lead back to this class; the
  // test above then ends the recursion. A root class that is its own parent is left out of the
  // climb.
  _classes[c->auid()] = c;
  if (c->parent() && c->parent() != c) addClass(c->parent());
  for (ImplPropertyDef* p : c->ownProperties()) addType(p->type());
}

// The counterpart of addClass, with the same two tests. It follows whatever the definition refers
// to, so that each reference later stored by writeTypeDef finds its target in the file.
void AafStoreWriter::addType(ImplTypeDef* t) {
  if (!t || !_typesAdded.insert(t).second || _types.count(t->auid())) return;
  _types[t->auid()] = t;
  // The stored definition is itself an object of this class, so the class must be in the
  // dictionary too. addClass accepts a null result.
  addClass(_session->classDef(metaClassOf(t->kind())));
  if (t->element()) addType(t->element());
  for (const auto& m : t->members()) addType(m.second);
  if (t->target()) addClass(t->target());
}

// Builds the list of required properties once per class and remembers the last class asked for, as
// neighbouring objects are often alike. The first request for a class also takes it in through
// addClass, which is how check gathers the classes of the objects it visits. _lastRequired points
// into _required, so that container must keep its elements in place as it grows.
const std::vector<const ImplPropertyDef*>& AafStoreWriter::requiredOf(ImplClassDef* c) {
  if (c == _lastClass) return *_lastRequired;
  auto it = _required.find(c);
  if (it == _required.end()) {
    addClass(c);
    // The class and its ancestors, the root first (the order of their properties).
    const ImplClassDef* chain[64];
    size_t depth = 0;
    // Climbs from the class to its root and stops at a class without a parent or one that is its
    // own parent. The array holds 64 levels at most.
    for (const ImplClassDef* k = c; k && depth < 64; k = k->parent() == k ? nullptr : k->parent()) chain[depth++] = k;
    std::vector<const ImplPropertyDef*> required;
    // Runs the chain backwards, from the root down. kObjClass is not demanded, since writeObject
    // records an object's class as the class id of its storage.
    for (size_t i = depth; i-- > 0;)
      for (ImplPropertyDef* p : chain[i]->ownProperties())
        if (!p->optional() && p->pid() != kObjClass) required.push_back(p);
    it = _required.emplace(c, std::move(required)).first;
  }
  _lastClass = c;
  _lastRequired = &it->second;
  return it->second;
}

// Finds the key size and key pid of a weak reference type, once per type. The returned reference
// and _lastWeakInfo point into _weaks, so its elements must stay in place when others are added.
AafStoreWriter::Weak& AafStoreWriter::weakOf(const ImplTypeDef* weak) {
  if (weak == _lastWeak) return *_lastWeakInfo;
  auto it = _weaks.find(weak);
  if (it == _weaks.end()) {
    const ImplClassDef* target = weak->target();
    const ImplPropertyDef* key = target ? target->uniqueKey() : nullptr;
    // A target class without a unique key falls back to 16-byte identifiers under
    // kMetaIdentification. The tag of -1 means that none is assigned yet.
    Weak w{key ? key->type()->storedSize() : 16, key ? key->pid() : kMetaIdentification, -1};
    it = _weaks.emplace(weak, w).first;
  }
  _lastWeak = weak;
  _lastWeakInfo = &it->second;
  return it->second;
}

// Assigns the tag when a reference is first written, not when check looks the type up, so merely
// checking a type adds no path to the table.
uint16_t AafStoreWriter::tagOf(const ImplTypeDef* weak, Weak& w) {
  if (w.tag < 0) w.tag = tagOf(weak->targetPath());
  return uint16_t(w.tag);
}

// Walks the object and everything it owns, depth first, and stops at the first fault with _error
// set. It also counts objects and streams for the reservation in write. The walk keeps no record
// of objects visited, so the strong references must form a tree.
bool AafStoreWriter::check(ImplObject* o) {
  prefetchChildren(o);
  ImplClassDef* c = o->classDef();
  ++_objects;
  for (const ImplPropertyDef* p : requiredOf(c))
    if (!o->has(p->pid())) {
      _error = "a " + nameOf(c) + " object lacks its required property " + omUtf8(p->name());
      return false;
    }
  ImplDictionary* dictionary = _session->dictionary;
  for (const OmProperty& p : o->properties()) {
    const ImplTypeDef* type = p.def->type();
    uint16_t form = type->storedForm();
    if (form == ImplTypeDef::kWeakRef || form == ImplTypeDef::kWeakRefVector ||
        form == ImplTypeDef::kWeakRefSet) {
      const ImplTypeDef* w = weakTarget(type);
      size_t keySize = weakOf(w).keySize;
      const OmBytes& keys = p.value.bytes;
      // A zero key size is tested first because the remainder would divide by it. With 16-byte
      // keys, 48 bytes make three references and 40 bytes are refused. An empty collection passes,
      // but a single reference must hold exactly one key.
      if (!keySize || keys.size() % keySize || (form == ImplTypeDef::kWeakRef && keys.size() != keySize)) {
        _error = "a weak reference of " + omUtf8(p.def->name()) + " has a malformed key";
        return false;
      }
      for (size_t i = 0; i < keys.size(); i += keySize) {
        // Most references name the same few definitions: each target is
        // resolved (and its class or type taken in) once.
        Resolved resolvedKey{w, uint8_t(std::min<size_t>(keySize, sizeof resolvedKey.key)), {}};
        std::memcpy(resolvedKey.key, keys.data() + i, resolvedKey.size);
        // A key longer than the buffer was copied only in part. It stays out of the cache, or two
        // long keys with the same beginning would be taken for one.
        bool fits = keySize <= sizeof resolvedKey.key;
        if (fits && resolvedKey == _lastResolved) continue;  // as often as not, the one before
        if (fits && _resolved.count(resolvedKey)) {
          _lastResolved = resolvedKey;
          continue;
        }
        ImplUnknown* t =
            dictionary ? dictionary->resolveWeakReference(w->targetPath(), keys.data() + i, keySize) : nullptr;
        if (!t) {
          _error = omUtf8(p.def->name()) + " of a " + nameOf(c) + " object refers to nothing";
          return false;
        }
        // A reference to a class or type definition makes that definition part of the file, even
        // if no object uses it otherwise.
        if (auto* cd = dynamic_cast<ImplClassDef*>(t)) addClass(cd);
        if (auto* td = dynamic_cast<ImplTypeDef*>(t)) addType(td);
        // Remembered only after it was resolved, so a hit in the cache stands for a target that
        // exists and has been taken in.
        if (fits) _resolved.insert(resolvedKey);
        if (fits) _lastResolved = resolvedKey;
      }
    } else if (form == ImplTypeDef::kData && type->resolved()->kind() == AafTypeKind::Indirect) {
      // The type's identifier follows one leading byte, so it occupies bytes 1 to 16 and the value
      // needs at least 17 bytes. A shorter value leaves t null and is refused below.
      aafUID_t id{};
      if (p.value.bytes.size() >= 17) std::memcpy(&id, p.value.bytes.data() + 1, 16);
      ImplTypeDef* t = p.value.bytes.size() >= 17 ? _session->typeDef(id) : nullptr;
      if (!t) {
        _error = omUtf8(p.def->name()) + " of a " + nameOf(c) + " object has a value of no known type";
        return false;
      }
      // The actual type is named only inside the data; the property's declared type does not lead
      // to it, so addClass would not have found it.
      addType(t);
    } else if (form == ImplTypeDef::kDataStream && !p.value.stream) {
      // writeObject uses the stream without testing it and relies on this refusal.
      _error = omUtf8(p.def->name()) + " of a " + nameOf(c) + " object has no stream";
      return false;
    }
    if (form == ImplTypeDef::kDataStream || form == ImplTypeDef::kWeakRefVector ||
        form == ImplTypeDef::kWeakRefSet || !p.value.objects.empty())
      ++_entries;  // its stream or index stream (one too many for a single strong reference)
    for (size_t i = 0; i < p.value.objects.size(); ++i) {
      prefetchAhead(p.value.objects, i);
      if (!check(p.value.objects[i].get())) return false;
    }
  }
  return true;
}

// Adds definitions that must be stored whether or not an object uses them: classes and types that
// are not built in, and built-in classes that were given dynamic properties.
void AafStoreWriter::close() {
  for (const auto& c : _session->classes())
    if (!c.second->builtin() || c.second->hasDynamicProperties()) addClass(c.second);
  for (const auto& t : _session->types())
    if (!t.second->builtin()) addType(t.second);
  // The meta dictionary and the class and property definitions are stored as objects of these
  // three classes. The classes of type definitions come in through addType.
  addClass(_session->classDef(kAAFClassID_ClassDefinition));
  addClass(_session->classDef(kAAFClassID_PropertyDefinition));
  addClass(_session->classDef(kAAFClassID_MetaDictionary));
}

// Returns the path's position in _paths and appends the path if it is new, so the first one gets
// tag 0. References already written hold these positions, so _paths must not be reordered or
// shortened before write stores the table.
uint16_t AafStoreWriter::tagOf(const std::vector<uint16_t>& path) {
  for (size_t i = 0; i < _paths.size(); ++i)
    if (_paths[i] == path) return uint16_t(i);
  _paths.push_back(path);
  return uint16_t(_paths.size() - 1);
}

void AafStoreWriter::setClass(CfbWriter::NodeId node, const aafUID_t& classId) {
  _cfb.setClsid(node, reinterpret_cast<const uint8_t*>(&classId));
}

// Stores a table of pid, form and size for each property, followed by the values in the same
// order. Two properties of 16 and 1 bytes take 4 + 2 * 6 + 17 = 33 bytes.
void AafStoreWriter::writeProperties(CfbWriter::NodeId node, const Value* values, size_t count,
                                     const uint8_t* arena) {
  // The stream's size first, then its bytes straight into the compound file's spool.
  size_t size = 4 + 6 * count;
  for (size_t i = 0; i < count; ++i) size += values[i].size;
  uint8_t* p;
  // Without a node there is no buffer behind p, so nothing may be written.
  if (_cfb.addStreamInPlace(node, _propertiesName, size, &p) == CfbWriter::kNoNode) return;
  p[0] = 0x4C;
  p[1] = 0x20;
  storeLe16(p + 2, uint16_t(count));
  p += 4;
  for (size_t i = 0; i < count; ++i, p += 6) {
    storeLe16(p, values[i].pid);
    storeLe16(p + 2, values[i].form);
    storeLe16(p + 4, uint16_t(values[i].size));
  }
  // The table holds sizes but no offsets: a reader finds a value by adding up the sizes before it,
  // so this loop must keep the table's order.
  for (size_t i = 0; i < count; ++i) {
    const Value& v = values[i];
    // A null data pointer means that the value lies in the arena at offset at. Empty values are
    // skipped, since their pointer may be null as well.
    if (v.size) std::memcpy(p, v.data ? v.data : arena + v.at, v.size);
    p += v.size;
  }
}

// The values only point at the entries' bytes, which is enough because they are copied before this
// returns. No arena is needed: an entry with a null pointer is empty, and the copy is skipped for
// it.
void AafStoreWriter::writeProperties(CfbWriter::NodeId node, const std::vector<Entry>& entries) {
  std::vector<Value> values;
  values.reserve(entries.size());
  for (const Entry& e : entries)
    values.push_back(Value{e.pid, e.form, e.bytes().data(), 0, uint32_t(e.bytes().size())});
  writeProperties(node, values.data(), values.size(), nullptr);
}

// Makes a property's names once and keeps singletons and collections apart because their length
// limits differ. writeObject holds the returned reference, and pointers to its stored bytes, while
// child objects add further names. Both caches must therefore keep their elements in place.
const AafStoreWriter::Names& AafStoreWriter::namesOf(const ImplPropertyDef* def, bool collection) {
  auto& cache = collection ? _collectionNames : _singletonNames;
  auto hit = cache.find(def);
  if (hit != cache.end()) return hit->second;
  Names n;
  n.text = collection ? collectionName(def->name(), def->pid()) : singletonName(def->name(), def->pid());
  n.name = CfbWriter::Name(n.text);
  n.index = CfbWriter::Name(n.text + u" index");
  n.stored = nameValue(n.text);
  return cache.emplace(def, std::move(n)).first->second;
}

// Builds the value of a single weak reference in the frame's arena: tag, key pid and key size in 5
// bytes, then the key, so 21 bytes for a 16-byte key.
void AafStoreWriter::weakReference(Frame& f, uint16_t pid, const ImplTypeDef* type,
                                   const OmBytes& key) {
  const ImplTypeDef* w = weakTarget(type);
  Weak& info = weakOf(w);
  size_t at = f.arena.size();
  f.arena.resize(at + 5 + key.size());
  uint8_t* b = f.arena.data() + at;
  storeLe16(b, tagOf(w, info));
  storeLe16(b + 2, info.keyPid);
  b[4] = uint8_t(key.size());
  if (!key.empty()) std::memcpy(b + 5, key.data(), key.size());
  // Records an offset and not a pointer, because the arena may move when a later property makes it
  // grow.
  f.values.push_back(Value{pid, ImplTypeDef::kWeakRef, nullptr, uint32_t(at), uint32_t(5 + key.size())});
}

// Puts the references into an index stream, while the property's own value is just the
// collection's name. The stream has a 9-byte head with count, tag, key pid and key size, then the
// keys in the order held: three 16-byte keys take 9 + 48 = 57 bytes.
void AafStoreWriter::weakCollection(Frame& f, CfbWriter::NodeId node, const ImplPropertyDef* def,
                                    uint16_t form, const ImplTypeDef* type,
                                    const OmBytes& keys) {
  const ImplTypeDef* w = weakTarget(type);
  Weak& info = weakOf(w);
  size_t keySize = info.keySize;
  const Names& names = namesOf(def, true);
  uint8_t* b;
  if (_cfb.addStreamInPlace(node, names.index, 9 + keys.size(), &b) != CfbWriter::kNoNode) {
    // The division is exact: check has already refused a key size of zero and a length that is no
    // multiple of it.
    storeLe32(b, uint32_t(keys.size() / keySize));
    storeLe16(b + 4, tagOf(w, info));
    storeLe16(b + 6, info.keyPid);
    b[8] = uint8_t(keySize);
    if (!keys.empty()) std::memcpy(b + 9, keys.data(), keys.size());
  }
  f.values.push_back(Value{def->pid(), form, names.stored.data(), 0, uint32_t(names.stored.size())});
}

// Writes an object into a storage its caller has made, children first and its own property stream
// last. Along the way f.values collects one value per property, in the order set by ordered. It
// counts on check having passed the same tree.
void AafStoreWriter::writeObject(CfbWriter::NodeId node, ImplObject* o) {
  prefetchChildren(o);
  setClass(node, o->classDef()->auid());
  // Each level of the tree has its own scratch, kept from one object to the next.
  if (_depth == _frames.size()) _frames.emplace_back(new Frame);
  // The frame is held through a pointer, so this reference survives when a deeper call makes
  // _frames grow. Raising _depth before the properties are visited gives each child the next frame
  // and leaves this one untouched.
  Frame& f = *_frames[_depth];
  ++_depth;
  f.values.clear();
  f.arena.clear();
  ordered(o, f.properties);
  for (const OmProperty* p : f.properties) {
    const ImplTypeDef* type = p->def->type();
    uint16_t pid = p->def->pid();
    uint16_t form = type->storedForm();
    // The parameters of an operation group are a set keyed by their
    // definition, whatever the model's type says.
    bool parameterSet = pid == PID_OperationGroup_Parameters &&
                        o->classDef()->isA(kAAFClassID_OperationGroup);
    if (parameterSet) form = ImplTypeDef::kStrongRefSet;
    switch (form) {
      case ImplTypeDef::kData:
        // Points at the object's own bytes without copying them, so the object must not change
        // before its properties are written below.
        f.values.push_back(Value{pid, form, p->value.bytes.data(), 0, uint32_t(p->value.bytes.size())});
        break;
      case ImplTypeDef::kStrongRef: {
        const Names& names = namesOf(p->def, false);
        writeObject(_cfb.addStorage(node, names.name), p->value.objects[0].get());
        f.values.push_back(Value{pid, form, names.stored.data(), 0, uint32_t(names.stored.size())});
        break;
      }
      case ImplTypeDef::kStrongRefVector: {
        const Names& names = namesOf(p->def, true);
        uint32_t n = uint32_t(p->value.objects.size());
        for (uint32_t i = 0; i < n; ++i) {
          prefetchAhead(p->value.objects, i);
          // The element's position forms part of its storage name, and the index lists the same
          // numbers, which is how a reader matches the two.
          writeObject(_cfb.addStorage(node, CfbWriter::Name(names.name, i)), p->value.objects[i].get());
        }
        uint8_t* b;
        // A 12-byte head and then one 4-byte number per element, in collection order: three
        // elements take 24 bytes and list 0, 1, 2. An empty vector still gets its head.
        if (_cfb.addStreamInPlace(node, names.index, 12 + 4 * size_t(n), &b) != CfbWriter::kNoNode) {
          storeLe32(b, n);
          storeLe32(b + 4, n);
          storeLe32(b + 8, 0xFFFFFFFFu);
          for (uint32_t i = 0; i < n; ++i) storeLe32(b + 12 + 4 * size_t(i), i);
        }
        f.values.push_back(Value{pid, form, names.stored.data(), 0, uint32_t(names.stored.size())});
        break;
      }
      case ImplTypeDef::kStrongRefSet: {
        const Names& names = namesOf(p->def, true);
        uint32_t n = uint32_t(p->value.objects.size());
        uint16_t keyPid = PID_DefinitionObject_Identification;
        // Emptied for each set, since an object may own several. Sets inside the elements use
        // deeper frames, so the keys gathered here survive the recursive calls.
        f.keys.clear();
        f.keyed.clear();
        for (uint32_t i = 0; i < n; ++i) {
          prefetchAhead(p->value.objects, i);
          ImplObject* e = p->value.objects[i].get();
          const OmBytes* key;
          if (parameterSet) {
            key = e->bytes(PID_Parameter_Definition);
          } else {
            // An element is keyed by its class's unique property, so the class of an object in an
            // ordinary set must have one.
            const ImplPropertyDef* k = e->classDef()->uniqueKey();
            key = e->bytes(k->pid());
            keyPid = k->pid();
          }
          size_t len = key ? key->size() : 0;
          // Keeps the key's offset because f.keys can move while it grows. An element without a
          // key gets length 0.
          f.keyed.push_back(Keyed{uint32_t(f.keys.size()), uint32_t(len), i});
          if (len) f.keys.insert(f.keys.end(), key->begin(), key->end());
          writeObject(_cfb.addStorage(node, CfbWriter::Name(names.name, i)), e);
        }
        // By key, then by position (the elements' keys differ).
        const uint8_t* keys = f.keys.data();
        // Orders the index only; the storages keep their numbers. If elements 0, 1 and 2 have the
        // keys 30, 10 and 20, the index lists 1, 2, 0. A key that is the beginning of another
        // comes first.
        std::sort(f.keyed.begin(), f.keyed.end(), [keys](const Keyed& a, const Keyed& b) {
          int c = std::memcmp(keys + a.at, keys + b.at, std::min(a.size, b.size));
          if (c != 0) return c < 0;
          if (a.size != b.size) return a.size < b.size;
          return a.index < b.index;
        });
        // An empty set has no element to ask, so the key pid is taken from the class that its
        // element type refers to.
        if (!n && !parameterSet) {
          const ImplTypeDef* e = type->resolved()->element()->resolved();
          if (e->target() && e->target()->uniqueKey()) keyPid = e->target()->uniqueKey()->pid();
        }
        // The head has a single key size for the whole set, so the elements' keys must be equally
        // long. For an empty set the size follows from the key pid alone.
        size_t keySize = f.keyed.empty()
                             ? (keyPid == PID_Mob_MobID || keyPid == PID_EssenceData_MobID ? 32 : 16)
                             : f.keyed[0].size;
        uint8_t* b;
        // A 15-byte head, then 8 bytes and the key for each element: two elements with 16-byte
        // keys take 15 + 16 + 32 = 63 bytes.
        if (_cfb.addStreamInPlace(node, names.index, 15 + 8 * size_t(n) + f.keys.size(), &b) !=
            CfbWriter::kNoNode) {
          storeLe32(b, n);
          storeLe32(b + 4, n);
          storeLe32(b + 8, 0xFFFFFFFFu);
          storeLe16(b + 12, keyPid);
          b[14] = uint8_t(keySize);
          b += 15;
          for (const Keyed& k : f.keyed) {
            storeLe32(b, k.index);
            storeLe32(b + 4, 1);
            if (k.size) std::memcpy(b + 8, keys + k.at, k.size);
            b += 8 + k.size;
          }
        }
        f.values.push_back(Value{pid, form, names.stored.data(), 0, uint32_t(names.stored.size())});
        break;
      }
      case ImplTypeDef::kWeakRef:
        weakReference(f, pid, type, p->value.bytes);
        break;
      case ImplTypeDef::kWeakRefVector:
      case ImplTypeDef::kWeakRefSet:
        weakCollection(f, node, p->def, form, type, p->value.bytes);
        break;
      case ImplTypeDef::kDataStream: {
        const Names& names = namesOf(p->def, false);
        OmRef<OmStream> stream = p->value.stream;
        uint64_t size = stream->size();
        // The source captures its own reference to the stream, which keeps the stream alive for as
        // long as the source is held. It reports failure as an errno value. A stream of size 0 is
        // added as an empty one, without a source.
        if (size)
          _cfb.addStreamFromSource(node, names.text, size, [stream](uint64_t off, uint8_t* b, size_t n) {
            return stream->readAt(off, b, n) ? EIO : 0;
          });
        else
          _cfb.addStream(node, names.text, {});
        // The value is one byte followed by the stored name, so it has to be put together in the
        // arena; the cached name alone cannot serve as it does above.
        size_t at = f.arena.size();
        f.arena.push_back(0x55);
        f.arena.insert(f.arena.end(), names.stored.begin(), names.stored.end());
        f.values.push_back(Value{pid, form, nullptr, uint32_t(at), uint32_t(1 + names.stored.size())});
        break;
      }
    }
  }
  // Comes after the loop because only now are the values complete and the arena at its final
  // address.
  writeProperties(node, f.values.data(), f.values.size(), f.arena.data());
  --_depth;
}

AafStoreWriter::Entry AafStoreWriter::metaName(uint16_t pid, const std::wstring& text) {
  return Entry{pid, ImplTypeDef::kData, omStoredString(text)};
}

// The description and the uniqueness flag are stored only when they apply, so a reader must take
// their absence as none and not unique.
void AafStoreWriter::writePropertyDef(CfbWriter::NodeId node, ImplPropertyDef* p) {
  setClass(node, kAAFClassID_PropertyDefinition);
  std::vector<Entry> e;
  e.push_back(Entry{kMetaIdentification, ImplTypeDef::kData, auidBytes(p->auid())});
  e.push_back(metaName(kMetaName, p->name()));
  if (p->hasDescription()) e.push_back(metaName(kMetaDescription, p->description()));
  // The type is given by its bare 16-byte identifier, without the tag, pid and size that typeRef
  // puts in front of one.
  e.push_back(Entry{kPropertyType, ImplTypeDef::kData, auidBytes(p->type()->auid())});
  e.push_back(Entry{kPropertyIsOptional, ImplTypeDef::kData, {uint8_t(p->optional() ? 1 : 0)}});
  Entry local{kPropertyLocalId, ImplTypeDef::kData, {}};
  put16(local.value, p->pid());
  e.push_back(local);
  if (p->unique()) e.push_back(Entry{kPropertyIsUnique, ImplTypeDef::kData, {1}});
  writeProperties(node, e);
}

void AafStoreWriter::writeClassDef(CfbWriter::NodeId node, ImplClassDef* c) {
  setClass(node, kAAFClassID_ClassDefinition);
  std::vector<Entry> e;
  e.push_back(Entry{kMetaIdentification, ImplTypeDef::kData, auidBytes(c->auid())});
  e.push_back(metaName(kMetaName, c->name()));
  if (c->hasDescription()) e.push_back(metaName(kMetaDescription, c->description()));
  // A root class names itself as its parent.
  ImplClassDef* parent = c->parent() ? c->parent() : c;
  // Has the layout built by weakReference: tag, key pid, the size 16, then the parent's
  // identifier, 21 bytes together.
  Entry pe{kClassParent, ImplTypeDef::kWeakRef, {}};
  put16(pe.value, tagOf(kClassPath));
  put16(pe.value, kMetaIdentification);
  pe.value.push_back(16);
  std::vector<uint8_t> key = auidBytes(parent->auid());
  pe.value.insert(pe.value.end(), key.begin(), key.end());
  e.push_back(pe);
  const std::vector<ImplPropertyDef*>& props = c->ownProperties();
  // A class that declares no properties gets neither an index stream nor an entry for them.
  if (!props.empty()) {
    std::u16string cname = collectionName(L"Properties", kClassProperties);
    CfbWriter::Name element(cname);
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> keyed;
    for (uint32_t i = 0; i < props.size(); ++i) {
      keyed.emplace_back(auidBytes(props[i]->auid()), i);
      writePropertyDef(_cfb.addStorage(node, CfbWriter::Name(element, i)), props[i]);
    }
    // Pairs compare by identifier bytes first. The number beside each one still names the storage
    // written above, so sorting does not break the link.
    std::sort(keyed.begin(), keyed.end());
    // The same index layout as for a strong reference set in writeObject, with 24 bytes per
    // property after the 15-byte head.
    std::vector<uint8_t> index;
    put32(index, uint32_t(props.size()));
    put32(index, uint32_t(props.size()));
    put32(index, 0xFFFFFFFFu);
    put16(index, kMetaIdentification);
    index.push_back(16);
    for (const auto& k : keyed) {
      put32(index, k.second);
      put32(index, 1);
      index.insert(index.end(), k.first.begin(), k.first.end());
    }
    _cfb.addStream(node, cname + u" index", std::move(index));
    e.push_back(Entry{kClassProperties, ImplTypeDef::kStrongRefSet, nameValue(cname)});
  }
  e.push_back(Entry{kClassIsConcrete, ImplTypeDef::kData, {uint8_t(c->concrete() ? 1 : 0)}});
  writeProperties(node, e);
}

// Stores identifier, name and description for a type of whatever kind, then the entries that its
// kind calls for.
void AafStoreWriter::writeTypeDef(CfbWriter::NodeId node, ImplTypeDef* t) {
  setClass(node, metaClassOf(t->kind()));
  std::vector<Entry> e;
  e.push_back(Entry{kMetaIdentification, ImplTypeDef::kData, auidBytes(t->auid())});
  e.push_back(metaName(kMetaName, t->name()));
  if (t->hasDescription()) e.push_back(metaName(kMetaDescription, t->description()));
  auto typeRef = [&](uint16_t pid, const ImplTypeDef* target) {
    Entry r{pid, ImplTypeDef::kWeakRef, {}};
    put16(r.value, tagOf(kTypePath));
    put16(r.value, kMetaIdentification);
    r.value.push_back(16);
    std::vector<uint8_t> key = auidBytes(target->auid());
    r.value.insert(r.value.end(), key.begin(), key.end());
    e.push_back(r);
  };
  // Differs from typeRef only in the path behind the tag. The two must not be swapped, or the
  // identifier would be looked up among the wrong definitions.
  auto classRef = [&](uint16_t pid, const ImplClassDef* target) {
    Entry r{pid, ImplTypeDef::kWeakRef, {}};
    put16(r.value, tagOf(kClassPath));
    put16(r.value, kMetaIdentification);
    r.value.push_back(16);
    std::vector<uint8_t> key = auidBytes(target->auid());
    r.value.insert(r.value.end(), key.begin(), key.end());
    e.push_back(r);
  };
  switch (t->kind()) {
    case AafTypeKind::Integer:
      e.push_back(Entry{0x000f, ImplTypeDef::kData, {t->intSize()}});
      e.push_back(Entry{0x0010, ImplTypeDef::kData, {uint8_t(t->intSigned() ? 1 : 0)}});
      break;
    case AafTypeKind::StrongRef:
      classRef(0x0011, t->target());
      break;
    case AafTypeKind::WeakRef: {
      classRef(0x0012, t->target());
      Entry s{0x0013, ImplTypeDef::kData, {}};
      // The identifiers follow each other without a count, 16 bytes each, so the value's size
      // tells how many there are.
      for (const aafUID_t& a : t->targetSet()) {
        std::vector<uint8_t> b = auidBytes(a);
        s.value.insert(s.value.end(), b.begin(), b.end());
      }
      e.push_back(s);
      break;
    }
    case AafTypeKind::Enum: {
      typeRef(0x0014, t->element());
      // Names and values are two parallel lists matched by position, so both must be filled in the
      // same loop. Each number takes 8 bytes, low byte first; -1 would become eight bytes of 0xFF.
      Entry names{0x0015, ImplTypeDef::kData, {}}, values{0x0016, ImplTypeDef::kData, {}};
      for (const auto& el : t->enumElements()) {
        omAppendStoredString(names.value, omUtf16(el.first));
        uint64_t v = uint64_t(el.second);
        for (int i = 0; i < 8; ++i) values.value.push_back(uint8_t(v >> (8 * i)));
      }
      e.push_back(names);
      e.push_back(values);
      break;
    }
    case AafTypeKind::FixedArray: {
      typeRef(0x0017, t->element());
      Entry n{0x0018, ImplTypeDef::kData, {}};
      put32(n.value, t->count());
      e.push_back(n);
      break;
    }
    case AafTypeKind::VariableArray:
      typeRef(0x0019, t->element());
      break;
    case AafTypeKind::Set:
      typeRef(0x001a, t->element());
      break;
    case AafTypeKind::String:
      typeRef(0x001b, t->element());
      break;
    case AafTypeKind::Record: {
      // The member types form a weak reference vector with the index layout of weakCollection: two
      // members take 9 + 32 = 41 bytes. The name comes out as "MemberTypes-1c".
      std::u16string cname = collectionName(L"MemberTypes", 0x001c);
      std::vector<uint8_t> index;
      put32(index, uint32_t(t->members().size()));
      put16(index, tagOf(kTypePath));
      put16(index, kMetaIdentification);
      index.push_back(16);
      Entry names{0x001d, ImplTypeDef::kData, {}};
      // Types go to the index and names to their own entry in the same pass, because a member's
      // name and type are matched by position.
      for (const auto& m : t->members()) {
        std::vector<uint8_t> b = auidBytes(m.second->auid());
        index.insert(index.end(), b.begin(), b.end());
        omAppendStoredString(names.value, omUtf16(m.first));
      }
      _cfb.addStream(node, cname + u" index", std::move(index));
      e.push_back(Entry{0x001c, ImplTypeDef::kWeakRefVector, nameValue(cname)});
      e.push_back(names);
      break;
    }
    case AafTypeKind::Rename:
      typeRef(0x001e, t->element());
      break;
    case AafTypeKind::ExtEnum: {
      Entry names{0x001f, ImplTypeDef::kData, {}}, values{0x0020, ImplTypeDef::kData, {}};
      for (const auto& el : t->extElements()) {
        omAppendStoredString(names.value, omUtf16(el.first));
        std::vector<uint8_t> b = auidBytes(el.second);
        values.value.insert(values.value.end(), b.begin(), b.end());
      }
      e.push_back(names);
      e.push_back(values);
      break;
    }
    // Characters, generic characters, streams, indirect and opaque types have nothing to add to
    // the common entries.
    default:
      break;
  }
  writeProperties(node, e);
}

// Writes both gathered maps as strong reference sets through one generic lambda. The maps must be
// complete by now: they are iterated here, and neither writeClassDef nor writeTypeDef adds to
// them.
void AafStoreWriter::writeMetaDictionary(CfbWriter::NodeId node) {
  setClass(node, kAAFClassID_MetaDictionary);
  std::vector<Entry> e;
  auto writeSet = [&](uint16_t pid, const std::wstring& name, auto& defs, auto writeOne) {
    std::u16string cname = collectionName(name, pid);
    CfbWriter::Name element(cname);
    std::vector<uint8_t> index;
    uint32_t n = uint32_t(defs.size());
    put32(index, n);
    put32(index, n);
    put32(index, 0xFFFFFFFFu);
    put16(index, kMetaIdentification);
    index.push_back(16);
    uint32_t i = 0;
    for (const auto& d : defs) {  // the map is ordered by identifier
      // The storage number and the index position advance together, so no separate sort is needed,
      // unlike for a class's properties.
      put32(index, i);
      put32(index, 1);
      std::vector<uint8_t> key = auidBytes(d.first);
      index.insert(index.end(), key.begin(), key.end());
      writeOne(_cfb.addStorage(node, CfbWriter::Name(element, i)), d.second);
      ++i;
    }
    _cfb.addStream(node, cname + u" index", std::move(index));
    e.push_back(Entry{pid, ImplTypeDef::kStrongRefSet, nameValue(cname)});
  };
  writeSet(kMetaClassDefinitions, L"ClassDefinitions", _classes,
           [this](CfbWriter::NodeId n, ImplClassDef* c) { writeClassDef(n, c); });
  writeSet(kMetaTypeDefinitions, L"TypeDefinitions", _types,
           [this](CfbWriter::NodeId n, ImplTypeDef* t) { writeTypeDef(n, t); });
  writeProperties(node, e);
}

// Runs the whole save. A tree that fails check is refused before anything is added to the compound
// file. The reason for a failure is left in _error.
AAFRESULT AafStoreWriter::write(ImplObject* header, const std::string& path) {
  if (!check(header)) return AAFRESULT_INVALID_OBJ;
  close();
  // Every class and type that the stored meta objects themselves use.
  for (size_t before = 0; before != _classes.size() + _types.size();) {
    before = _classes.size() + _types.size();
    std::vector<ImplClassDef*> cs;
    for (const auto& c : _classes) cs.push_back(c.second);
    for (ImplClassDef* c : cs) addClass(c);
  }

  // The streams' bytes wait beside the file to be.
  size_t slash = path.find_last_of('/');
  // Uses the folder part of the path: "x/y.aaf" gives "x", a bare "y.aaf" gives ".", and "/y.aaf"
  // gives "/", where the plain substring would be empty.
  _cfb.setSpoolFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
  // The tree's entries: the objects', the meta objects' (a class's storage, properties and
  // index, its properties' storages and properties; a type's storage, properties and index),
  // and their names (some fifteen units each).
  size_t storages = _objects + 2 + _classes.size() + _types.size();
  for (const auto& c : _classes) storages += c.second->ownProperties().size();
  // With 10 objects, 5 classes declaring 20 properties in all, and 8 types, storages is 10 + 2 + 5
  // + 8 + 20 = 45. Entries is then 90 + _entries + 13 + 1: two per storage, the streams counted by
  // check, an index for each class and type, and the table of paths.
  size_t entries = 2 * storages + _entries + _classes.size() + _types.size() + 1;
  _cfb.reserve(entries, storages, 16 * entries);
  CfbWriter::NodeId root = _cfb.root();
  // The file's signature depends on the sector size, which was fixed when the writer was
  // constructed.
  _cfb.setHeaderClsid(reinterpret_cast<const uint8_t*>(
      _cfb.sectorSize() == 4096 ? &kAAFSignature_Aaf4K : &kAAFSignature_Aaf512));
  setClass(root, kAAFRootClassID);
  std::vector<Entry> rootEntries;
  std::u16string metaName = singletonName(L"MetaDictionary", kRootMetaDictionary);
  std::u16string headerName = singletonName(L"Header", kRootHeader);
  writeMetaDictionary(_cfb.addStorage(root, metaName));
  writeObject(_cfb.addStorage(root, headerName), header);
  // The values repeat the very names given to the two storages above, "MetaDictionary-1" and
  // "Header-2", as a reader finds the storages by them.
  rootEntries.push_back(Entry{kRootMetaDictionary, ImplTypeDef::kStrongRef, nameValue(metaName)});
  rootEntries.push_back(Entry{kRootHeader, ImplTypeDef::kStrongRef, nameValue(headerName)});
  writeProperties(root, rootEntries);

  // The table that turns a tag back into a path. It can be built only here, after both trees,
  // because writing either may still add to _paths.
  std::vector<uint8_t> refs;
  refs.push_back(0x4C);
  put16(refs, uint16_t(_paths.size()));
  // Counts each path's ids plus the zero that ends it: kClassPath and kTypePath alone give 3 + 3 =
  // 6. Since 0 ends a path, it cannot occur as an id inside one.
  uint32_t pids = 0;
  for (const auto& p : _paths) pids += uint32_t(p.size() + 1);
  put32(refs, pids);
  for (const auto& p : _paths) {
    for (uint16_t pid : p) put16(refs, pid);
    put16(refs, 0);
  }
  _cfb.addStream(root, u"referenced properties", std::move(refs));

  // Up to here the content was only handed to _cfb; this call produces the file at path. Its
  // result is an errno value, with 0 for success, and the message adds _cfb's own text if there is
  // one.
  int err = _cfb.write(path);
  if (err) {
    _error = "writing " + path + " failed: " + std::strerror(err) +
             (_cfb.errorText().empty() ? "" : " (" + _cfb.errorText() + ")");
    return AAFRESULT_SAVE_FAILED;
  }
  return AAFRESULT_SUCCESS;
}
