/*
 * Reads and writes the properties that components share: a length, a reference to a data
 * definition, and two child lists for KLV data and user comments. Values go straight to the
 * property store of ImplObject, so there are no member copies to keep in step. The interface
 * getters report a missing property as an error, while the internal accessors length and dataDefId
 * drop the error and return a default. Derived classes set up the first two properties through
 * initializeComponent.
 */
#include "sdk/aaf/impl/ImplComponent.h"

#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplKLVData.h"
#include "sdk/aaf/impl/ImplTaggedValue.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/om/OmText.h"

void* ImplComponent::queryInterface(REFIID riid) {
  if (riid == IID_IAAFComponent) return static_cast<IAAFComponent*>(this);
  return ImplObject::queryInterface(riid);
}

aafLength_t ImplComponent::length() const {
  // Preset because the result of getPod is ignored: this is the value left when there is no
  // length.
  aafLength_t l = -1;
  getPod(PID_Component_Length, &l);
  return l;
}

aafUID_t ImplComponent::dataDefId() const {
  aafUID_t id{};
  // A missing reference isn't reported here, so a caller that must tell it apart asks hasDataDef
  // first.
  getWeakKey(PID_Component_DataDefinition, &id);
  return id;
}

bool ImplComponent::isTransition() const { return classDef()->isA(kAAFClassID_Transition); }

// Sets the data definition first and stops at the first error. A null length means that the length
// property is left as it is, not set to zero.
AAFRESULT ImplComponent::initializeComponent(IAAFDataDef* pDataDef, const aafLength_t* length) {
  AAFRESULT r = SetDataDef(pDataDef);
  if (!r && length) r = SetLength(*length);
  return r;
}

HRESULT ImplComponent::SetLength(aafLength_constref length) {
  return setPod(PID_Component_Length, length);
}

HRESULT ImplComponent::GetLength(aafLength_t* pLength) { return getPod(PID_Component_Length, pLength); }

HRESULT ImplComponent::SetDataDef(IAAFDataDef* pDataDef) {
  auto* d = implCast<ImplDataDef>(pDataDef);
  if (!d) return AAFRESULT_NULL_PARAM;
  return setDefinition(PID_Component_DataDefinition, d);
}

HRESULT ImplComponent::GetDataDef(IAAFDataDef** ppDatadef) {
  if (!ppDatadef) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = definition(PID_Component_DataDefinition);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFDataDef, reinterpret_cast<void**>(ppDatadef));
}

HRESULT ImplComponent::AppendKLVData(IAAFKLVData* pData) {
  auto* k = implCast<ImplKLVData>(pData);
  if (!k) return AAFRESULT_NULL_PARAM;
  return appendChild(PID_Component_KLVData, k);
}

HRESULT ImplComponent::CountKLVData(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_Component_KLVData));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplComponent::GetKLVData(IEnumAAFKLVData** ppEnum) {
  std::vector<IAAFKLVData*> items;
  // The unchecked cast relies on AppendKLVData, which lets nothing but ImplKLVData into this list;
  // another way of filling it must keep to that.
  for (ImplObject* o : childList(PID_Component_KLVData)) items.push_back(static_cast<ImplKLVData*>(o));
  return omMakeEnumerator<IEnumAAFKLVData, IAAFKLVData>(IID_IEnumAAFKLVData, items, ppEnum);
}

// Adds a new tagged value on each call without looking for the name, so appending the same name
// twice leaves two comments.
HRESULT ImplComponent::AppendComment(aafCharacter_constptr pName, aafCharacter_constptr pValue) {
  if (!pName || !pValue) return AAFRESULT_NULL_PARAM;
  // This copy must live until Initialize has returned, since the buffer passed below points into
  // it.
  std::wstring v = omWide(pValue);
  OmRef<ImplObject> obj = omNewObject(session(), kAAFClassID_TaggedValue);
  auto* t = static_cast<ImplTaggedValue*>(obj.get());
  // The size includes the terminating null: "abc" is passed as 4 characters, and an empty value
  // still as one.
  AAFRESULT r = t->Initialize(pName, session()->typeDef(kAAFTypeID_String)->asTypeDef(),
                              aafUInt32((v.size() + 1) * sizeof(aafCharacter)),
                              reinterpret_cast<aafDataBuffer_t>(const_cast<wchar_t*>(v.c_str())));
  // The tagged value joins the list only after it was initialized, so a failure leaves the
  // comments unchanged.
  if (!r) r = appendChild(PID_Component_UserComments, t);
  return r;
}

HRESULT ImplComponent::CountComments(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_Component_UserComments));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplComponent::GetComments(IEnumAAFTaggedValues** ppEnum) {
  std::vector<IAAFTaggedValue*> items;
  for (ImplObject* o : childList(PID_Component_UserComments))
    items.push_back(static_cast<ImplTaggedValue*>(o));
  return omMakeEnumerator<IEnumAAFTaggedValues, IAAFTaggedValue>(IID_IEnumAAFTaggedValues, items,
                                                                 ppEnum);
}
