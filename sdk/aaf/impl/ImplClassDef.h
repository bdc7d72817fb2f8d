#pragma once
// A class definition: its parent, whether it is concrete, and its own
// property definitions (the baseline ones, then those registered at run time).

#include <cstdint>
#include <vector>

#include "sdk/aaf/impl/ImplMetaDefinition.h"

class ImplObject;
class ImplPropertyDef;
class ImplTypeDef;
class OmSession;

class ImplClassDef : public ImplMetaDefinition, public IAAFClassDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplClassDef(OmSession* session) : ImplMetaDefinition(session) {}

  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override {
    return ImplMetaDefinition::GetName(pName, bufSize);
  }
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override {
    return ImplMetaDefinition::GetNameBufLen(pBufSize);
  }

  AAFMETHOD(Initialize)(aafUID_constref classID, IAAFClassDef* pParentClass,
                        aafCharacter_constptr pClassName, aafBoolean_t isConcrete) override;
  AAFMETHOD(GetPropertyDefs)(IEnumAAFPropertyDefs** ppEnum) override;
  AAFMETHOD(CountPropertyDefs)(aafUInt32* pCount) override;
  AAFMETHOD(RegisterNewPropertyDef)(aafUID_constref id, aafCharacter_constptr pName,
                                    IAAFTypeDef* pTypeDef, aafBoolean_t isOptional,
                                    aafBoolean_t isUniqueIdentifier,
                                    IAAFPropertyDef** ppPropDef) override;
  AAFMETHOD(RegisterOptionalPropertyDef)(aafUID_constref id, aafCharacter_constptr pName,
                                         IAAFTypeDef* pTypeDef,
                                         IAAFPropertyDef** ppPropDef) override;
  AAFMETHOD(LookupPropertyDef)(aafUID_constref propID, IAAFPropertyDef** ppPropDef) override;
  AAFMETHOD(GetParent)(IAAFClassDef** ppClassDef) override;
  AAFMETHOD(IsConcrete)(aafBoolean_t* pResult) override;
  AAFMETHOD(IsRoot)(aafBoolean_t* pIsRoot) override;
  AAFMETHOD(IsUniquelyIdentified)(aafBoolean_t* pIsUniquelyIdentified) override;
  AAFMETHOD(GetUniqueIdentifier)(IAAFPropertyDef** ppUniqueIdentifier) override;
  AAFMETHOD(CreateInstance)(REFIID riid, IUnknown** ppvObject) override;

  void setBaseline(const aafUID_t& id, const std::wstring& name, ImplClassDef* parent,
                   bool concrete);
  void addProperty(ImplPropertyDef* property);

  ImplClassDef* parent() const { return _parent; }
  bool concrete() const { return _concrete; }
  const std::vector<ImplPropertyDef*>& ownProperties() const { return _properties; }
  // Properties of this class and its ancestors, the root's first.
  std::vector<ImplPropertyDef*> allProperties() const;
  ImplPropertyDef* findProperty(const aafUID_t& id) const;
  ImplPropertyDef* findPropertyByPid(uint16_t pid) const;
  // What makes the objects of the class: the factory's choice for it (by the
  // class or its nearest ancestor it knows), kept once it was made.
  typedef ImplObject* (*ObjectMaker)(OmSession*);
  bool objectMakerKnown() const { return _objectMakerKnown; }
  ObjectMaker objectMaker() const { return _objectMaker; }
  void setObjectMaker(ObjectMaker maker) const {
    _objectMaker = maker;
    _objectMakerKnown = true;
  }
  // The dictionary's set that definitions of the class belong in (0: none),
  // kept once it was found.
  bool dictionarySetKnown() const { return _dictionarySetKnown; }
  uint16_t dictionarySet() const { return _dictionarySet; }
  void setDictionarySet(uint16_t set) const {
    _dictionarySet = set;
    _dictionarySetKnown = true;
  }
  // How many properties the objects of the class held at most so far: what
  // a new object's list of properties is made room for at once.
  size_t propertyCountHint() const { return _propertyCountHint; }
  void notePropertyCount(size_t count) {
    if (count > _propertyCountHint) _propertyCountHint = count;
  }
  ImplPropertyDef* uniqueKey() const;
  bool isA(const aafUID_t& classId) const;
  int depth() const;
  // Holds a property that only the file's MetaDictionary describes.
  bool hasDynamicProperties() const;

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  AAFRESULT registerProperty(aafUID_constref id, aafCharacter_constptr pName,
                             IAAFTypeDef* pTypeDef, bool optional, bool unique,
                             IAAFPropertyDef** ppPropDef);

  // Every property of the class and its ancestors by local id, in a small
  // hash table (the ids packed, so that a lookup reads one cache line), made
  // on first use and again after any class of any file changed its
  // properties or parent.
  void indexProperties() const;

  ImplClassDef* _parent = nullptr;
  bool _concrete = false;
  std::vector<ImplPropertyDef*> _properties;
  // Open addressing: a slot's pid (0 when empty) and its definition, in a
  // power-of-two table at most half full.
  mutable std::vector<uint16_t> _indexPids;
  mutable std::vector<ImplPropertyDef*> _indexDefs;
  mutable uint32_t _indexGeneration = 0;
  size_t _propertyCountHint = 0;
  mutable ObjectMaker _objectMaker = nullptr;
  mutable bool _objectMakerKnown = false;
  mutable uint16_t _dictionarySet = 0;
  mutable bool _dictionarySetKnown = false;
};
