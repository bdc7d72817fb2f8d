#pragma once
// The file's dictionary: the definition sets (data, operation, parameter,
// codec, container, interpolation ...) and the access to the class and type
// definitions of the session.
//
// The baseline data, container, interpolation and codec definitions are
// known without registration: looking one up adds it to the file, as the
// AAF SDK does. Operation and parameter definitions are registered by the
// caller.

#include <map>
#include <unordered_map>
#include <vector>

#include "sdk/aaf/impl/ImplIdHash.h"
#include "sdk/aaf/impl/ImplObject.h"

class ImplDefObject;

class ImplDictionary : public ImplObject, public IAAFDictionary {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplDictionary(OmSession* session);

  void initDefaults() override;

  AAFMETHOD(CreateInstance)(aafUID_constref classId, REFIID riid, IUnknown** ppvObject) override;
  AAFMETHOD(CreateMetaInstance)(aafUID_constref classId, REFIID riid,
                                IUnknown** ppMetaObject) override;
  AAFMETHOD(RegisterClassDef)(IAAFClassDef* pClassDef) override;
  AAFMETHOD(LookupClassDef)(aafUID_constref classId, IAAFClassDef** ppClassDef) override;
  AAFMETHOD(GetClassDefs)(IEnumAAFClassDefs** ppEnum) override;
  AAFMETHOD(CountClassDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterTypeDef)(IAAFTypeDef* pTypeDef) override;
  AAFMETHOD(LookupTypeDef)(aafUID_constref typeId, IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(GetTypeDefs)(IEnumAAFTypeDefs** ppEnum) override;
  AAFMETHOD(CountTypeDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterDataDef)(IAAFDataDef* pDataDef) override;
  AAFMETHOD(LookupDataDef)(aafUID_constref dataDefId, IAAFDataDef** ppDataDef) override;
  AAFMETHOD(GetDataDefs)(IEnumAAFDataDefs** ppEnum) override;
  AAFMETHOD(CountDataDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterOperationDef)(IAAFOperationDef* pOperationDef) override;
  AAFMETHOD(LookupOperationDef)(aafUID_constref operationId,
                                IAAFOperationDef** ppOperationDef) override;
  AAFMETHOD(GetOperationDefs)(IEnumAAFOperationDefs** ppEnum) override;
  AAFMETHOD(CountOperationDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterParameterDef)(IAAFParameterDef* pParmDef) override;
  AAFMETHOD(LookupParameterDef)(aafUID_constref parameterId, IAAFParameterDef** ppParmDef) override;
  AAFMETHOD(GetParameterDefs)(IEnumAAFParameterDefs** ppEnum) override;
  AAFMETHOD(CountParameterDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterCodecDef)(IAAFCodecDef* pCodecDef) override;
  AAFMETHOD(LookupCodecDef)(aafUID_constref codecId, IAAFCodecDef** ppCodecDef) override;
  AAFMETHOD(GetCodecDefs)(IEnumAAFCodecDefs** ppEnum) override;
  AAFMETHOD(CountCodecDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterContainerDef)(IAAFContainerDef* pContainerDef) override;
  AAFMETHOD(LookupContainerDef)(aafUID_constref containerId,
                                IAAFContainerDef** ppContainerDef) override;
  AAFMETHOD(GetContainerDefs)(IEnumAAFContainerDefs** ppEnum) override;
  AAFMETHOD(CountContainerDefs)(aafUInt32* pResult) override;
  AAFMETHOD(RegisterInterpolationDef)(IAAFInterpolationDef* pInterpolationDef) override;
  AAFMETHOD(LookupInterpolationDef)(aafUID_constref interpolationId,
                                    IAAFInterpolationDef** ppInterpolationDef) override;
  AAFMETHOD(GetInterpolationDefs)(IEnumAAFInterpolationDefs** ppEnum) override;
  AAFMETHOD(CountInterpolationDefs)(aafUInt32* pResult) override;

  // A registered definition of a set (PID_Dictionary_*), or null.
  ImplDefObject* findDefinition(uint16_t setPid, const aafUID_t& id) const;
  // As findDefinition, adding a baseline definition to the file when needed.
  ImplDefObject* lookupDefinition(uint16_t setPid, const aafUID_t& id);
  AAFRESULT registerDefinition(ImplDefObject* def);
  // Makes sure the dictionary holds a definition of def's identifier.
  AAFRESULT ensureRegistered(ImplDefObject* def);
  // The target of a weak reference: the set named by its property path
  // from the root and the key of the target.
  ImplUnknown* resolveWeakReference(const std::vector<uint16_t>& path, const aafUID_t& key);
  ImplUnknown* resolveWeakReference(const std::vector<uint16_t>& path, const uint8_t* key,
                                    size_t keySize);

  // The set a definition of this class belongs to; 0 when none.
  static uint16_t setOf(const ImplClassDef* classDef);
  static uint16_t findSetOf(const ImplClassDef* classDef);

 protected:
  ~ImplDictionary() override;
  void* queryInterface(REFIID riid) override;

 private:
  ImplDefObject* createBaseline(uint16_t setPid, const aafUID_t& id);
  AAFRESULT handOutDefinition(uint16_t setPid, const aafUID_t& id, REFIID riid, void** out);
  template <class E, class T>
  AAFRESULT enumerate(uint16_t setPid, const IID& enumIid, const IID& itemIid, E** ppEnum);

  std::map<uint16_t, std::unordered_map<aafUID_t, ImplDefObject*, AafUidHash>> _index;
};
