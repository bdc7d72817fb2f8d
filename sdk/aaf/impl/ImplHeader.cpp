/*
 * Keeps a file's mobs and essence data in a content storage object and finds them by mob id
 * through two hash maps. The storage's lists give the order for enumeration, while the maps hold
 * plain pointers for lookup, so adding, removing or renaming an object has to change both sides
 * together. Mobs and essence data have separate maps, which lets a file mob and its essence share
 * one id. The header also holds the identifications, of which the last is the current one, and a
 * packed list of container ids rebuilt on request from the mobs' descriptors.
 */
#include "sdk/aaf/impl/ImplHeader.h"

#include <cstring>

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplEssenceData.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplIdentification.h"
#include "sdk/aaf/impl/ImplMob.h"
#include "sdk/aaf/impl/ImplSourceMob.h"
#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/om/OmText.h"

// Registers itself with the session, replacing whichever header was there, so that code holding
// only the session can reach it.
ImplHeader::ImplHeader(OmSession* session) : ImplObject(session) { session->header = this; }

ImplHeader::~ImplHeader() {
  // Clears the session's pointer only if it still names this header, since a later one may have
  // taken its place.
  if (session()->header == this) session()->header = nullptr;
}

void* ImplHeader::queryInterface(REFIID riid) {
  // Each cast picks the base subobject for the interface asked for. With several bases these
  // addresses can differ, so returning a plain this as void* would hand out the wrong one.
  if (riid == IID_IAAFHeader) return static_cast<IAAFHeader*>(this);
  if (riid == IID_IAAFHeader2) return static_cast<IAAFHeader2*>(this);
  return ImplObject::queryInterface(riid);
}

ImplObject* ImplHeader::content() const { return child(PID_Header_Content); }

// Creates all three child objects before changing the header, so running out of memory there
// leaves it untouched. After that the first failing step sets r, the later steps are skipped and
// that error is returned.
AAFRESULT ImplHeader::setUp(const aafProductIdentification_t& ident) {
  OmRef<ImplObject> content = omNewObject(session(), kAAFClassID_ContentStorage);
  OmRef<ImplObject> dictionary = omNewObject(session(), kAAFClassID_Dictionary);
  OmRef<ImplObject> identification = omNewObject(session(), kAAFClassID_Identification);
  if (!content || !dictionary || !identification) return AAFRESULT_NOMEMORY;
  // Makes the mobs collection present though empty, before any mob is added.
  content->setEmptyCollection(PID_ContentStorage_Mobs);
  AAFRESULT r = setChild(PID_Header_Content, content.get());
  if (!r) r = setChild(PID_Header_Dictionary, dictionary.get());
  if (!r) r = setInt(PID_Header_ByteOrder, 0x4949);
  if (!r) r = setPod(PID_Header_LastModified, OmLibrary::instance().now());
  aafVersionType_t version = {1, 1};
  if (!r) r = setPod(PID_Header_Version, version);
  if (!r) r = setInt(PID_Header_ObjectModelVersion, kAAFRev2);
  // The cast relies on the factory having made an ImplIdentification for the class id above. It is
  // filled in before it joins the list.
  if (!r) r = static_cast<ImplIdentification*>(identification.get())->setUp(ident);
  if (!r) r = appendChild(PID_Header_IdentificationList, identification.get());
  return r;
}

void ImplHeader::stampForSave() {
  aafTimeStamp_t now = OmLibrary::instance().now();
  setPod(PID_Header_LastModified, now);
  // Restamps the last identification in place instead of appending one, so the list keeps its
  // length. The header and that identification get the same time because now is read once.
  size_t n = childCount(PID_Header_IdentificationList);
  if (auto* id = implCast<ImplIdentification>(childAt(PID_Header_IdentificationList, n - 1)))
    id->stamp(now);
}

ImplMob* ImplHeader::findMob(const aafMobID_t& id) const {
  auto it = _mobs.find(id);
  return it == _mobs.end() ? nullptr : it->second;
}

ImplEssenceData* ImplHeader::findEssenceData(const aafMobID_t& id) const {
  auto it = _essence.find(id);
  return it == _essence.end() ? nullptr : it->second;
}

bool ImplHeader::holds(const ImplMob* mob) const {
  // Compares the pointer as well as the id, so a different mob that happens to carry the same id
  // does not count as held.
  auto it = _mobs.find(mob->mobId());
  return it != _mobs.end() && it->second == mob;
}

// Returns the mobs in the storage's order as a separate vector of borrowed pointers; without a
// content storage it is empty.
std::vector<ImplMob*> ImplHeader::mobs() const {
  std::vector<ImplMob*> v;
  if (ImplObject* c = content())
    for (ImplObject* o : c->childList(PID_ContentStorage_Mobs)) v.push_back(static_cast<ImplMob*>(o));
  return v;
}

AAFRESULT ImplHeader::mobIdChanging(ImplMob* mob, const aafMobID_t& from, const aafMobID_t& to) {
  // This test comes before the one for ownership, so even a mob not yet added is refused an id
  // that a held mob uses.
  if (_mobs.count(to)) return AAFRESULT_DUPLICATE_MOBID;
  auto it = _mobs.find(from);
  // Only the entry that points to this very mob is moved. A mob outside the file may share the old
  // id with a held one, whose entry must stay.
  if (it != _mobs.end() && it->second == mob) {
    _mobs.erase(it);
    _mobs[to] = mob;
  }
  return AAFRESULT_SUCCESS;
}

AAFRESULT ImplHeader::essenceIdChanging(ImplEssenceData* data, const aafMobID_t& from,
                                        const aafMobID_t& to) {
  auto it = _essence.find(from);
  bool held = it != _essence.end() && it->second == data;
  // Unlike mobIdChanging, essence data not held here may take any id; a clash is then found by
  // AddEssenceData.
  if (!held) return AAFRESULT_SUCCESS;
  if (_essence.count(to)) return AAFRESULT_DUPLICATE_MOBID;
  _essence.erase(it);
  _essence[to] = data;
  return AAFRESULT_SUCCESS;
}

// Composition and master mobs are told by their own class, the other kinds by the class of a
// source mob's descriptor. A source mob with a tape descriptor is thus both a tape mob and a
// physical mob, but not a file mob. One with no descriptor matches only kAAFAllMob.
bool ImplHeader::mobIsKind(ImplMob* mob, aafMobKind_t kind) {
  const ImplClassDef* c = mob->classDef();
  auto* source = implCast<ImplSourceMob>(mob);
  ImplObject* descriptor = source ? source->descriptor() : nullptr;
  const ImplClassDef* d = descriptor ? descriptor->classDef() : nullptr;
  switch (kind) {
    case kAAFAllMob: return true;
    case kAAFCompMob: return c->isA(kAAFClassID_CompositionMob);
    case kAAFMasterMob: return c->isA(kAAFClassID_MasterMob);
    case kAAFFileMob: return d && d->isA(kAAFClassID_FileDescriptor);
    case kAAFTapeMob: return d && d->isA(kAAFClassID_TapeDescriptor);
    case kAAFFilmMob: return d && d->isA(kAAFClassID_FilmDescriptor);
    case kAAFPhysicalMob: return d && !d->isA(kAAFClassID_FileDescriptor);
    // No mob matches this kind here, so CountMobs gives 0 for it; the primary mob is reached
    // through GetPrimaryMob.
    case kAAFPrimaryMob: return false;
    default: return false;
  }
}

HRESULT ImplHeader::LookupMob(aafMobID_constref mobID, IAAFMob** ppMob) {
  if (!ppMob) return AAFRESULT_NULL_PARAM;
  ImplMob* m = findMob(mobID);
  // A miss clears the caller's pointer as well as returning an error.
  if (!m) {
    *ppMob = nullptr;
    return AAFRESULT_MOB_NOT_FOUND;
  }
  return omQueryInterface(m, IID_IAAFMob, reinterpret_cast<void**>(ppMob));
}

HRESULT ImplHeader::CountMobs(aafMobKind_t mobKind, aafNumSlots_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  aafNumSlots_t n = 0;
  for (ImplMob* m : mobs())
    if (mobIsKind(m, mobKind)) ++n;
  *pResult = n;
  return AAFRESULT_SUCCESS;
}

// Walks the mobs in storage order and keeps those that meet the one criterion given; null criteria
// or kAAFNoSearch keep them all. Even a search by id goes through the list, since the result has
// to be an enumerator.
HRESULT ImplHeader::GetMobs(aafSearchCrit_t* pSearchCriteria, IEnumAAFMobs** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  std::vector<IAAFMob*> items;
  for (ImplMob* m : mobs()) {
    bool take = true;
    if (pSearchCriteria) {
      switch (pSearchCriteria->searchTag) {
        case kAAFNoSearch: break;
        case kAAFByMobKind: take = mobIsKind(m, pSearchCriteria->tags.mobKind); break;
        case kAAFByMobID: take = m->mobId() == pSearchCriteria->tags.mobID; break;
        case kAAFByName: {
          std::wstring name;
          // The getters return zero on success, hence the negation: a mob without a name is left
          // out rather than compared. The usage code below follows the same rule.
          take = !m->getString(PID_Mob_Name, &name) && name == omWide(pSearchCriteria->tags.name);
          break;
        }
        case kAAFByClass: take = m->classDef()->isA(pSearchCriteria->tags.objClass); break;
        case kAAFByUsageCode: {
          aafUID_t usage{};
          take = !m->getPod(PID_Mob_UsageCode, &usage) && usage == pSearchCriteria->tags.usageCode;
          break;
        }
        default: return AAFRESULT_ILLEGAL_VALUE;
      }
    }
    // The step through IAAFMob2 names the base by which the object is converted to IAAFMob.
    if (take) items.push_back(static_cast<IAAFMob2*>(m));
  }
  return omMakeEnumerator<IEnumAAFMobs, IAAFMob>(IID_IEnumAAFMobs, items, ppEnum);
}

HRESULT ImplHeader::AddMob(IAAFMob* pMob) {
  auto* m = implCast<ImplMob>(pMob);
  if (!m) return AAFRESULT_NULL_PARAM;
  // Objects belong to the session they were made in, so a mob from another file cannot be
  // attached.
  if (m->session() != session()) return AAFRESULT_INVALID_OBJ;
  aafMobID_t id = m->mobId();
  if (_mobs.count(id)) return AAFRESULT_DUPLICATE_MOBID;
  ImplObject* c = content();
  if (!c) return AAFRESULT_NOT_OPEN;
  // The list is changed first and the map only on success, so a failed append leaves no map entry
  // for a mob that is not in storage.
  AAFRESULT r = c->appendChild(PID_ContentStorage_Mobs, m, false);
  if (r) return r;
  _mobs[id] = m;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::RemoveMob(IAAFMob* pMob) {
  auto* m = implCast<ImplMob>(pMob);
  if (!m) return AAFRESULT_NULL_PARAM;
  ImplObject* c = content();
  std::vector<ImplObject*> list = c ? c->childList(PID_ContentStorage_Mobs) : std::vector<ImplObject*>();
  // Searches by pointer, not id, because the list needs a position and an outside mob with the
  // same id must not remove the held one.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == m) {
      // The map entry goes before the list lets go of the mob, so the map does not keep a pointer
      // past that release.
      _mobs.erase(m->mobId());
      return c->removeChild(PID_ContentStorage_Mobs, i);
    }
  return AAFRESULT_MOB_NOT_FOUND;
}

HRESULT ImplHeader::CountEssenceData(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(_essence.size());
  return AAFRESULT_SUCCESS;
}

// The format argument is unnamed and unused: the answer depends on the mob id alone.
HRESULT ImplHeader::IsEssenceDataPresent(aafMobID_constref fileMobID, aafUID_constref,
                                         aafBoolean_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = findEssenceData(fileMobID) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::EnumEssenceData(IEnumAAFEssenceData** ppEnum) {
  std::vector<IAAFEssenceData*> items;
  if (ImplObject* c = content())
    for (ImplObject* o : c->childList(PID_ContentStorage_EssenceData))
      items.push_back(static_cast<ImplEssenceData*>(o));
  return omMakeEnumerator<IEnumAAFEssenceData, IAAFEssenceData>(IID_IEnumAAFEssenceData, items,
                                                                ppEnum);
}

HRESULT ImplHeader::AddEssenceData(IAAFEssenceData* pEssenceData) {
  auto* e = implCast<ImplEssenceData>(pEssenceData);
  if (!e) return AAFRESULT_NULL_PARAM;
  if (e->session() != session()) return AAFRESULT_INVALID_OBJ;
  aafMobID_t id;
  // Essence data is indexed by its mob id, so that id must be set before the object is added.
  if (e->getPod(PID_EssenceData_MobID, &id)) return AAFRESULT_NOT_INITIALIZED;
  if (_essence.count(id)) return AAFRESULT_DUPLICATE_MOBID;
  ImplObject* c = content();
  if (!c) return AAFRESULT_NOT_OPEN;
  AAFRESULT r = c->appendChild(PID_ContentStorage_EssenceData, e, false);
  if (r) return r;
  _essence[id] = e;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::RemoveEssenceData(IAAFEssenceData* pEssenceData) {
  auto* e = implCast<ImplEssenceData>(pEssenceData);
  if (!e) return AAFRESULT_NULL_PARAM;
  ImplObject* c = content();
  std::vector<ImplObject*> list = c ? c->childList(PID_ContentStorage_EssenceData) : std::vector<ImplObject*>();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == e) {
      aafMobID_t id;
      // The id is read while the object is still in storage; if it cannot be read there is no key
      // to erase by.
      if (!e->getPod(PID_EssenceData_MobID, &id)) _essence.erase(id);
      return c->removeChild(PID_ContentStorage_EssenceData, i);
    }
  return AAFRESULT_MOB_NOT_FOUND;
}

HRESULT ImplHeader::LookupEssenceData(aafMobID_constref mobID, IAAFEssenceData** ppEssenceData) {
  if (!ppEssenceData) return AAFRESULT_NULL_PARAM;
  ImplEssenceData* e = findEssenceData(mobID);
  if (!e) {
    *ppEssenceData = nullptr;
    return AAFRESULT_MOB_NOT_FOUND;
  }
  return omQueryInterface(e, IID_IAAFEssenceData, reinterpret_cast<void**>(ppEssenceData));
}

HRESULT ImplHeader::GetDictionary(IAAFDictionary** ppDictionary) {
  // The header interface declares this method too, so the override forwards to the one shared by
  // all objects.
  return ImplObject::GetDictionary(ppDictionary);
}

HRESULT ImplHeader::GetLastIdentification(IAAFIdentification** ppIdentification) {
  size_t n = childCount(PID_Header_IdentificationList);
  // Needed before the subtraction: with no entries, n - 1 would wrap to a huge index. With three
  // entries the last is at index 2.
  if (!n) return AAFRESULT_OBJECT_NOT_FOUND;
  return GetIdentificationAt(aafUInt32(n - 1), ppIdentification);
}

HRESULT ImplHeader::CountIdentifications(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(childCount(PID_Header_IdentificationList));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::GetIdentifications(IEnumAAFIdentifications** ppEnum) {
  std::vector<IAAFIdentification*> items;
  for (ImplObject* o : childList(PID_Header_IdentificationList))
    items.push_back(static_cast<ImplIdentification*>(o));
  return omMakeEnumerator<IEnumAAFIdentifications, IAAFIdentification>(
      IID_IEnumAAFIdentifications, items, ppEnum);
}

HRESULT ImplHeader::GetIdentificationAt(aafUInt32 index, IAAFIdentification** ppIdentification) {
  if (!ppIdentification) return AAFRESULT_NULL_PARAM;
  ImplObject* o = childAt(PID_Header_IdentificationList, index);
  if (!o) return AAFRESULT_BADINDEX;
  return omQueryInterface(o, IID_IAAFIdentification, reinterpret_cast<void**>(ppIdentification));
}

HRESULT ImplHeader::GetRefImplVersion(aafProductVersion_t* pVersion) {
  if (!pVersion) return AAFRESULT_NULL_PARAM;
  *pVersion = ImplIdentification::toolkitVersion();
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::GetFileRevision(aafVersionType_t* pRevision) {
  return getPod(PID_Header_Version, pRevision);
}

HRESULT ImplHeader::GetLastModified(aafTimeStamp_t* pTimeStamp) {
  return getPod(PID_Header_LastModified, pTimeStamp);
}

HRESULT ImplHeader::GetPrimaryMob(IAAFMob** ppPrimaryMob) {
  if (!ppPrimaryMob) return AAFRESULT_NULL_PARAM;
  aafMobID_t id;
  // The primary mob is stored as an id, not a reference. If none was set the property error comes
  // back; if the mob has since been removed, LookupMob reports AAFRESULT_MOB_NOT_FOUND.
  AAFRESULT r = getPod(PID_Header_PrimaryMob, &id);
  if (r) return r;
  return LookupMob(id, ppPrimaryMob);
}

HRESULT ImplHeader::SetPrimaryMob(IAAFMob* pPrimaryMob) {
  auto* m = implCast<ImplMob>(pPrimaryMob);
  if (!m) return AAFRESULT_NULL_PARAM;
  // Only a mob already added can be primary, so AddMob has to come first.
  if (!holds(m)) return AAFRESULT_MOB_NOT_FOUND;
  return setPod(PID_Header_PrimaryMob, m->mobId());
}

HRESULT ImplHeader::GetOperationalPattern(aafUID_t* pPattern) {
  return getPod(PID_Header_OperationalPattern, pPattern);
}

HRESULT ImplHeader::SetOperationalPattern(aafUID_constref pattern) {
  return setPod(PID_Header_OperationalPattern, pattern);
}

// Replaces the stored list with the distinct container formats of the source mobs' descriptors, in
// order of first appearance. Adding mobs or changing descriptors does not do this, so call it
// after such edits and before reading the list.
HRESULT ImplHeader::UpdateEssenceContainers() {
  std::vector<aafUID_t> found;
  for (ImplMob* m : mobs()) {
    auto* s = implCast<ImplSourceMob>(m);
    ImplObject* d = s ? s->descriptor() : nullptr;
    aafUID_t container;
    // Skips mobs that are not source mobs, have no descriptor, or whose descriptor has no
    // container format, as with tape.
    if (!d || d->getWeakKey(PID_FileDescriptor_ContainerFormat, &container)) continue;
    bool known = false;
    for (const aafUID_t& f : found) known = known || f == container;
    if (!known) found.push_back(container);
  }
  std::vector<uint8_t> b;
  for (const aafUID_t& f : found) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
    // Ids are packed end to end, 16 bytes each, in their memory layout. Three mobs using formats
    // A, B and A give 32 bytes, and the readers below divide by 16 to get 2.
    b.insert(b.end(), p, p + 16);
  }
  return setBytes(PID_Header_EssenceContainers, std::move(b));
}

HRESULT ImplHeader::CountEssenceContainers(aafUInt32* pCount) {
  if (!pCount) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_Header_EssenceContainers);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *pCount = aafUInt32(b->size() / 16);
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::GetEssenceContainers(aafUInt32 maxCount, aafUID_t* pContainers) {
  if (!pContainers) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_Header_EssenceContainers);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // The capacity is counted in ids, not bytes: 48 stored bytes need maxCount of at least 3. A
  // smaller buffer gets nothing, not a partial copy.
  if (maxCount < b->size() / 16) return AAFRESULT_SMALLBUF;
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!b->empty()) std::memcpy(pContainers, b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplHeader::IsEssenceContainerPresent(aafUID_constref container, aafBoolean_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_Header_EssenceContainers);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *pResult = kAAFFalse;
  // Adding 16 to i, rather than taking 16 from the size, avoids unsigned wrap when the list is
  // empty. For 48 bytes the loop compares at 0, 16 and 32.
  for (size_t i = 0; i + 16 <= b->size(); i += 16)
    if (std::memcmp(b->data() + i, &container, 16) == 0) *pResult = kAAFTrue;
  return AAFRESULT_SUCCESS;
}
