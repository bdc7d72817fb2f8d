/*
 * Adds the file-based properties to the general essence descriptor and offers them through a
 * second interface on the same object. ImplHeader::mobIsKind tests a source mob's descriptor
 * against this class to tell file mobs from physical ones.
 */
#pragma once
// A file descriptor: sample rate, length, container and codec of essence in a file.

#include "sdk/aaf/impl/ImplEssenceDescriptor.h"

class ImplFileDescriptor : public ImplEssenceDescriptor, public IAAFFileDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplFileDescriptor(OmSession* session) : ImplEssenceDescriptor(session) {}

  AAFMETHOD(SetLength)(aafLength_t length) override;
  AAFMETHOD(GetLength)(aafLength_t* pLength) override;
  AAFMETHOD(SetCodecDef)(IAAFCodecDef* pDef) override;
  AAFMETHOD(GetCodecDef)(IAAFCodecDef** ppDef) override;
  AAFMETHOD(SetSampleRate)(aafRational_constref rate) override;
  AAFMETHOD(GetSampleRate)(aafRational_t* pRate) override;
  AAFMETHOD(SetContainerFormat)(IAAFContainerDef* pFormat) override;
  AAFMETHOD(GetContainerFormat)(IAAFContainerDef** ppFormat) override;
  AAFMETHOD(SetLinkedSlotID)(aafUInt32 linkedSlotID) override;
  AAFMETHOD(GetLinkedSlotID)(aafUInt32* pLinkedSlotID) override;

 protected:
  // Tries this class's interface first, then hands other ids to the essence descriptor.
  void* queryInterface(REFIID riid) override;
};
