#pragma once
// An AAF object: its class and the values of its present properties, kept
// in insertion order (the store writes them in declaration order).
//
// Strong references own their objects: an object is held by at most one
// property of one object (its container); attaching it elsewhere fails with
// AAFRESULT_OBJECT_ALREADY_ATTACHED. Weak references hold the key of the
// object they name.

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/aaf/impl/ImplUnknown.h"
#include "sdk/aaf/om/OmRef.h"
#include "sdk/aaf/om/OmSession.h"
#include "sdk/aaf/om/OmValue.h"

class ImplClassDef;
class ImplDefObject;
class ImplDictionary;
class ImplPropertyDef;

struct OmProperty {
  ImplPropertyDef* def;
  OmValue value;
  uint16_t pid;  // the definition's, kept beside the value for lookups by pid
};

class ImplObject : public ImplUnknown, public IAAFObject {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplObject(OmSession* session);

  AAFMETHOD(GetDefinition)(IAAFClassDef** ppClassDef) override;
  AAFMETHOD(GetProperties)(IEnumAAFProperties** ppEnum) override;
  AAFMETHOD(CountProperties)(aafUInt32* pCount) override;
  AAFMETHOD(GetPropertyValue)(IAAFPropertyDef* pPropDef, IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(SetPropertyValue)(IAAFPropertyDef* pPropDef, IAAFPropertyValue* pPropVal) override;
  AAFMETHOD(IsPropertyPresent)(IAAFPropertyDef* pPropDef, aafBoolean_t* pResult) override;
  AAFMETHOD(RemoveOptionalProperty)(IAAFPropertyDef* pPropDef) override;
  AAFMETHOD(CreateOptionalPropertyValue)(IAAFPropertyDef* pPropDef,
                                         IAAFPropertyValue** ppPropVal) override;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) override;

  // Set once by the factory, then initDefaults gives required properties
  // the values a new object of the class starts with.
  void setClass(ImplClassDef* classDef) { _class = classDef; }
  virtual void initDefaults() {}

  OmSession* session() const { return _session.get(); }
  ImplClassDef* classDef() const { return _class; }
  ImplObject* container() const { return _container; }
  const std::vector<OmProperty>& properties() const { return _properties; }
  // The stored bytes of the object's unique identifier (MobID, AUID ...).
  bool uniqueKeyBytes(OmBytes& out) const;
  ImplDictionary* dictionary() const;

  // Property access by local id, for the implementations of the interfaces.
  const OmProperty* find(uint16_t pid) const;
  OmProperty* find(uint16_t pid);
  bool has(uint16_t pid) const { return find(pid) != nullptr; }
  void remove(uint16_t pid);
  AAFRESULT setBytes(uint16_t pid, OmBytes bytes);
  // The same of size bytes at data, copied into the property's value.
  AAFRESULT setRaw(uint16_t pid, const void* data, size_t size);
  const OmBytes* bytes(uint16_t pid) const;
  // Integers and enumerations, converted to the property's stored size.
  AAFRESULT setInt(uint16_t pid, int64_t value);
  AAFRESULT getInt(uint16_t pid, int64_t* value) const;
  // Values whose native layout is their stored form (aafUID_t, aafMobID_t,
  // aafRational_t, aafTimeStamp_t).
  template <class T>
  AAFRESULT setPod(uint16_t pid, const T& value) {
    return setRaw(pid, &value, sizeof value);
  }
  template <class T>
  AAFRESULT getPod(uint16_t pid, T* value) const {
    if (!value) return AAFRESULT_NULL_PARAM;
    const OmBytes* b = bytes(pid);
    if (!b) return AAFRESULT_PROP_NOT_PRESENT;
    if (b->size() != sizeof(T)) return AAFRESULT_BAD_SIZE;
    std::copy(b->begin(), b->end(), reinterpret_cast<uint8_t*>(value));
    return AAFRESULT_SUCCESS;
  }
  AAFRESULT setString(uint16_t pid, aafCharacter_constptr text);
  AAFRESULT getString(uint16_t pid, std::wstring* text) const;
  AAFRESULT copyString(uint16_t pid, aafCharacter* buffer, aafUInt32 bufSize) const;
  AAFRESULT stringBufLen(uint16_t pid, aafUInt32* bufSize) const;

  // Strong references (singletons, vectors and sets).
  AAFRESULT setChild(uint16_t pid, ImplObject* child);
  ImplObject* child(uint16_t pid) const;
  // Sets check the new element's key against the others unless the caller
  // (which keeps its own index) has done so.
  AAFRESULT insertChild(uint16_t pid, size_t index, ImplObject* child, bool checkKey = true);
  AAFRESULT appendChild(uint16_t pid, ImplObject* child, bool checkKey = true);
  AAFRESULT removeChild(uint16_t pid, size_t index);
  size_t childCount(uint16_t pid) const;
  ImplObject* childAt(uint16_t pid, size_t index) const;
  std::vector<ImplObject*> childList(uint16_t pid) const;
  // The objects of a strong-reference property where they are held (none
  // when it is absent), for walks that make no list of their own.
  const std::vector<OmRef<ImplObject>>& children(uint16_t pid) const;
  // A vector property that is present but empty.
  AAFRESULT setEmptyCollection(uint16_t pid);

  // Weak references to definitions of the dictionary; setting one registers
  // the definition when the dictionary does not hold it yet.
  AAFRESULT setDefinition(uint16_t pid, ImplDefObject* def);
  ImplDefObject* definition(uint16_t pid) const;
  AAFRESULT setWeakKey(uint16_t pid, const aafUID_t& key);
  AAFRESULT getWeakKey(uint16_t pid, aafUID_t* key) const;

 protected:
  ~ImplObject() override;
  void* queryInterface(REFIID riid) override;

  // Replaces (or sets) the value of a property, checking the rules of
  // strong references.
  AAFRESULT assign(ImplPropertyDef* def, OmValue value);

 private:
  OmProperty* put(uint16_t pid);
  OmProperty* append(ImplPropertyDef* def);
  // Sets the bytes of a property that p holds (or, when null, that def
  // defines and the object does not hold yet).
  AAFRESULT store(OmProperty* p, ImplPropertyDef* def, OmBytes&& b);
  ImplPropertyDef* propertyDef(IAAFPropertyDef* pPropDef) const;

  OmRef<OmSession> _session;
  ImplClassDef* _class = nullptr;
  std::vector<OmProperty> _properties;
  ImplObject* _container = nullptr;
};
