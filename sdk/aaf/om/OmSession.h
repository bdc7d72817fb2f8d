#pragma once
// The state of one open file that every object of the file shares: the
// meta definitions (classes, properties, types: the baseline model and what
// callers register), the local property ids in use, and the file's header
// and dictionary for lookups. Every object of the file holds a reference to
// its session; the session owns the meta definitions and deletes them when
// the last object is gone.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/impl/ImplIdHash.h"
#include "sdk/aaf/om/OmRef.h"
#include "sdk/aaf/om/OmSpool.h"

class ImplClassDef;
class ImplDictionary;
class ImplHeader;
class ImplMetaDefinition;
class ImplPropertyDef;
class ImplTypeDef;

class OmSession {
 public:
  explicit OmSession(const std::string& spoolFolder);
  OmSession(const OmSession&) = delete;
  OmSession& operator=(const OmSession&) = delete;

  void AddRef() { ++_refs; }
  void Release() {
    if (--_refs == 0) delete this;
  }

  // Registered definitions (the baseline from the start).
  ImplClassDef* classDef(const aafUID_t& id) const;
  ImplTypeDef* typeDef(const aafUID_t& id) const;
  const std::map<aafUID_t, ImplClassDef*>& classes() const { return _classes; }
  const std::map<aafUID_t, ImplTypeDef*>& types() const { return _types; }
  void registerClass(ImplClassDef* def);
  void registerType(ImplTypeDef* def);

  // New definitions, owned by the session from the start.
  ImplClassDef* newClassDef();
  ImplTypeDef* newTypeDef(int kind);
  ImplPropertyDef* newPropertyDef();

  // The next free dynamic local property id, counting down from 0xFFFF; 0
  // when none is left.
  uint16_t allocatePid();
  void usePid(uint16_t pid) { _pids.insert(pid); }
  int nextOrdinal() { return _ordinal++; }

  ImplDictionary* dictionary = nullptr;  // set by the dictionary while it lives
  ImplHeader* header = nullptr;          // set by the header while it lives
  // The file is of the KLV (MXF) kind: essence positions count from the
  // essence element's key.
  bool klv = false;
  const std::string& spoolFolder() const { return _spoolFolder; }
  // The spool every data stream of the file keeps its bytes in (made on
  // first use; its file on the first write).
  OmSpool* spool();

 private:
  ~OmSession();
  void buildBaseline();
  void own(ImplMetaDefinition* def) { _owned.push_back(def); }

  unsigned _refs = 0;
  std::vector<ImplMetaDefinition*> _owned;
  std::map<aafUID_t, ImplClassDef*> _classes;
  std::map<aafUID_t, ImplTypeDef*> _types;
  // The same by a hash of the identity, for lookups (the ordered maps give
  // the order the definitions are listed in).
  std::unordered_map<aafUID_t, ImplClassDef*, AafUidHash> _classIndex;
  std::unordered_map<aafUID_t, ImplTypeDef*, AafUidHash> _typeIndex;
  std::set<uint16_t> _pids;
  int _ordinal = 0;
  std::string _spoolFolder;
  OmRef<OmSpool> _spool;
};
