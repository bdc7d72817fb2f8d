/*
 * Declares the object behind IAAFSoundDescriptor, built on the file descriptor so that one object
 * answers for both levels. It adds no data members: the accessors work on the properties of the
 * underlying object.
 */
#pragma once
// A sound descriptor: channels, sampling rate, quantisation.

#include "sdk/aaf/impl/ImplFileDescriptor.h"

class ImplSoundDescriptor : public ImplFileDescriptor, public IAAFSoundDescriptor {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplSoundDescriptor(OmSession* session) : ImplFileDescriptor(session) {}

  // Sets channels, sampling rate and bit depth; the other two values stay unset.
  void initDefaults() override;

  AAFMETHOD(SetCompression)(aafUID_constref compression) override;
  AAFMETHOD(GetCompression)(aafUID_t* pCompression) override;
  AAFMETHOD(SetChannelCount)(aafUInt32 channelCount) override;
  AAFMETHOD(GetChannelCount)(aafUInt32* pChannelCount) override;
  AAFMETHOD(SetAudioSamplingRate)(aafRational_t rate) override;
  AAFMETHOD(GetAudioSamplingRate)(aafRational_t* pRate) override;
  AAFMETHOD(SetIsLocked)(aafBoolean_t locked) override;
  AAFMETHOD(IsLocked)(aafBoolean_t* pLocked) override;
  AAFMETHOD(SetQuantizationBits)(aafUInt32 bitsCount) override;
  AAFMETHOD(GetQuantizationBits)(aafUInt32* pBitsCount) override;

 protected:
  // Answers for IAAFSoundDescriptor and leaves other ids to the base class.
  void* queryInterface(REFIID riid) override;
};
