/*
 * Records which application wrote the file, and when, as properties of one object. The header
 * calls setUp once for a new file, then stamp again for a save, which renews only the date and
 * generation id. Versions go through a fixed nine-byte form that the writer and reader here must
 * agree on. The text getters come in pairs, one giving the buffer length and one copying into the
 * caller's buffer.
 */
#include "sdk/aaf/impl/ImplIdentification.h"

#include "sdk/aaf/om/OmLibrary.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Product versions are stored without padding: four u16 and the release type.
std::vector<uint8_t> storedVersion(const aafProductVersion_t& v) {
  std::vector<uint8_t> b;
  // The low byte goes first whatever the machine's byte order, so 258 is stored as 2 then 1. Four
  // such pairs and the type byte make nine bytes.
  for (aafUInt16 x : {v.major, v.minor, v.tertiary, v.patchLevel}) {
    b.push_back(uint8_t(x));
    b.push_back(uint8_t(x >> 8));
  }
  b.push_back(v.type);
  return b;
}

}  // namespace

void* ImplIdentification::queryInterface(REFIID riid) {
  if (riid == IID_IAAFIdentification) return static_cast<IAAFIdentification*>(this);
  return ImplObject::queryInterface(riid);
}

aafProductVersion_t ImplIdentification::toolkitVersion() {
  // The braces zero the fields not set below, so the tertiary and patch numbers are 0.
  aafProductVersion_t v{};
  v.major = 1;
  v.minor = 1;
  v.type = kAAFVersionReleased;
  return v;
}

// Missing names and version text are stored as empty strings, so those properties exist in any
// case. A missing product version or platform is left out instead, and GetProductVersion then
// returns AAFRESULT_PROP_NOT_PRESENT.
AAFRESULT ImplIdentification::setUp(const aafProductIdentification_t& ident) {
  const aafCharacter empty[1] = {0};
  AAFRESULT r = setString(PID_Identification_CompanyName, ident.companyName ? ident.companyName : empty);
  if (!r) r = setString(PID_Identification_ProductName, ident.productName ? ident.productName : empty);
  if (!r && ident.productVersion)
    r = setBytes(PID_Identification_ProductVersion, storedVersion(*ident.productVersion));
  if (!r)
    r = setString(PID_Identification_ProductVersionString,
                  ident.productVersionString ? ident.productVersionString : empty);
  if (!r) r = setPod(PID_Identification_ProductID, ident.productID);
  if (!r) r = setBytes(PID_Identification_ToolkitVersion, storedVersion(toolkitVersion()));
  if (!r && ident.platform) r = setString(PID_Identification_Platform, ident.platform);
  // Gives the first date and generation id; ImplHeader::stampForSave later replaces both.
  stamp(OmLibrary::instance().now());
  return r;
}

void ImplIdentification::stamp(const aafTimeStamp_t& date) {
  setPod(PID_Identification_Date, date);
  // A new id on each call lets two saves be told apart even if their dates are equal.
  setPod(PID_Identification_GenerationAUID, OmLibrary::instance().newAuid());
}

HRESULT ImplIdentification::GetCompanyName(aafCharacter* p, aafUInt32 n) {
  return copyString(PID_Identification_CompanyName, p, n);
}
HRESULT ImplIdentification::GetCompanyNameBufLen(aafUInt32* p) {
  return stringBufLen(PID_Identification_CompanyName, p);
}
HRESULT ImplIdentification::GetProductName(aafCharacter* p, aafUInt32 n) {
  return copyString(PID_Identification_ProductName, p, n);
}
HRESULT ImplIdentification::GetProductNameBufLen(aafUInt32* p) {
  return stringBufLen(PID_Identification_ProductName, p);
}
HRESULT ImplIdentification::GetProductVersionString(aafCharacter* p, aafUInt32 n) {
  return copyString(PID_Identification_ProductVersionString, p, n);
}
HRESULT ImplIdentification::GetProductVersionStringBufLen(aafUInt32* p) {
  return stringBufLen(PID_Identification_ProductVersionString, p);
}

HRESULT ImplIdentification::GetProductVersion(aafProductVersion_t* pVersion) {
  if (!pVersion) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_Identification_ProductVersion);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // Exactly the size storedVersion writes, four times two plus one; the check keeps the fixed
  // indexes below within the data.
  if (b->size() != 9) return AAFRESULT_BAD_SIZE;
  const uint8_t* p = b->data();
  // The shift binds tighter than the or, so bytes 2 and 1 give 2 + 256 = 258, undoing
  // storedVersion.
  pVersion->major = aafUInt16(p[0] | p[1] << 8);
  pVersion->minor = aafUInt16(p[2] | p[3] << 8);
  pVersion->tertiary = aafUInt16(p[4] | p[5] << 8);
  pVersion->patchLevel = aafUInt16(p[6] | p[7] << 8);
  pVersion->type = p[8];
  return AAFRESULT_SUCCESS;
}

HRESULT ImplIdentification::GetProductID(aafUID_t* p) { return getPod(PID_Identification_ProductID, p); }
HRESULT ImplIdentification::GetDate(aafTimeStamp_t* p) { return getPod(PID_Identification_Date, p); }

HRESULT ImplIdentification::GetRefImplVersion(aafProductVersion_t* pVersion) {
  if (!pVersion) return AAFRESULT_NULL_PARAM;
  *pVersion = toolkitVersion();
  return AAFRESULT_SUCCESS;
}

HRESULT ImplIdentification::GetPlatform(aafCharacter* p, aafUInt32 n) {
  return copyString(PID_Identification_Platform, p, n);
}
HRESULT ImplIdentification::GetPlatformBufLen(aafUInt32* p) {
  return stringBufLen(PID_Identification_Platform, p);
}
HRESULT ImplIdentification::GetGenerationID(aafUID_t* p) {
  return getPod(PID_Identification_GenerationAUID, p);
}
