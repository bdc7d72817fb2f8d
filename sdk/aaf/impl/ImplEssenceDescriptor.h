/*
 * Declares the base descriptor, whose own content is an ordered list of locators that can be
 * counted, changed by index and enumerated.
 */
#pragma once
// An essence descriptor: what the essence of a source mob is, and its locators.

#include "sdk/aaf/impl/ImplObject.h"

class ImplEssenceDescriptor : public ImplObject, public IAAFEssenceDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplEssenceDescriptor(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(CountLocators)(aafUInt32* pResult) override;
  AAFMETHOD(AppendLocator)(IAAFLocator* pLocator) override;
  AAFMETHOD(PrependLocator)(IAAFLocator* pLocator) override;
  AAFMETHOD(InsertLocatorAt)(aafUInt32 index, IAAFLocator* pLocator) override;
  AAFMETHOD(GetLocatorAt)(aafUInt32 index, IAAFLocator** ppLocator) override;
  AAFMETHOD(RemoveLocatorAt)(aafUInt32 index) override;
  // The enumerator shows the list as it was at this call; later inserts and removals do not reach
  // it.
  AAFMETHOD(GetLocators)(IEnumAAFLocators** ppEnum) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
