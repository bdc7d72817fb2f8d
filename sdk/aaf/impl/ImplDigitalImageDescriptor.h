/*
 * Declares the picture properties of a digital image descriptor as pairs of calls: a Set that
 * takes the value and a Get that hands it back through a pointer. The class adds
 * IAAFDigitalImageDescriptor2 to what it inherits from ImplFileDescriptor, and overrides
 * queryInterface, the hook through which an implementation class answers for its interfaces. The
 * factory makes the object and runs initDefaults before a caller sees it.
 */
#pragma once
// A digital image descriptor: picture geometry, layout and compression.

#include "sdk/aaf/impl/ImplFileDescriptor.h"

class ImplDigitalImageDescriptor : public ImplFileDescriptor, public IAAFDigitalImageDescriptor2 {
 public:
  // A class that adds an interface base inherits IUnknown's methods along one more path, so each
  // such class repeats this macro.
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplDigitalImageDescriptor(OmSession* session) : ImplFileDescriptor(session) {}

  // Virtual, and called by omNewObject after construction, because a call from a base constructor
  // could not reach this override.
  void initDefaults() override;

  AAFMETHOD(SetCompression)(aafUID_constref compression) override;
  AAFMETHOD(GetCompression)(aafUID_t* pCompression) override;
  // Height comes before width, here and in the two views below. Both have the same type, so a
  // swapped pair still compiles: a picture 1920 wide and 1080 high is passed as (1080, 1920).
  AAFMETHOD(SetStoredView)(aafUInt32 storedHeight, aafUInt32 storedWidth) override;
  AAFMETHOD(GetStoredView)(aafUInt32* pStoredHeight, aafUInt32* pStoredWidth) override;
  // The offsets are signed where the sizes are not, and they go x before y, the reverse of the
  // height and width order.
  AAFMETHOD(SetSampledView)(aafUInt32 sampledHeight, aafUInt32 sampledWidth,
                            aafInt32 sampledXOffset, aafInt32 sampledYOffset) override;
  AAFMETHOD(GetSampledView)(aafUInt32* pSampledHeight, aafUInt32* pSampledWidth,
                            aafInt32* pSampledXOffset, aafInt32* pSampledYOffset) override;
  AAFMETHOD(SetDisplayView)(aafUInt32 displayHeight, aafUInt32 displayWidth,
                            aafInt32 displayXOffset, aafInt32 displayYOffset) override;
  AAFMETHOD(GetDisplayView)(aafUInt32* pDisplayHeight, aafUInt32* pDisplayWidth,
                            aafInt32* pDisplayXOffset, aafInt32* pDisplayYOffset) override;
  AAFMETHOD(SetFrameLayout)(aafFrameLayout_t frameLayout) override;
  AAFMETHOD(GetFrameLayout)(aafFrameLayout_t* pFrameLayout) override;
  AAFMETHOD(SetVideoLineMap)(aafUInt32 numberElements, aafInt32* pVideoLineMap) override;
  AAFMETHOD(GetVideoLineMap)(aafUInt32 numberElements, aafInt32* pVideoLineMap) override;
  // Gives the count with which a caller sizes its array before GetVideoLineMap, which has to be
  // told that size.
  AAFMETHOD(GetVideoLineMapSize)(aafUInt32* pNumberElements) override;
  AAFMETHOD(SetImageAspectRatio)(aafRational_t imageAspectRatio) override;
  AAFMETHOD(GetImageAspectRatio)(aafRational_t* pImageAspectRatio) override;
  AAFMETHOD(SetAlphaTransparency)(aafAlphaTransparency_t alphaTransparency) override;
  AAFMETHOD(GetAlphaTransparency)(aafAlphaTransparency_t* pAlphaTransparency) override;
  AAFMETHOD(SetGamma)(aafUID_t gamma) override;
  AAFMETHOD(GetGamma)(aafUID_t* pGamma) override;
  AAFMETHOD(SetImageAlignmentFactor)(aafUInt32 imageAlignmentFactor) override;
  AAFMETHOD(GetImageAlignmentFactor)(aafUInt32* pImageAlignmentFactor) override;
  AAFMETHOD(SetCodingEquations)(aafUID_constref codingEquations) override;
  AAFMETHOD(GetCodingEquations)(aafUID_t* pCodingEquations) override;
  AAFMETHOD(SetColorPrimaries)(aafUID_constref colorPrimaries) override;
  AAFMETHOD(GetColorPrimaries)(aafUID_t* pColorPrimaries) override;
  AAFMETHOD(SetFieldStartOffset)(aafUInt32 fieldStartOffset) override;
  AAFMETHOD(GetFieldStartOffset)(aafUInt32* pFieldStartOffset) override;
  AAFMETHOD(SetFieldEndOffset)(aafUInt32 fieldEndOffset) override;
  AAFMETHOD(GetFieldEndOffset)(aafUInt32* pFieldEndOffset) override;
  AAFMETHOD(SetFieldDominance)(aafFieldNumber_t fieldDominance) override;
  AAFMETHOD(GetFieldDominance)(aafFieldNumber_t* pFieldDominance) override;
  AAFMETHOD(SetDisplayF2Offset)(aafInt32 displayF2Offset) override;
  AAFMETHOD(GetDisplayF2Offset)(aafInt32* pDisplayF2Offset) override;
  AAFMETHOD(SetActiveFormatDescriptor)(aafUInt8 activeFormatDescriptor) override;
  AAFMETHOD(GetActiveFormatDescriptor)(aafUInt8* pActiveFormatDescriptor) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
