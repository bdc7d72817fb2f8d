#pragma once
// Essence data: the bytes of one medium embedded in the file, named by the
// mob id of the file source mob that describes them. The bytes go to a
// spool stream (OmStream) and are copied into the file when it is saved.

#include "sdk/aaf/impl/ImplObject.h"

class OmStream;

class ImplEssenceData : public ImplObject, public IAAFEssenceData {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplEssenceData(OmSession* session) : ImplObject(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)(IAAFSourceMob* pFileMob) override;
  AAFMETHOD(Write)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesWritten) override;
  AAFMETHOD(Read)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesRead) override;
  AAFMETHOD(SetPosition)(aafPosition_t offset) override;
  AAFMETHOD(GetPosition)(aafPosition_t* pOffset) override;
  AAFMETHOD(GetSize)(aafLength_t* pSize) override;
  AAFMETHOD(SetFileMob)(IAAFSourceMob* pFileMob) override;
  AAFMETHOD(GetFileMob)(IAAFSourceMob** ppFileMob) override;
  AAFMETHOD(GetFileMobID)(aafMobID_t* pFileMobID) override;
  AAFMETHOD(WriteSampleIndex)(aafUInt32 bytes, aafDataBuffer_t buffer,
                              aafUInt32* bytesWritten) override;
  AAFMETHOD(ReadSampleIndex)(aafUInt32 bytes, aafDataBuffer_t buffer, aafUInt32* bytesRead) override;
  AAFMETHOD(SetSampleIndexPosition)(aafPosition_t offset) override;
  AAFMETHOD(GetSampleIndexPosition)(aafPosition_t* pOffset) override;
  AAFMETHOD(GetSampleIndexSize)(aafLength_t* pSize) override;

  OmStream* stream() const;
  // The sample index stream; made when create is true and there is none.
  OmStream* sampleIndex(bool create);
  // In a file of the KLV kind the positions of the essence count from the
  // first byte of its essence element's key, 16 bytes of key and 9 of
  // length before the first essence byte; in AAF files from the first byte.
  aafPosition_t positionBase() const;

 protected:
  void* queryInterface(REFIID riid) override;
};
