/*
 * Describes one class of stored objects by its identity, its parent and its own properties, and
 * answers questions by walking up the parent chain. Classes are set up either by setBaseline and
 * addProperty, or by Initialize followed by the Register calls, which meet in registerProperty.
 * Lookups by local id use a hash index kept in each class and rebuilt on demand once the shared
 * change count has moved. A root has either no parent or itself as parent, so the walks must stop
 * at both.
 */
#include "sdk/aaf/impl/ImplClassDef.h"

#include <algorithm>
#include <atomic>

#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Counts the changes of any class's properties or parent (from 1, so that an
// index never made is out of date); an index made at another count is made
// again. Files in other threads change it too, hence atomic.
std::atomic<uint32_t> classChanges{1};

// Relaxed order is enough for the count: no increment is lost, and the value is only compared for
// equality.
void classChanged() { classChanges.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

void* ImplClassDef::queryInterface(REFIID riid) {
  if (riid == IID_IAAFClassDef) return static_cast<IAAFClassDef*>(this);
  return ImplMetaDefinition::queryInterface(riid);
}

void ImplClassDef::setBaseline(const aafUID_t& id, const std::wstring& name, ImplClassDef* parent,
                               bool concrete) {
  setIdentity(id, name, true);
  _parent = parent;
  // Clears what was remembered for the previous identity and parent, as Initialize does too.
  _objectMakerKnown = false;
  _dictionarySetKnown = false;
  _concrete = concrete;
  classChanged();
}

// Does not look for duplicates; registerProperty does that before it calls here. The count must
// move, or findPropertyByPid would go on using an index without the new property.
void ImplClassDef::addProperty(ImplPropertyDef* property) {
  _properties.push_back(property);
  classChanged();
}

namespace {

// Spreads ids over a table whose size is a power of two, with mask being size - 1. With 8 slots
// (mask 7), id 1 lands in slot 3 and id 2 in slot 6.
size_t pidSlot(uint16_t pid, size_t mask) { return (size_t(pid) * 0x9E3779B1u >> 7) & mask; }

}  // namespace

// Builds an open-addressing table of two parallel arrays, ids and definitions, covering the class
// and its ancestors. A taken slot sends the search on to the next one, wrapping at the end.
void ImplClassDef::indexProperties() const {
  size_t count = 0;
  for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
    count += c->_properties.size();
  // At least twice as many slots as properties: 4 properties give 8 slots, 5 give 16. Some slots
  // therefore stay empty, which is what ends the probing here and in findPropertyByPid.
  size_t size = 8;
  while (size < 2 * count) size *= 2;
  // Id 0 marks a free slot, so properties without an id are left out of the table and looked up
  // separately.
  _indexPids.assign(size, 0);
  _indexDefs.assign(size, nullptr);
  // The class's own properties first, then its parent's, as a walk up finds
  // them: of two with one local id, the first stays (a local id is the
  // file's, so it names one property only).
  for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
    for (ImplPropertyDef* p : c->_properties) {
      if (!p->pid()) continue;
      size_t i = pidSlot(p->pid(), size - 1);
      while (_indexPids[i] && _indexPids[i] != p->pid()) i = (i + 1) & (size - 1);
      // The probe stopped at the same id, already entered by this class or one nearer to it, and
      // that entry is kept.
      if (_indexPids[i]) continue;
      _indexPids[i] = p->pid();
      _indexDefs[i] = p;
    }
  // The index now counts as current until any class changes, not just this one or its ancestors.
  _indexGeneration = classChanges.load(std::memory_order_relaxed);
}

// Lists the root's properties first and the class's own last, the reverse of the lookups' order: a
// parent with a and b and a class with c give a, b, c.
std::vector<ImplPropertyDef*> ImplClassDef::allProperties() const {
  std::vector<ImplPropertyDef*> all;
  if (_parent && _parent != this) all = _parent->allProperties();
  all.insert(all.end(), _properties.begin(), _properties.end());
  return all;
}

// Searches the class's own properties before the inherited ones. The index is keyed by local id
// only, so this compares identifiers one by one.
ImplPropertyDef* ImplClassDef::findProperty(const aafUID_t& id) const {
  for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
    for (ImplPropertyDef* p : c->_properties)
      if (p->auid() == id) return p;
  return nullptr;
}

ImplPropertyDef* ImplClassDef::findPropertyByPid(uint16_t pid) const {
  // Must come before the table is read: a new class has an empty table, and the mask below needs
  // at least one slot.
  if (_indexGeneration != classChanges.load(std::memory_order_relaxed)) indexProperties();
  if (!pid) {
    // No stored property has the id 0; a definition not given one yet may.
    for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
      for (ImplPropertyDef* p : c->_properties)
        if (!p->pid()) return p;
    return nullptr;
  }
  const uint16_t* pids = _indexPids.data();
  size_t mask = _indexPids.size() - 1;
  // Takes the same start and step as indexProperties, so reaching an empty slot proves that the id
  // is absent.
  for (size_t i = pidSlot(pid, mask); pids[i]; i = (i + 1) & mask)
    if (pids[i] == pid) return _indexDefs[i];
  return nullptr;
}

// The nearest class wins: a unique property of the class itself hides one of its parent.
ImplPropertyDef* ImplClassDef::uniqueKey() const {
  for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
    for (ImplPropertyDef* p : c->_properties)
      if (p->unique()) return p;
  return nullptr;
}

// A class counts as being of its own kind, so its own identifier gives true.
bool ImplClassDef::isA(const aafUID_t& classId) const {
  for (const ImplClassDef* c = this; c; c = c->_parent == c ? nullptr : c->_parent)
    if (c->auid() == classId) return true;
  return false;
}

// Counts the ancestors: 0 for a root, 1 for its direct child. The test against this keeps a root
// that is its own parent at 0.
int ImplClassDef::depth() const {
  int d = 0;
  for (const ImplClassDef* c = _parent; c && c != this; c = c->_parent == c ? nullptr : c->_parent)
    ++d;
  return d;
}

// Looks at the class's own properties only; those of the parents do not count.
bool ImplClassDef::hasDynamicProperties() const {
  for (ImplPropertyDef* p : _properties)
    if (!p->builtin()) return true;
  return false;
}

HRESULT ImplClassDef::Initialize(aafUID_constref classID, IAAFClassDef* pParentClass,
                                 aafCharacter_constptr pClassName, aafBoolean_t isConcrete) {
  if (!pClassName || !pParentClass) return AAFRESULT_NULL_PARAM;
  if (_initialized) return AAFRESULT_ALREADY_INITIALIZED;
  auto* parent = implCast<ImplClassDef>(pParentClass);
  // The parent must be one of this library's objects and belong to the same session.
  if (!parent || parent->session() != _session) return AAFRESULT_INVALID_OBJ;
  setIdentity(classID, omWide(pClassName), false);
  _parent = parent;
  _objectMakerKnown = false;
  _dictionarySetKnown = false;
  _concrete = isConcrete != kAAFFalse;
  classChanged();
  return AAFRESULT_SUCCESS;
}

HRESULT ImplClassDef::GetPropertyDefs(IEnumAAFPropertyDefs** ppEnum) {
  std::vector<IAAFPropertyDef*> items;
  for (ImplPropertyDef* p : allProperties()) items.push_back(p);
  return omMakeEnumerator<IEnumAAFPropertyDefs, IAAFPropertyDef>(IID_IEnumAAFPropertyDefs, items,
                                                                 ppEnum);
}

HRESULT ImplClassDef::CountPropertyDefs(aafUInt32* pCount) {
  if (!pCount) return AAFRESULT_NULL_PARAM;
  *pCount = aafUInt32(allProperties().size());
  return AAFRESULT_SUCCESS;
}

// Shared by both Register calls. Every check comes before an id is allocated, so a refused call
// uses up none.
AAFRESULT ImplClassDef::registerProperty(aafUID_constref id, aafCharacter_constptr pName,
                                         IAAFTypeDef* pTypeDef, bool optional, bool unique,
                                         IAAFPropertyDef** ppPropDef) {
  if (!pName || !pTypeDef) return AAFRESULT_NULL_PARAM;
  if (!_initialized) return AAFRESULT_NOT_INITIALIZED;
  auto* type = implCast<ImplTypeDef>(pTypeDef);
  if (!type || type->session() != _session || !type->initialized()) return AAFRESULT_INVALID_OBJ;
  // The search covers the ancestors, so an inherited identifier is refused as well as one of the
  // class's own.
  if (findProperty(id)) return AAFRESULT_DUPLICATE_DEFINITION;
  uint16_t pid = _session->allocatePid();
  // Id 0 means that none could be allocated; it could not be indexed either, as 0 marks free
  // slots.
  if (!pid) return AAFRESULT_NOMEMORY;
  ImplPropertyDef* p = _session->newPropertyDef();
  p->set(id, omWide(pName), type, pid, optional, unique, this, false);
  p->setRegistered();
  // Added only once its id and type are set, because the next index is built from the id.
  addProperty(p);
  // The caller may pass null when it does not want the definition back.
  if (ppPropDef) return omQueryInterface(p, IID_IAAFPropertyDef, reinterpret_cast<void**>(ppPropDef));
  return AAFRESULT_SUCCESS;
}

// Once the class is registered this refuses even an optional property; RegisterOptionalPropertyDef
// is the way to add one then.
HRESULT ImplClassDef::RegisterNewPropertyDef(aafUID_constref id, aafCharacter_constptr pName,
                                             IAAFTypeDef* pTypeDef, aafBoolean_t isOptional,
                                             aafBoolean_t isUniqueIdentifier,
                                             IAAFPropertyDef** ppPropDef) {
  // Required properties can only be added while the class is not in use.
  if (_registered) return AAFRESULT_NOT_WRITEABLE;
  return registerProperty(id, pName, pTypeDef, isOptional != kAAFFalse,
                          isUniqueIdentifier != kAAFFalse, ppPropDef);
}

HRESULT ImplClassDef::RegisterOptionalPropertyDef(aafUID_constref id, aafCharacter_constptr pName,
                                                  IAAFTypeDef* pTypeDef,
                                                  IAAFPropertyDef** ppPropDef) {
  // Fixed as optional and not unique, so objects that lack the property stay valid and the class
  // may already be in use.
  return registerProperty(id, pName, pTypeDef, true, false, ppPropDef);
}

HRESULT ImplClassDef::LookupPropertyDef(aafUID_constref propID, IAAFPropertyDef** ppPropDef) {
  if (!ppPropDef) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* p = findProperty(propID);
  if (!p) {
    *ppPropDef = nullptr;
    return AAFRESULT_OBJECT_NOT_FOUND;
  }
  return omQueryInterface(p, IID_IAAFPropertyDef, reinterpret_cast<void**>(ppPropDef));
}

HRESULT ImplClassDef::GetParent(IAAFClassDef** ppClassDef) {
  if (!ppClassDef) return AAFRESULT_NULL_PARAM;
  // A root gives itself as its parent, so a caller walking up must stop by IsRoot and not wait for
  // a null or an error.
  ImplClassDef* p = _parent ? _parent : this;
  return omQueryInterface(p, IID_IAAFClassDef, reinterpret_cast<void**>(ppClassDef));
}

HRESULT ImplClassDef::IsConcrete(aafBoolean_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = _concrete ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplClassDef::IsRoot(aafBoolean_t* pIsRoot) {
  if (!pIsRoot) return AAFRESULT_NULL_PARAM;
  *pIsRoot = (!_parent || _parent == this) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplClassDef::IsUniquelyIdentified(aafBoolean_t* pIsUniquelyIdentified) {
  if (!pIsUniquelyIdentified) return AAFRESULT_NULL_PARAM;
  *pIsUniquelyIdentified = uniqueKey() ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplClassDef::GetUniqueIdentifier(IAAFPropertyDef** ppUniqueIdentifier) {
  if (!ppUniqueIdentifier) return AAFRESULT_NULL_PARAM;
  // The key may be inherited, so a class with no unique property of its own can still return its
  // parent's.
  ImplPropertyDef* p = uniqueKey();
  if (!p) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(p, IID_IAAFPropertyDef, reinterpret_cast<void**>(ppUniqueIdentifier));
}

HRESULT ImplClassDef::CreateInstance(REFIID riid, IUnknown** ppvObject) {
  return omCreateInstance(_session, this, riid, ppvObject);
}
