/*
 * Keeps an object's values as a linear list of properties and gives derived classes typed access
 * to it by local id. A write takes the definition from the property already held or else from the
 * class, so setClass has to come before the first write. Plain data pass through store or setRaw;
 * strong references pass through assign or insertChild, which check everything before they change
 * anything and keep each child's _container in step with the list that holds it. The IAAFObject
 * methods reach the same list through property definitions instead of ids.
 */
#include "sdk/aaf/impl/ImplObject.h"

#include <algorithm>

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDefObject.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplProperty.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplPropertyValue.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmText.h"

namespace {

bool isStrong(uint16_t form) {
  return form == ImplTypeDef::kStrongRef || form == ImplTypeDef::kStrongRefVector ||
         form == ImplTypeDef::kStrongRefSet;
}

// The class that the objects of a strong-reference property must belong to.
const ImplClassDef* referencedClass(const ImplTypeDef* type) {
  // Arrays and sets name their class on the element type, so one more step is needed for them.
  // Callers take a null result to mean that there is no class to check against.
  const ImplTypeDef* t = type->resolved();
  if (t->kind() == AafTypeKind::VariableArray || t->kind() == AafTypeKind::Set)
    t = t->element() ? t->element()->resolved() : nullptr;
  return t ? t->target() : nullptr;
}

// A value stored in the object's "properties" stream has a 16-bit length
// there: a longer one cannot be written, and is refused when it is set.
bool fitsInProperties(const ImplPropertyDef* def, size_t size) {
  // The limit is inclusive: 65535 bytes fit and 65536 do not. Forms other than kData are not
  // limited here.
  return size <= 0xFFFF || def->type()->storedForm() != ImplTypeDef::kData;
}

// Compares identity: two objects with equal keys are still different here.
bool contains(const std::vector<OmRef<ImplObject>>& v, const ImplObject* o) {
  for (const auto& r : v)
    if (r.get() == o) return true;
  return false;
}

}  // namespace

ImplObject::ImplObject(OmSession* session) : _session(session) {}

ImplObject::~ImplObject() {
  // A child can outlive this object while others hold a reference to it. Clearing its back pointer
  // keeps it from pointing at a destroyed container and lets it be attached elsewhere.
  for (OmProperty& p : _properties)
    for (auto& o : p.value.objects)
      if (o && o->_container == this) o->_container = nullptr;
}

void* ImplObject::queryInterface(REFIID riid) {
  if (riid == IID_IAAFObject) return static_cast<IAAFObject*>(this);
  // COM compares objects by their IUnknown pointer. Derived classes add interfaces but pass this
  // id down to here, so the fixed path through IAAFObject gives the same pointer for all of them.
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFObject*>(this));
  return nullptr;
}

ImplDictionary* ImplObject::dictionary() const { return _session->dictionary; }

// The class says which property is the key. Without a class, a key property or a stored value the
// result is false and out is left untouched.
bool ImplObject::uniqueKeyBytes(OmBytes& out) const {
  ImplPropertyDef* key = _class ? _class->uniqueKey() : nullptr;
  const OmBytes* b = key ? bytes(key->pid()) : nullptr;
  if (!b) return false;
  out = *b;
  return true;
}

const OmProperty* ImplObject::find(uint16_t pid) const {
  for (const OmProperty& p : _properties)
    if (p.pid == pid) return &p;
  return nullptr;
}

// The pointer goes into the property vector, so it must not be kept across append or remove, which
// can move the elements.
OmProperty* ImplObject::find(uint16_t pid) {
  for (OmProperty& p : _properties)
    if (p.pid == pid) return &p;
  return nullptr;
}

// Finds the property or adds an empty one; null means that the class is not set or does not define
// the pid.
OmProperty* ImplObject::put(uint16_t pid) {
  if (OmProperty* p = find(pid)) return p;
  ImplPropertyDef* def = _class ? _class->findPropertyByPid(pid) : nullptr;
  if (!def) return nullptr;
  return append(def);
}

// Does not look for an existing property: callers must know that the pid is absent, or the list
// would hold it twice and find would see just the first.
OmProperty* ImplObject::append(ImplPropertyDef* def) {
  // Room for as many properties as an object of the class held so far, in
  // one allocation instead of one per doubling.
  if (_class && _properties.capacity() == 0) _properties.reserve(_class->propertyCountHint());
  OmProperty& p = _properties.emplace_back();  // its value made in place, not moved in
  p.def = def;
  p.pid = def->pid();
  if (_class) _class->notePropertyCount(_properties.size());
  return &p;
}

void ImplObject::remove(uint16_t pid) {
  for (size_t i = 0; i < _properties.size(); ++i) {
    if (_properties[i].pid != pid) continue;
    // The children have to be detached before the erase, which destroys the references through
    // which they are reached.
    for (auto& o : _properties[i].value.objects)
      if (o && o->_container == this) o->_container = nullptr;
    _properties.erase(_properties.begin() + long(i));
    return;
  }
}

AAFRESULT ImplObject::setBytes(uint16_t pid, OmBytes b) {
  OmProperty* p = find(pid);
  // A property already held carries its definition, which saves the lookup in the class and works
  // for objects without one.
  ImplPropertyDef* def = p ? p->def : (_class ? _class->findPropertyByPid(pid) : nullptr);
  return store(p, def, std::move(b));
}

AAFRESULT ImplObject::setRaw(uint16_t pid, const void* data, size_t size) {
  // setBytes's checks, with the bytes copied straight into the property's
  // value (no value made and moved: identifiers, rationals and time stamps
  // are set for every object).
  OmProperty* p = find(pid);
  ImplPropertyDef* def = p ? p->def : (_class ? _class->findPropertyByPid(pid) : nullptr);
  if (!def) return AAFRESULT_BAD_PROP;
  if (!fitsInProperties(def, size)) return AAFRESULT_BAD_SIZE;
  if (!p) p = append(def);
  const uint8_t* b = static_cast<const uint8_t*>(data);
  // assign replaces the old bytes whatever their length, so a shorter value leaves no tail of the
  // longer one.
  p->value.bytes.assign(b, b + size);
  return AAFRESULT_SUCCESS;
}

// The property is appended after both checks, so a refused value does not leave an empty property
// that has would report as present.
AAFRESULT ImplObject::store(OmProperty* p, ImplPropertyDef* def, OmBytes&& b) {
  if (!def) return AAFRESULT_BAD_PROP;
  if (!fitsInProperties(def, b.size())) return AAFRESULT_BAD_SIZE;
  if (!p) p = append(def);
  p->value.bytes = std::move(b);
  return AAFRESULT_SUCCESS;
}

const OmBytes* ImplObject::bytes(uint16_t pid) const {
  const OmProperty* p = find(pid);
  return p ? &p->value.bytes : nullptr;
}

AAFRESULT ImplObject::setInt(uint16_t pid, int64_t value) {
  OmProperty* p = find(pid);
  ImplPropertyDef* def = p ? p->def : (_class ? _class->findPropertyByPid(pid) : nullptr);
  if (!def) return AAFRESULT_BAD_PROP;
  OmBytes b;
  // The type decides whether the value can be stored; when it refuses, the property keeps its
  // former bytes.
  if (!def->type()->integerToStored(value, b)) return AAFRESULT_ILLEGAL_VALUE;
  return store(p, def, std::move(b));
}

AAFRESULT ImplObject::getInt(uint16_t pid, int64_t* value) const {
  if (!value) return AAFRESULT_NULL_PARAM;
  const OmProperty* p = find(pid);
  if (!p) return AAFRESULT_PROP_NOT_PRESENT;
  return p->def->type()->storedInteger(p->value.bytes, value) ? AAFRESULT_SUCCESS
                                                              : AAFRESULT_BAD_TYPE;
}

AAFRESULT ImplObject::setString(uint16_t pid, aafCharacter_constptr text) {
  if (!text) return AAFRESULT_NULL_PARAM;
  OmBytes b;
  // The length limit is applied later, in store, to the encoded bytes and not to the number of
  // characters.
  omStoreString(text, b);
  return setBytes(pid, std::move(b));
}

AAFRESULT ImplObject::getString(uint16_t pid, std::wstring* text) const {
  const OmBytes* b = bytes(pid);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *text = omWideFromStored(b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

AAFRESULT ImplObject::copyString(uint16_t pid, aafCharacter* buffer, aafUInt32 bufSize) const {
  if (!buffer) return AAFRESULT_NULL_PARAM;
  std::wstring s;
  AAFRESULT r = getString(pid, &s);
  if (r) return r;
  return omCopyWide(s, buffer, bufSize);
}

// Decodes the string anew, as copyString does, so the length given holds until the property is
// next set.
AAFRESULT ImplObject::stringBufLen(uint16_t pid, aafUInt32* bufSize) const {
  if (!bufSize) return AAFRESULT_NULL_PARAM;
  std::wstring s;
  AAFRESULT r = getString(pid, &s);
  if (r) return r;
  *bufSize = omWideBufLen(s);
  return AAFRESULT_SUCCESS;
}

// All checks come before the first change, so a failure leaves the old value and every container
// pointer as they were.
AAFRESULT ImplObject::assign(ImplPropertyDef* def, OmValue value) {
  const ImplTypeDef* type = def->type();
  uint16_t form = type->storedForm();
  OmProperty* existing = find(def->pid());
  if (isStrong(form)) {
    // A single reference takes exactly one object, while vectors and sets may be empty.
    if (form == ImplTypeDef::kStrongRef && value.objects.size() != 1) return AAFRESULT_NULL_PARAM;
    const ImplClassDef* target = referencedClass(type);
    std::vector<OmBytes> keys;
    for (size_t i = 0; i < value.objects.size(); ++i) {
      ImplObject* o = value.objects[i].get();
      if (!o) return AAFRESULT_NULL_PARAM;
      if (o->session() != session()) return AAFRESULT_INVALID_OBJ;
      // An attached object is accepted just when this same property already holds it, so a vector
      // [A, B] can be set again as [B, A]. An object held by another property of this object also
      // has this as its container, but here is false for it and it is refused.
      bool here = existing && contains(existing->value.objects, o);
      if (o->_container && !(o->_container == this && here)) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
      // Walks from this object up through its containers. Holding itself or one of its ancestors
      // would close a ring of owning references, and walks like this one would not end.
      for (const ImplObject* a = this; a; a = a->_container)
        if (a == o) return AAFRESULT_INVALID_OBJ;
      // An object has one container pointer, so it cannot stand twice in one list: [A, A] is
      // refused at the second A.
      for (size_t j = 0; j < i; ++j)
        if (value.objects[j].get() == o) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
      if (target && !o->classDef()->isA(target->auid())) return AAFRESULT_NOT_IN_CLASS;
      if (form == ImplTypeDef::kStrongRefSet) {
        OmBytes k;
        if (!o->uniqueKeyBytes(k)) return AAFRESULT_INVALID_OBJ;
        // Keys are compared within the new value alone, since the old elements are replaced as a
        // whole.
        if (std::find(keys.begin(), keys.end(), k) != keys.end())
          return AAFRESULT_DUPLICATE_DEFINITION;
        keys.push_back(k);
      }
    }
    // Frees the objects that are not in the new value, then claims all that are. Going from [A, B]
    // to [B, C], A loses its container, B keeps it and C gains it.
    if (existing)
      for (auto& o : existing->value.objects)
        if (o->_container == this && !contains(value.objects, o.get())) o->_container = nullptr;
    for (const auto& o : value.objects) o->_container = this;
  } else if (form == ImplTypeDef::kData) {
    size_t s = type->storedSize();
    // A stored size of 0 skips this test, leaving just the general length limit below.
    if (s && value.bytes.size() != s) return AAFRESULT_BAD_SIZE;
    if (!fitsInProperties(def, value.bytes.size())) return AAFRESULT_BAD_SIZE;
  } else if (form == ImplTypeDef::kDataStream) {
    if (!value.stream) return AAFRESULT_BAD_TYPE;
  }
  if (!existing) existing = append(def);
  // Drops the old references last, because the loop above still reads the old list.
  existing->value = std::move(value);
  return AAFRESULT_SUCCESS;
}

AAFRESULT ImplObject::setChild(uint16_t pid, ImplObject* child) {
  ImplPropertyDef* def = _class ? _class->findPropertyByPid(pid) : nullptr;
  if (!def) return AAFRESULT_BAD_PROP;
  if (!child) return AAFRESULT_NULL_PARAM;
  // A list of one element lets assign apply the same rules as for collections and detach the child
  // that was held before.
  OmValue v;
  v.objects.push_back(child);
  return assign(def, std::move(v));
}

ImplObject* ImplObject::child(uint16_t pid) const {
  const OmProperty* p = find(pid);
  // Takes the first element, so an absent property and an empty one both give null.
  return p && !p->value.objects.empty() ? p->value.objects[0].get() : nullptr;
}

// Adds one element under the ownership rules of assign without rebuilding the list. The property
// is not touched until all checks have passed.
AAFRESULT ImplObject::insertChild(uint16_t pid, size_t index, ImplObject* c, bool checkKey) {
  if (!c) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = _class ? _class->findPropertyByPid(pid) : nullptr;
  if (!def) return AAFRESULT_BAD_PROP;
  uint16_t form = def->type()->storedForm();
  if (form != ImplTypeDef::kStrongRefVector && form != ImplTypeDef::kStrongRefSet)
    return AAFRESULT_BAD_TYPE;
  if (c->session() != session()) return AAFRESULT_INVALID_OBJ;
  // Stricter than assign: an object that is already in this very property is refused too, so
  // moving it takes a removeChild first.
  if (c->_container) return AAFRESULT_OBJECT_ALREADY_ATTACHED;
  for (const ImplObject* a = this; a; a = a->_container)
    if (a == c) return AAFRESULT_INVALID_OBJ;
  const ImplClassDef* target = referencedClass(def->type());
  if (target && !c->classDef()->isA(target->auid())) return AAFRESULT_NOT_IN_CLASS;
  OmProperty* p = find(pid);
  size_t n = p ? p->value.objects.size() : 0;
  // index may equal the count, which appends. With three elements 0 to 3 are accepted and 4 is
  // not; an absent property accepts 0 alone.
  if (index > n) return AAFRESULT_BADINDEX;
  // Compares the new key with each element's, so filling a large set this way takes quadratic
  // time; checkKey set to false avoids that and leaves uniqueness to the caller.
  if (form == ImplTypeDef::kStrongRefSet && p && checkKey) {
    OmBytes k, other;
    if (!c->uniqueKeyBytes(k)) return AAFRESULT_INVALID_OBJ;
    for (const auto& o : p->value.objects)
      if (o->uniqueKeyBytes(other) && other == k) return AAFRESULT_DUPLICATE_DEFINITION;
  }
  if (!p) p = put(pid);
  p->value.objects.insert(p->value.objects.begin() + long(index), c);
  c->_container = this;
  return AAFRESULT_SUCCESS;
}

AAFRESULT ImplObject::appendChild(uint16_t pid, ImplObject* c, bool checkKey) {
  return insertChild(pid, childCount(pid), c, checkKey);
}

AAFRESULT ImplObject::removeChild(uint16_t pid, size_t index) {
  OmProperty* p = find(pid);
  if (!p || index >= p->value.objects.size()) return AAFRESULT_BADINDEX;
  ImplObject* c = p->value.objects[index].get();
  // Must come before the erase, which destroys the property's reference; c may not exist after it.
  if (c->_container == this) c->_container = nullptr;
  p->value.objects.erase(p->value.objects.begin() + long(index));
  return AAFRESULT_SUCCESS;
}

size_t ImplObject::childCount(uint16_t pid) const {
  const OmProperty* p = find(pid);
  return p ? p->value.objects.size() : 0;
}

ImplObject* ImplObject::childAt(uint16_t pid, size_t index) const {
  const OmProperty* p = find(pid);
  // An index past the end gives null, which callers can turn into their own error, as GetSegmentAt
  // does with AAFRESULT_BADINDEX.
  return p && index < p->value.objects.size() ? p->value.objects[index].get() : nullptr;
}

// The list is a separate copy, so the property may change during a walk over it, but its plain
// pointers do not keep the objects alive.
std::vector<ImplObject*> ImplObject::childList(uint16_t pid) const {
  std::vector<ImplObject*> v;
  if (const OmProperty* p = find(pid))
    for (const auto& o : p->value.objects) v.push_back(o.get());
  return v;
}

const std::vector<OmRef<ImplObject>>& ImplObject::children(uint16_t pid) const {
  // Static, so that the reference returned for an absent property stays valid. For a present one
  // the reference is into the property and ends with it.
  static const std::vector<OmRef<ImplObject>> none;
  const OmProperty* p = find(pid);
  return p ? p->value.objects : none;
}

AAFRESULT ImplObject::setEmptyCollection(uint16_t pid) {
  // put returns a property that is already present as it stands, elements included.
  OmProperty* p = put(pid);
  return p ? AAFRESULT_SUCCESS : AAFRESULT_BAD_PROP;
}

AAFRESULT ImplObject::setWeakKey(uint16_t pid, const aafUID_t& key) { return setPod(pid, key); }

AAFRESULT ImplObject::getWeakKey(uint16_t pid, aafUID_t* key) const { return getPod(pid, key); }

AAFRESULT ImplObject::setDefinition(uint16_t pid, ImplDefObject* def) {
  if (!def) return AAFRESULT_NULL_PARAM;
  if (def->session() != session()) return AAFRESULT_INVALID_OBJ;
  aafUID_t id;
  AAFRESULT r = def->GetAUID(&id);
  if (r) return r;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  // Registration comes before the key is stored, so that a failure leaves the property as it was
  // and does not store a key the dictionary cannot resolve.
  r = d->ensureRegistered(def);
  if (r) return r;
  return setWeakKey(pid, id);
}

ImplDefObject* ImplObject::definition(uint16_t pid) const {
  const OmProperty* p = find(pid);
  ImplDictionary* d = dictionary();
  // A key is 16 bytes long; a value of another size gives null instead of a partly filled key.
  if (!p || !d || p->value.bytes.size() != 16) return nullptr;
  aafUID_t key;
  std::copy(p->value.bytes.begin(), p->value.bytes.end(), reinterpret_cast<uint8_t*>(&key));
  const ImplTypeDef* t = p->def->type()->resolved();
  // A reference into one of the dictionary's sets names a definition of it
  // (found without asking what the object found is).
  const std::vector<uint16_t>& path = t->targetPath();
  // In such a path the third element is the id of the set to search; other paths go to the general
  // resolver.
  if (path.size() == 3 && path[0] == 0x0002 && path[1] == PID_Header_Dictionary)
    return d->lookupDefinition(path[2], key);
  return implCast<ImplDefObject>(d->resolveWeakReference(path, key));
}

// --- IAAFObject -----------------------------------------------------------------

ImplPropertyDef* ImplObject::propertyDef(IAAFPropertyDef* pPropDef) const {
  auto* def = implCast<ImplPropertyDef>(pPropDef);
  if (!def || !_class) return nullptr;
  // The class must hold this very definition object. Another object with the same identifier is
  // refused, which callers report as AAFRESULT_BAD_PROP.
  return _class->findProperty(def->auid()) == def ? def : nullptr;
}

HRESULT ImplObject::GetDefinition(IAAFClassDef** ppClassDef) {
  if (!ppClassDef) return AAFRESULT_NULL_PARAM;
  return omQueryInterface(_class, IID_IAAFClassDef, reinterpret_cast<void**>(ppClassDef));
}

HRESULT ImplObject::GetProperties(IEnumAAFProperties** ppEnum) {
  if (!ppEnum) return AAFRESULT_NULL_PARAM;
  std::vector<IAAFProperty*> items;
  for (const OmProperty& p : _properties) {
    auto* prop = new ImplProperty(p.def, p.value);
    // The list holds its own reference to each wrapper while the enumerator is made. The loop at
    // the end gives these back on failure too, so the wrappers do not leak.
    prop->AddRef();
    items.push_back(prop);
  }
  AAFRESULT r =
      omMakeEnumerator<IEnumAAFProperties, IAAFProperty>(IID_IEnumAAFProperties, items, ppEnum);
  for (IAAFProperty* p : items) p->Release();
  return r;
}

HRESULT ImplObject::CountProperties(aafUInt32* pCount) {
  if (!pCount) return AAFRESULT_NULL_PARAM;
  *pCount = aafUInt32(_properties.size());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplObject::GetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue** ppPropVal) {
  if (!pPropDef || !ppPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = propertyDef(pPropDef);
  if (!def) return AAFRESULT_BAD_PROP;
  const OmProperty* p = find(def->pid());
  if (!p) return AAFRESULT_PROP_NOT_PRESENT;
  auto* pv = new ImplPropertyValue(def->type(), p->value);
  return omQueryInterface(pv, IID_IAAFPropertyValue, reinterpret_cast<void**>(ppPropVal));
}

HRESULT ImplObject::SetPropertyValue(IAAFPropertyDef* pPropDef, IAAFPropertyValue* pPropVal) {
  if (!pPropDef || !pPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = propertyDef(pPropDef);
  if (!def) return AAFRESULT_BAD_PROP;
  auto* pv = implCast<ImplPropertyValue>(pPropVal);
  // Compares the resolved types, so two type definitions that resolve to the same one are
  // interchangeable here.
  if (!pv || pv->type()->resolved() != def->type()->resolved()) return AAFRESULT_BAD_TYPE;
  // A unique identifier can be set while absent but not replaced: sets compare keys when an object
  // is attached, and would not notice a later change that made two equal.
  if (def->unique() && has(def->pid())) return AAFRESULT_NOT_WRITEABLE;
  return assign(def, pv->value());
}

HRESULT ImplObject::IsPropertyPresent(IAAFPropertyDef* pPropDef, aafBoolean_t* pResult) {
  if (!pPropDef || !pResult) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = propertyDef(pPropDef);
  if (!def) return AAFRESULT_BAD_PROP;
  *pResult = has(def->pid()) ? kAAFTrue : kAAFFalse;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplObject::RemoveOptionalProperty(IAAFPropertyDef* pPropDef) {
  if (!pPropDef) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = propertyDef(pPropDef);
  if (!def) return AAFRESULT_BAD_PROP;
  // A required property is reported with the same code as one the class does not define.
  if (!def->optional()) return AAFRESULT_BAD_PROP;
  if (!has(def->pid())) return AAFRESULT_PROP_NOT_PRESENT;
  remove(def->pid());
  return AAFRESULT_SUCCESS;
}

HRESULT ImplObject::CreateOptionalPropertyValue(IAAFPropertyDef* pPropDef,
                                                IAAFPropertyValue** ppPropVal) {
  if (!pPropDef || !ppPropVal) return AAFRESULT_NULL_PARAM;
  ImplPropertyDef* def = propertyDef(pPropDef);
  if (!def) return AAFRESULT_BAD_PROP;
  if (!def->optional()) return AAFRESULT_BAD_PROP;
  if (has(def->pid())) return AAFRESULT_PROP_ALREADY_PRESENT;
  // The object itself is not changed: the new value becomes a property when the caller passes it
  // to SetPropertyValue.
  OmValue v;
  // Data start as zero bytes of the type's stored size, so a 4-byte type gets four; a stored size
  // of 0 gives an empty value.
  if (def->type()->isData()) v.bytes.assign(def->type()->storedSize(), 0);
  auto* pv = new ImplPropertyValue(def->type(), v);
  return omQueryInterface(pv, IID_IAAFPropertyValue, reinterpret_cast<void**>(ppPropVal));
}

HRESULT ImplObject::GetDictionary(IAAFDictionary** ppDictionary) {
  if (!ppDictionary) return AAFRESULT_NULL_PARAM;
  ImplDictionary* d = dictionary();
  if (!d) return AAFRESULT_NOT_OPEN;
  return omQueryInterface(d, IID_IAAFDictionary,
                          reinterpret_cast<void**>(ppDictionary));
}
