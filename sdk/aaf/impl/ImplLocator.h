#pragma once
// A locator: where essence lies. The path is the URL of a network locator
// or the name of a text locator.

#include "sdk/aaf/impl/ImplObject.h"

class ImplLocator : public ImplObject, public IAAFLocator {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplLocator(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(SetPath)(aafCharacter_constptr pPath) override;
  AAFMETHOD(GetPath)(aafCharacter* pPath, aafUInt32 bufSize) override;
  AAFMETHOD(GetPathBufLen)(aafUInt32* pBufSize) override;

 private:
  uint16_t pathPid() const;

 protected:
  void* queryInterface(REFIID riid) override;
};
