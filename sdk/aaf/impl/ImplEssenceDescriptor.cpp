/*
 * Keeps the locators of a descriptor as an ordered list of child objects under one property.
 * Appending and prepending both go through InsertLocatorAt, so the check of the incoming pointer
 * is made in one place. Reading goes by index or through an enumerator over a snapshot of the
 * list.
 */
#include "sdk/aaf/impl/ImplEssenceDescriptor.h"

#include "sdk/aaf/impl/ImplEnumerator.h"
#include "sdk/aaf/impl/ImplLocator.h"

void* ImplEssenceDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEssenceDescriptor) return static_cast<IAAFEssenceDescriptor*>(this);
  return ImplObject::queryInterface(riid);
}

HRESULT ImplEssenceDescriptor::CountLocators(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  *p = aafUInt32(childCount(PID_EssenceDescriptor_Locator));
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceDescriptor::InsertLocatorAt(aafUInt32 index, IAAFLocator* pLocator) {
  auto* l = implCast<ImplLocator>(pLocator);
  if (!l) return AAFRESULT_NULL_PARAM;
  return insertChild(PID_EssenceDescriptor_Locator, index, l);
}

HRESULT ImplEssenceDescriptor::AppendLocator(IAAFLocator* p) {
  // The current count is the index just past the last locator; with 3 present the new one goes in
  // at 3.
  return InsertLocatorAt(aafUInt32(childCount(PID_EssenceDescriptor_Locator)), p);
}

HRESULT ImplEssenceDescriptor::PrependLocator(IAAFLocator* p) { return InsertLocatorAt(0, p); }

HRESULT ImplEssenceDescriptor::GetLocatorAt(aafUInt32 index, IAAFLocator** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* l = childAt(PID_EssenceDescriptor_Locator, index);
  if (!l) return AAFRESULT_BADINDEX;
  return omQueryInterface(l, IID_IAAFLocator, reinterpret_cast<void**>(pp));
}

HRESULT ImplEssenceDescriptor::RemoveLocatorAt(aafUInt32 index) {
  return removeChild(PID_EssenceDescriptor_Locator, index);
}

HRESULT ImplEssenceDescriptor::GetLocators(IEnumAAFLocators** ppEnum) {
  std::vector<IAAFLocator*> items;
  // The cast relies on the property holding nothing but ImplLocator objects. The pointers gathered
  // here are borrowed; the enumerator copies the list and takes its own references before items
  // goes away.
  for (ImplObject* o : childList(PID_EssenceDescriptor_Locator))
    items.push_back(static_cast<ImplLocator*>(o));
  return omMakeEnumerator<IEnumAAFLocators, IAAFLocator>(IID_IEnumAAFLocators, items, ppEnum);
}
