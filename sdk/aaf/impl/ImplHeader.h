#pragma once
// The file's header: byte order, version, identifications, the content
// storage (mobs and essence data, indexed by mob id) and the dictionary.

#include <map>
#include <unordered_map>

#include "sdk/aaf/impl/ImplIdHash.h"
#include "sdk/aaf/impl/ImplObject.h"

class ImplMob;
class ImplEssenceData;
class ImplIdentification;

class ImplHeader : public ImplObject, public IAAFHeader2 {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplHeader(OmSession* session);

  AAFMETHOD(LookupMob)(aafMobID_constref mobID, IAAFMob** ppMob) override;
  AAFMETHOD(CountMobs)(aafMobKind_t mobKind, aafNumSlots_t* pResult) override;
  AAFMETHOD(GetMobs)(aafSearchCrit_t* pSearchCriteria, IEnumAAFMobs** ppEnum) override;
  AAFMETHOD(AddMob)(IAAFMob* pMob) override;
  AAFMETHOD(RemoveMob)(IAAFMob* pMob) override;
  AAFMETHOD(CountEssenceData)(aafUInt32* pResult) override;
  AAFMETHOD(IsEssenceDataPresent)(aafMobID_constref fileMobID, aafUID_constref fileFormat,
                                  aafBoolean_t* pResult) override;
  AAFMETHOD(EnumEssenceData)(IEnumAAFEssenceData** ppEnum) override;
  AAFMETHOD(AddEssenceData)(IAAFEssenceData* pEssenceData) override;
  AAFMETHOD(RemoveEssenceData)(IAAFEssenceData* pEssenceData) override;
  AAFMETHOD(LookupEssenceData)(aafMobID_constref mobID, IAAFEssenceData** ppEssenceData) override;
  AAFMETHOD(GetDictionary)(IAAFDictionary** ppDictionary) override;
  AAFMETHOD(GetLastIdentification)(IAAFIdentification** ppIdentification) override;
  AAFMETHOD(CountIdentifications)(aafUInt32* pResult) override;
  AAFMETHOD(GetIdentifications)(IEnumAAFIdentifications** ppEnum) override;
  AAFMETHOD(GetIdentificationAt)(aafUInt32 index, IAAFIdentification** ppIdentification) override;
  AAFMETHOD(GetRefImplVersion)(aafProductVersion_t* pVersion) override;
  AAFMETHOD(GetFileRevision)(aafVersionType_t* pRevision) override;
  AAFMETHOD(GetLastModified)(aafTimeStamp_t* pTimeStamp) override;
  AAFMETHOD(GetPrimaryMob)(IAAFMob** ppPrimaryMob) override;
  AAFMETHOD(SetPrimaryMob)(IAAFMob* pPrimaryMob) override;
  AAFMETHOD(GetOperationalPattern)(aafUID_t* pPattern) override;
  AAFMETHOD(SetOperationalPattern)(aafUID_constref pattern) override;
  AAFMETHOD(UpdateEssenceContainers)() override;
  AAFMETHOD(CountEssenceContainers)(aafUInt32* pCount) override;
  AAFMETHOD(GetEssenceContainers)(aafUInt32 maxCount, aafUID_t* pContainers) override;
  AAFMETHOD(IsEssenceContainerPresent)(aafUID_constref container, aafBoolean_t* pResult) override;

  // Builds the header of a new file: content storage, dictionary, byte
  // order, version and the first identification.
  AAFRESULT setUp(const aafProductIdentification_t& ident);
  // A new identification for a save (date and generation).
  void stampForSave();

  ImplMob* findMob(const aafMobID_t& id) const;
  ImplEssenceData* findEssenceData(const aafMobID_t& id) const;
  // Keeps the indexes right when a held mob or essence data changes its id;
  // AAFRESULT_DUPLICATE_MOBID when the new id is taken.
  AAFRESULT mobIdChanging(ImplMob* mob, const aafMobID_t& from, const aafMobID_t& to);
  AAFRESULT essenceIdChanging(ImplEssenceData* data, const aafMobID_t& from, const aafMobID_t& to);
  bool holds(const ImplMob* mob) const;
  ImplObject* content() const;
  std::vector<ImplMob*> mobs() const;

  static bool mobIsKind(ImplMob* mob, aafMobKind_t kind);

 protected:
  ~ImplHeader() override;
  void* queryInterface(REFIID riid) override;

 private:
  std::unordered_map<aafMobID_t, ImplMob*, AafMobIdHash> _mobs;
  std::unordered_map<aafMobID_t, ImplEssenceData*, AafMobIdHash> _essence;
};
