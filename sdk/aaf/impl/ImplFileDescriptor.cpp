/*
 * Answers the file descriptor interface by storing each value as a property of the object, so the
 * class itself keeps no fields. Length, sample rate and linked slot pass straight to the base's
 * typed property helpers and return their result. The codec and container are references to
 * definition objects, which need a cast on the way in and an interface query on the way out.
 */
#include "sdk/aaf/impl/ImplFileDescriptor.h"

#include "sdk/aaf/impl/ImplCodecDef.h"
#include "sdk/aaf/impl/ImplContainerDef.h"

void* ImplFileDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFFileDescriptor) return static_cast<IAAFFileDescriptor*>(this);
  return ImplEssenceDescriptor::queryInterface(riid);
}

HRESULT ImplFileDescriptor::SetLength(aafLength_t l) { return setPod(PID_FileDescriptor_Length, l); }
HRESULT ImplFileDescriptor::GetLength(aafLength_t* p) { return getPod(PID_FileDescriptor_Length, p); }

// The cast turns the interface pointer into the implementing class; when it yields null, the
// stored codec stays as it was.
HRESULT ImplFileDescriptor::SetCodecDef(IAAFCodecDef* pDef) {
  auto* d = implCast<ImplCodecDef>(pDef);
  if (!d) return AAFRESULT_NULL_PARAM;
  return setDefinition(PID_FileDescriptor_CodecDefinition, d);
}

HRESULT ImplFileDescriptor::GetCodecDef(IAAFCodecDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  // A codec that was never set gives AAFRESULT_PROP_NOT_PRESENT and leaves the caller's pointer
  // untouched.
  ImplDefObject* d = definition(PID_FileDescriptor_CodecDefinition);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFCodecDef, reinterpret_cast<void**>(pp));
}

HRESULT ImplFileDescriptor::SetSampleRate(aafRational_constref r) {
  return setPod(PID_FileDescriptor_SampleRate, r);
}
HRESULT ImplFileDescriptor::GetSampleRate(aafRational_t* p) {
  return getPod(PID_FileDescriptor_SampleRate, p);
}

HRESULT ImplFileDescriptor::SetContainerFormat(IAAFContainerDef* pFormat) {
  auto* d = implCast<ImplContainerDef>(pFormat);
  if (!d) return AAFRESULT_NULL_PARAM;
  // ImplHeader::UpdateEssenceContainers reads this property by its key, so the header's container
  // list reflects a change only after that call.
  return setDefinition(PID_FileDescriptor_ContainerFormat, d);
}

HRESULT ImplFileDescriptor::GetContainerFormat(IAAFContainerDef** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplDefObject* d = definition(PID_FileDescriptor_ContainerFormat);
  if (!d) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(d, IID_IAAFContainerDef, reinterpret_cast<void**>(pp));
}

HRESULT ImplFileDescriptor::SetLinkedSlotID(aafUInt32 v) {
  return setPod(PID_FileDescriptor_LinkedSlotID, v);
}
HRESULT ImplFileDescriptor::GetLinkedSlotID(aafUInt32* p) {
  return getPod(PID_FileDescriptor_LinkedSlotID, p);
}
