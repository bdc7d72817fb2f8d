/*
 * Extends the digital image descriptor with the sampling, level and padding attributes of
 * component video. Each setter and getter pair works on one stored property of the object, so the
 * class needs no data members for them.
 */
#pragma once
// A CDCI (colour difference component image) descriptor.

#include "sdk/aaf/impl/ImplDigitalImageDescriptor.h"

class ImplCDCIDescriptor : public ImplDigitalImageDescriptor, public IAAFCDCIDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplCDCIDescriptor(OmSession* session) : ImplDigitalImageDescriptor(session) {}

  // Adds component width 8 and horizontal subsampling 2 to the base class's defaults.
  void initDefaults() override;

  AAFMETHOD(Initialize)() override;
  // Signed in the interface but stored unsigned: negative widths give AAFRESULT_ILLEGAL_VALUE.
  AAFMETHOD(SetComponentWidth)(aafInt32 componentWidth) override;
  AAFMETHOD(GetComponentWidth)(aafInt32* pComponentWidth) override;
  // Counts luma samples per colour difference sample across a line: 2 with vertical subsampling 1
  // is 4:2:2, and 2 with 2 is 4:2:0.
  AAFMETHOD(SetHorizontalSubsampling)(aafUInt32 horizontalSubsampling) override;
  AAFMETHOD(GetHorizontalSubsampling)(aafUInt32* pHorizontalSubsampling) override;
  AAFMETHOD(SetVerticalSubsampling)(aafUInt32 verticalSubsampling) override;
  AAFMETHOD(GetVerticalSubsampling)(aafUInt32* pVerticalSubsampling) override;
  AAFMETHOD(SetColorSiting)(aafColorSiting_t colorSiting) override;
  AAFMETHOD(GetColorSiting)(aafColorSiting_t* pColorSiting) override;
  AAFMETHOD(SetBlackReferenceLevel)(aafUInt32 blackReferenceLevel) override;
  AAFMETHOD(GetBlackReferenceLevel)(aafUInt32* pBlackReferenceLevel) override;
  AAFMETHOD(SetWhiteReferenceLevel)(aafUInt32 whiteReferenceLevel) override;
  AAFMETHOD(GetWhiteReferenceLevel)(aafUInt32* pWhiteReferenceLevel) override;
  AAFMETHOD(SetColorRange)(aafUInt32 colorRange) override;
  AAFMETHOD(GetColorRange)(aafUInt32* pColorRange) override;
  // Signed 16-bit both here and in the property, so no conversion is involved.
  AAFMETHOD(SetPaddingBits)(aafInt16 paddingBits) override;
  AAFMETHOD(GetPaddingBits)(aafInt16* pPaddingBits) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
