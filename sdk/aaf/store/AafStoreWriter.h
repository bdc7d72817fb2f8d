#pragma once
// Writes the objects of a file in the AAF stored format onto a compound
// file: one storage per object (class id = the object's class), its
// "properties" stream, strong references as child storages (vectors and sets
// with their index streams), weak references through the root's
// "referenced properties" table, data streams as streams, and the
// MetaDictionary with every class and type definition a reader needs: the
// classes of the objects written and their ancestors, every class and type
// that their properties and the stored meta objects use (to closure), and
// every extension (registered classes, types and optional properties).
//
// Before writing anything the object tree is checked: an object that lacks
// a required property, a weak reference to nothing, an indirect value of an
// unknown type fail the save (AAFRESULT_INVALID_OBJ, with the reason in
// AAFGetLastErrorText()).

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/cfb/CfbWriter.h"
#include "sdk/aaf/om/OmBytes.h"

class ImplClassDef;
class ImplObject;
class ImplPropertyDef;
class ImplTypeDef;
class OmSession;
struct OmProperty;

class AafStoreWriter {
 public:
  AafStoreWriter(OmSession* session, uint32_t sectorSize);

  AAFRESULT write(ImplObject* header, const std::string& path);
  // The checks that come before writing, alone (the KLV writer's too).
  bool validate(ImplObject* header) { return check(header); }
  const std::string& error() const { return _error; }

 private:
  struct Entry {
    uint16_t pid;
    uint16_t form;
    std::vector<uint8_t> value;
    // Bytes kept elsewhere (a property's value, a cached name), used instead of value.
    const std::vector<uint8_t>* external = nullptr;
    const std::vector<uint8_t>& bytes() const { return external ? *external : value; }
  };
  // One property of a properties stream: its bytes at data, or (data null) at `at` in the
  // arena handed with the list.
  struct Value {
    uint16_t pid;
    uint16_t form;
    const uint8_t* data;
    uint32_t at;
    uint32_t size;
  };
  // A set element's key: `size` bytes at `at` in the keys, and the element's position.
  struct Keyed {
    uint32_t at;
    uint32_t size;
    uint32_t index;
  };
  // What writing one object needs, kept per level of the tree from one object to the next.
  struct Frame {
    std::vector<const OmProperty*> properties;
    std::vector<Value> values;
    std::vector<uint8_t> arena;
    std::vector<uint8_t> keys;
    std::vector<Keyed> keyed;
  };
  // The stored names of a property's storage or stream, made once per property.
  struct Names {
    std::u16string text;           // the singleton's or collection's name
    CfbWriter::Name name;          // the same, checked for the compound file
    CfbWriter::Name index;         // a collection's index stream
    std::vector<uint8_t> stored;   // the name as the property's value
  };

  bool check(ImplObject* o);
  // What a weak reference's stored form needs of its target: the size and local id of the
  // target's key, and the tag of its path in the referenced properties (given when first written,
  // so that tags keep the order of writing).
  struct Weak {
    size_t keySize;
    uint16_t keyPid;
    int tag;  // -1 until written
  };
  // A class's required properties (its ancestors' first), and what a weak reference needs of its
  // target, found once each (the last one asked kept at hand).
  const std::vector<const ImplPropertyDef*>& requiredOf(ImplClassDef* c);
  Weak& weakOf(const ImplTypeDef* weak);
  uint16_t tagOf(const ImplTypeDef* weak, Weak& w);
  void addClass(ImplClassDef* c);
  void addType(ImplTypeDef* t);
  void close();
  uint16_t tagOf(const std::vector<uint16_t>& path);
  void writeObject(CfbWriter::NodeId node, ImplObject* o);
  void writeMetaDictionary(CfbWriter::NodeId node);
  void writeClassDef(CfbWriter::NodeId node, ImplClassDef* c);
  void writePropertyDef(CfbWriter::NodeId node, ImplPropertyDef* p);
  void writeTypeDef(CfbWriter::NodeId node, ImplTypeDef* t);
  void writeProperties(CfbWriter::NodeId node, const std::vector<Entry>& entries);
  void writeProperties(CfbWriter::NodeId node, const Value* values, size_t count, const uint8_t* arena);
  void setClass(CfbWriter::NodeId node, const aafUID_t& classId);
  // Entries for the strong reference set and vector forms; elements get
  // local keys in the order given.
  void weakReference(Frame& f, uint16_t pid, const ImplTypeDef* type, const OmBytes& key);
  void weakCollection(Frame& f, CfbWriter::NodeId node, const ImplPropertyDef* def, uint16_t form,
                      const ImplTypeDef* type, const OmBytes& keys);
  Entry metaName(uint16_t pid, const std::wstring& text);
  const Names& namesOf(const ImplPropertyDef* def, bool collection);

  OmSession* _session;
  CfbWriter _cfb;
  const CfbWriter::Name _propertiesName{std::u16string(u"properties")};
  std::string _error;
  std::map<aafUID_t, ImplClassDef*> _classes;
  std::unordered_set<const ImplClassDef*> _classesAdded;
  std::unordered_set<const ImplTypeDef*> _typesAdded;
  std::unordered_map<const ImplPropertyDef*, Names> _singletonNames;
  std::unordered_map<const ImplPropertyDef*, Names> _collectionNames;
  std::vector<std::unique_ptr<Frame>> _frames;
  std::unordered_map<const ImplClassDef*, std::vector<const ImplPropertyDef*>> _required;
  const ImplClassDef* _lastClass = nullptr;
  const std::vector<const ImplPropertyDef*>* _lastRequired = nullptr;
  std::unordered_map<const ImplTypeDef*, Weak> _weaks;
  const ImplTypeDef* _lastWeak = nullptr;
  Weak* _lastWeakInfo = nullptr;
  // Counted by check(): the objects, and the other streams of their storages.
  size_t _objects = 0;
  size_t _entries = 0;
  size_t _depth = 0;
  // Weak-reference targets already found: the reference's type and the key.
  struct Resolved {
    const ImplTypeDef* type;
    uint8_t size;
    uint8_t key[32];
    bool operator==(const Resolved& o) const {
      return type == o.type && size == o.size && std::memcmp(key, o.key, size) == 0;
    }
  };
  struct ResolvedHash {
    size_t operator()(const Resolved& r) const {
      // The key by eight-byte words (the unused end of the key is zero).
      uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(r.type)) ^ r.size;
      for (size_t i = 0; i < sizeof r.key; i += 8) {
        uint64_t w;
        std::memcpy(&w, r.key + i, 8);
        h = (h ^ w) * 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
      }
      return size_t(h);
    }
  };
  std::unordered_set<Resolved, ResolvedHash> _resolved;
  Resolved _lastResolved{nullptr, 0, {}};
  std::map<aafUID_t, ImplTypeDef*> _types;
  std::vector<std::vector<uint16_t>> _paths;
};
