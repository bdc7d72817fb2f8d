/*
 * Maps the picture parameters of a file descriptor to its stored properties. Plain values are
 * written and read as they are, enumerations pass through a 64-bit integer, and the video line map
 * is a packed byte array. Views are groups of properties that are set one after the other,
 * stopping at the first error. initDefaults fills in the stored size, frame layout, line map and
 * aspect ratio; the other properties get no value there, so they stay absent until they are set.
 */
#include "sdk/aaf/impl/ImplDigitalImageDescriptor.h"

#include <cstring>

void* ImplDigitalImageDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFDigitalImageDescriptor) return static_cast<IAAFDigitalImageDescriptor*>(this);
  if (riid == IID_IAAFDigitalImageDescriptor2)
    return static_cast<IAAFDigitalImageDescriptor2*>(this);
  return ImplFileDescriptor::queryInterface(riid);
}

// The required picture properties start with neutral values that the
// essence formats and the callers replace.
void ImplDigitalImageDescriptor::initDefaults() {
  setPod(PID_DigitalImageDescriptor_StoredHeight, aafUInt32(0));
  setPod(PID_DigitalImageDescriptor_StoredWidth, aafUInt32(0));
  setInt(PID_DigitalImageDescriptor_FrameLayout, kAAFFullFrame);
  // Two entries are stored even though both are 0, so GetVideoLineMapSize gives 2 on a new
  // descriptor and not an error.
  aafInt32 lineMap[2] = {0, 0};
  SetVideoLineMap(2, lineMap);
  setPod(PID_DigitalImageDescriptor_ImageAspectRatio, aafRational_t{4, 3});
}

HRESULT ImplDigitalImageDescriptor::SetCompression(aafUID_constref c) {
  return setPod(PID_DigitalImageDescriptor_Compression, c);
}
HRESULT ImplDigitalImageDescriptor::GetCompression(aafUID_t* p) {
  return getPod(PID_DigitalImageDescriptor_Compression, p);
}

// Height comes before width, here and in the other views: a 1920 by 1080 picture is
// SetStoredView(1080, 1920).
HRESULT ImplDigitalImageDescriptor::SetStoredView(aafUInt32 h, aafUInt32 w) {
  AAFRESULT r = setPod(PID_DigitalImageDescriptor_StoredHeight, h);
  if (!r) r = setPod(PID_DigitalImageDescriptor_StoredWidth, w);
  return r;
}

HRESULT ImplDigitalImageDescriptor::GetStoredView(aafUInt32* h, aafUInt32* w) {
  // Both pointers are tested before the first read, so a null argument leaves the other output
  // untouched.
  if (!h || !w) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = getPod(PID_DigitalImageDescriptor_StoredHeight, h);
  if (!r) r = getPod(PID_DigitalImageDescriptor_StoredWidth, w);
  return r;
}

// Writes four separate properties. If one fails, the later ones are skipped and those already
// written keep their new values.
HRESULT ImplDigitalImageDescriptor::SetSampledView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
  AAFRESULT r = setPod(PID_DigitalImageDescriptor_SampledHeight, h);
  if (!r) r = setPod(PID_DigitalImageDescriptor_SampledWidth, w);
  if (!r) r = setPod(PID_DigitalImageDescriptor_SampledXOffset, x);
  if (!r) r = setPod(PID_DigitalImageDescriptor_SampledYOffset, y);
  return r;
}

// There is no fallback to the stored view: while the sampled properties are absent, the error from
// the property read is returned. A failure part of the way leaves the earlier outputs filled.
HRESULT ImplDigitalImageDescriptor::GetSampledView(aafUInt32* h, aafUInt32* w, aafInt32* x,
                                                   aafInt32* y) {
  if (!h || !w || !x || !y) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = getPod(PID_DigitalImageDescriptor_SampledHeight, h);
  if (!r) r = getPod(PID_DigitalImageDescriptor_SampledWidth, w);
  if (!r) r = getPod(PID_DigitalImageDescriptor_SampledXOffset, x);
  if (!r) r = getPod(PID_DigitalImageDescriptor_SampledYOffset, y);
  return r;
}

HRESULT ImplDigitalImageDescriptor::SetDisplayView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
  AAFRESULT r = setPod(PID_DigitalImageDescriptor_DisplayHeight, h);
  if (!r) r = setPod(PID_DigitalImageDescriptor_DisplayWidth, w);
  if (!r) r = setPod(PID_DigitalImageDescriptor_DisplayXOffset, x);
  if (!r) r = setPod(PID_DigitalImageDescriptor_DisplayYOffset, y);
  return r;
}

// Reads the display properties alone and derives nothing from the stored or sampled view, so a
// caller that wants such a default must apply it itself.
HRESULT ImplDigitalImageDescriptor::GetDisplayView(aafUInt32* h, aafUInt32* w, aafInt32* x,
                                                   aafInt32* y) {
  if (!h || !w || !x || !y) return AAFRESULT_NULL_PARAM;
  AAFRESULT r = getPod(PID_DigitalImageDescriptor_DisplayHeight, h);
  if (!r) r = getPod(PID_DigitalImageDescriptor_DisplayWidth, w);
  if (!r) r = getPod(PID_DigitalImageDescriptor_DisplayXOffset, x);
  if (!r) r = getPod(PID_DigitalImageDescriptor_DisplayYOffset, y);
  return r;
}

HRESULT ImplDigitalImageDescriptor::SetFrameLayout(aafFrameLayout_t l) {
  return setInt(PID_DigitalImageDescriptor_FrameLayout, l);
}

HRESULT ImplDigitalImageDescriptor::GetFrameLayout(aafFrameLayout_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // The value is read into a wide integer and then narrowed to the enumeration. The output is
  // assigned even when the read fails, so the result code must be checked before the value is
  // used.
  int64_t v = 0;
  AAFRESULT r = getInt(PID_DigitalImageDescriptor_FrameLayout, &v);
  *p = aafFrameLayout_t(v);
  return r;
}

// Packs the entries into four bytes each, so {21, 584} becomes 8 bytes. A count of 0 may come with
// a null pointer and stores an empty map. The whole map is replaced and the earlier one is not
// merged.
HRESULT ImplDigitalImageDescriptor::SetVideoLineMap(aafUInt32 n, aafInt32* p) {
  if (!p && n) return AAFRESULT_NULL_PARAM;
  OmBytes b(size_t(n) * 4, 0);
  if (n) std::memcpy(b.data(), p, b.size());
  return setBytes(PID_DigitalImageDescriptor_VideoLineMap, std::move(b));
}

HRESULT ImplDigitalImageDescriptor::GetVideoLineMap(aafUInt32 n, aafInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_DigitalImageDescriptor_VideoLineMap);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  // The count is a capacity in entries: a map of two needs 8 bytes, so 1 is refused and 4 is
  // accepted with the last two entries left untouched.
  if (size_t(n) * 4 < b->size()) return AAFRESULT_SMALLBUF;
  if (!b->empty()) std::memcpy(p, b->data(), b->size());
  return AAFRESULT_SUCCESS;
}

// Gives the number of entries and not bytes, which is the unit that GetVideoLineMap expects for
// its buffer.
HRESULT ImplDigitalImageDescriptor::GetVideoLineMapSize(aafUInt32* n) {
  if (!n) return AAFRESULT_NULL_PARAM;
  const OmBytes* b = bytes(PID_DigitalImageDescriptor_VideoLineMap);
  if (!b) return AAFRESULT_PROP_NOT_PRESENT;
  *n = aafUInt32(b->size() / 4);
  return AAFRESULT_SUCCESS;
}

// Stored as the fraction given, without reduction: {16, 9} and {1920, 1080} remain different
// values.
HRESULT ImplDigitalImageDescriptor::SetImageAspectRatio(aafRational_t r) {
  return setPod(PID_DigitalImageDescriptor_ImageAspectRatio, r);
}
HRESULT ImplDigitalImageDescriptor::GetImageAspectRatio(aafRational_t* p) {
  return getPod(PID_DigitalImageDescriptor_ImageAspectRatio, p);
}

HRESULT ImplDigitalImageDescriptor::SetAlphaTransparency(aafAlphaTransparency_t a) {
  return setInt(PID_DigitalImageDescriptor_AlphaTransparency, a);
}
HRESULT ImplDigitalImageDescriptor::GetAlphaTransparency(aafAlphaTransparency_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  // As with the frame layout, the output is assigned whatever the read returns.
  AAFRESULT r = getInt(PID_DigitalImageDescriptor_AlphaTransparency, &v);
  *p = aafAlphaTransparency_t(v);
  return r;
}

// The gamma of the interface is stored as the transfer characteristic property, an identifier and
// not a numeric exponent.
HRESULT ImplDigitalImageDescriptor::SetGamma(aafUID_t g) {
  return setPod(PID_DigitalImageDescriptor_TransferCharacteristic, g);
}
HRESULT ImplDigitalImageDescriptor::GetGamma(aafUID_t* p) {
  return getPod(PID_DigitalImageDescriptor_TransferCharacteristic, p);
}

HRESULT ImplDigitalImageDescriptor::SetImageAlignmentFactor(aafUInt32 f) {
  return setPod(PID_DigitalImageDescriptor_ImageAlignmentFactor, f);
}
HRESULT ImplDigitalImageDescriptor::GetImageAlignmentFactor(aafUInt32* p) {
  return getPod(PID_DigitalImageDescriptor_ImageAlignmentFactor, p);
}

HRESULT ImplDigitalImageDescriptor::SetCodingEquations(aafUID_constref v) {
  return setPod(PID_DigitalImageDescriptor_CodingEquations, v);
}
HRESULT ImplDigitalImageDescriptor::GetCodingEquations(aafUID_t* p) {
  return getPod(PID_DigitalImageDescriptor_CodingEquations, p);
}
HRESULT ImplDigitalImageDescriptor::SetColorPrimaries(aafUID_constref v) {
  return setPod(PID_DigitalImageDescriptor_ColorPrimaries, v);
}
HRESULT ImplDigitalImageDescriptor::GetColorPrimaries(aafUID_t* p) {
  return getPod(PID_DigitalImageDescriptor_ColorPrimaries, p);
}
HRESULT ImplDigitalImageDescriptor::SetFieldStartOffset(aafUInt32 v) {
  return setPod(PID_DigitalImageDescriptor_FieldStartOffset, v);
}
HRESULT ImplDigitalImageDescriptor::GetFieldStartOffset(aafUInt32* p) {
  return getPod(PID_DigitalImageDescriptor_FieldStartOffset, p);
}
HRESULT ImplDigitalImageDescriptor::SetFieldEndOffset(aafUInt32 v) {
  return setPod(PID_DigitalImageDescriptor_FieldEndOffset, v);
}
HRESULT ImplDigitalImageDescriptor::GetFieldEndOffset(aafUInt32* p) {
  return getPod(PID_DigitalImageDescriptor_FieldEndOffset, p);
}
HRESULT ImplDigitalImageDescriptor::SetFieldDominance(aafFieldNumber_t v) {
  return setInt(PID_DigitalImageDescriptor_FieldDominance, v);
}
HRESULT ImplDigitalImageDescriptor::GetFieldDominance(aafFieldNumber_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // Starts at 0 so that the assignment below never copies an indeterminate value when the property
  // cannot be read.
  int64_t v = 0;
  AAFRESULT r = getInt(PID_DigitalImageDescriptor_FieldDominance, &v);
  *p = aafFieldNumber_t(v);
  return r;
}
// Signed, unlike the field start and end offsets, so a negative offset can be stored.
HRESULT ImplDigitalImageDescriptor::SetDisplayF2Offset(aafInt32 v) {
  return setPod(PID_DigitalImageDescriptor_DisplayF2Offset, v);
}
HRESULT ImplDigitalImageDescriptor::GetDisplayF2Offset(aafInt32* p) {
  return getPod(PID_DigitalImageDescriptor_DisplayF2Offset, p);
}
// The byte is stored as given; no range is checked here.
HRESULT ImplDigitalImageDescriptor::SetActiveFormatDescriptor(aafUInt8 v) {
  return setPod(PID_DigitalImageDescriptor_ActiveFormatDescriptor, v);
}
HRESULT ImplDigitalImageDescriptor::GetActiveFormatDescriptor(aafUInt8* p) {
  return getPod(PID_DigitalImageDescriptor_ActiveFormatDescriptor, p);
}
