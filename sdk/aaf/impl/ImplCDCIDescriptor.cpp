/*
 * Maps the attributes of a colour difference image onto stored properties of the object.
 * Attributes that are plain 32-bit values get their accessors from a macro; component width and
 * colour siting have their own because the interface's type differs from the type that is stored
 * or carried. No setter looks at another attribute, so they can be called in any order.
 */
#include "sdk/aaf/impl/ImplCDCIDescriptor.h"

void* ImplCDCIDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFCDCIDescriptor) return static_cast<IAAFCDCIDescriptor*>(this);
  return ImplDigitalImageDescriptor::queryInterface(riid);
}

void ImplCDCIDescriptor::initDefaults() {
  // The base class sets its picture defaults first; of the properties handled here, only the two
  // below get a default.
  ImplDigitalImageDescriptor::initDefaults();
  setPod(PID_CDCIDescriptor_ComponentWidth, aafUInt32(8));
  setPod(PID_CDCIDescriptor_HorizontalSubsampling, aafUInt32(2));
}

HRESULT ImplCDCIDescriptor::Initialize() { return AAFRESULT_SUCCESS; }

HRESULT ImplCDCIDescriptor::SetComponentWidth(aafInt32 v) {
  // The property is unsigned, so a negative width is refused: -1 would otherwise be stored as
  // 4294967295. Zero is accepted.
  if (v < 0) return AAFRESULT_ILLEGAL_VALUE;
  return setPod(PID_CDCIDescriptor_ComponentWidth, aafUInt32(v));
}
HRESULT ImplCDCIDescriptor::GetComponentWidth(aafInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // Starting from 0 gives the caller a defined value even when the property cannot be read; the
  // result still reports the failure.
  aafUInt32 v = 0;
  AAFRESULT r = getPod(PID_CDCIDescriptor_ComponentWidth, &v);
  *p = aafInt32(v);
  return r;
}

// Makes one setter and getter pair that passes the value straight through, with no range check; a
// null pointer is left to getPod.
#define AAF_CDCI_U32(Name, Pid)                                                         \
  HRESULT ImplCDCIDescriptor::Set##Name(aafUInt32 v) { return setPod(Pid, v); }         \
  HRESULT ImplCDCIDescriptor::Get##Name(aafUInt32* p) { return getPod(Pid, p); }
AAF_CDCI_U32(HorizontalSubsampling, PID_CDCIDescriptor_HorizontalSubsampling)
AAF_CDCI_U32(VerticalSubsampling, PID_CDCIDescriptor_VerticalSubsampling)
AAF_CDCI_U32(BlackReferenceLevel, PID_CDCIDescriptor_BlackReferenceLevel)
AAF_CDCI_U32(WhiteReferenceLevel, PID_CDCIDescriptor_WhiteReferenceLevel)
AAF_CDCI_U32(ColorRange, PID_CDCIDescriptor_ColorRange)
#undef AAF_CDCI_U32

HRESULT ImplCDCIDescriptor::SetColorSiting(aafColorSiting_t v) {
  return setInt(PID_CDCIDescriptor_ColorSiting, v);
}
HRESULT ImplCDCIDescriptor::GetColorSiting(aafColorSiting_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // The siting is read through a 64-bit integer and cast back to the enumeration, the counterpart
  // of setInt in the setter.
  int64_t v = 0;
  AAFRESULT r = getInt(PID_CDCIDescriptor_ColorSiting, &v);
  *p = aafColorSiting_t(v);
  return r;
}

HRESULT ImplCDCIDescriptor::SetPaddingBits(aafInt16 v) { return setPod(PID_CDCIDescriptor_PaddingBits, v); }
HRESULT ImplCDCIDescriptor::GetPaddingBits(aafInt16* p) { return getPod(PID_CDCIDescriptor_PaddingBits, p); }
