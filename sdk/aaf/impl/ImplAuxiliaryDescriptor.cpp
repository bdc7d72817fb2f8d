/*
 * Keeps the MIME type as a string property; the accessors return the results of the inherited
 * string helpers unchanged, so those decide about null pointers and short buffers.
 */
#include "sdk/aaf/impl/ImplAuxiliaryDescriptor.h"

void* ImplAuxiliaryDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFAuxiliaryDescriptor) return static_cast<IAAFAuxiliaryDescriptor*>(this);
  return ImplPhysicalDescriptor::queryInterface(riid);
}

// A new descriptor starts with an empty MIME type until SetMimeType replaces it.
void ImplAuxiliaryDescriptor::initDefaults() {
  const aafCharacter empty[1] = {0};
  setString(PID_AuxiliaryDescriptor_MimeType, empty);
}

HRESULT ImplAuxiliaryDescriptor::Initialize() { return AAFRESULT_SUCCESS; }
HRESULT ImplAuxiliaryDescriptor::SetMimeType(aafCharacter_constptr p) {
  return setString(PID_AuxiliaryDescriptor_MimeType, p);
}
HRESULT ImplAuxiliaryDescriptor::GetMimeType(aafCharacter* p, aafUInt32 n) {
  return copyString(PID_AuxiliaryDescriptor_MimeType, p, n);
}
HRESULT ImplAuxiliaryDescriptor::GetMimeTypeBufLen(aafUInt32* p) {
  return stringBufLen(PID_AuxiliaryDescriptor_MimeType, p);
}
