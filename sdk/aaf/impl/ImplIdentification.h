#pragma once
// The identification of the application that wrote the file.

#include "sdk/aaf/impl/ImplObject.h"

class ImplIdentification : public ImplObject, public IAAFIdentification {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplIdentification(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(GetCompanyName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetCompanyNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(GetProductName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetProductNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(GetProductVersionString)(aafCharacter* pVersion, aafUInt32 bufSize) override;
  AAFMETHOD(GetProductVersionStringBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(GetProductVersion)(aafProductVersion_t* pVersion) override;
  AAFMETHOD(GetProductID)(aafUID_t* pProductID) override;
  AAFMETHOD(GetDate)(aafTimeStamp_t* pTimestamp) override;
  AAFMETHOD(GetRefImplVersion)(aafProductVersion_t* pVersion) override;
  AAFMETHOD(GetPlatform)(aafCharacter* pPlatform, aafUInt32 bufSize) override;
  AAFMETHOD(GetPlatformBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(GetGenerationID)(aafUID_t* pGeneration) override;

  AAFRESULT setUp(const aafProductIdentification_t& ident);
  // Date and a fresh generation identifier for a save.
  void stamp(const aafTimeStamp_t& date);

  // The version of this library, written as the toolkit version.
  static aafProductVersion_t toolkitVersion();

 protected:
  void* queryInterface(REFIID riid) override;
};
