/*
 * Keeps the sound format of an essence file as properties of the descriptor object. Each setter
 * and getter passes its value to the inherited property calls and hands their result code back, so
 * there is no cached copy to keep in step. initDefaults gives a new object its channel count, rate
 * and bit depth; compression and the locked flag get no default here.
 */
#include "sdk/aaf/impl/ImplSoundDescriptor.h"

void* ImplSoundDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSoundDescriptor) return static_cast<IAAFSoundDescriptor*>(this);
  return ImplFileDescriptor::queryInterface(riid);
}

void ImplSoundDescriptor::initDefaults() {
  // A new descriptor reads as one channel of 16-bit sound at 48000/1 samples per second until a
  // caller changes it.
  setPod(PID_SoundDescriptor_AudioSamplingRate, aafRational_t{48000, 1});
  setPod(PID_SoundDescriptor_Channels, aafUInt32(1));
  setPod(PID_SoundDescriptor_QuantizationBits, aafUInt32(16));
}

HRESULT ImplSoundDescriptor::SetCompression(aafUID_constref c) {
  return setPod(PID_SoundDescriptor_Compression, c);
}
HRESULT ImplSoundDescriptor::GetCompression(aafUID_t* p) {
  return getPod(PID_SoundDescriptor_Compression, p);
}
HRESULT ImplSoundDescriptor::SetChannelCount(aafUInt32 n) { return setPod(PID_SoundDescriptor_Channels, n); }
HRESULT ImplSoundDescriptor::GetChannelCount(aafUInt32* p) { return getPod(PID_SoundDescriptor_Channels, p); }
HRESULT ImplSoundDescriptor::SetAudioSamplingRate(aafRational_t r) {
  return setPod(PID_SoundDescriptor_AudioSamplingRate, r);
}
HRESULT ImplSoundDescriptor::GetAudioSamplingRate(aafRational_t* p) {
  return getPod(PID_SoundDescriptor_AudioSamplingRate, p);
}
HRESULT ImplSoundDescriptor::SetIsLocked(aafBoolean_t l) {
  // Stored as the integer 1 or 0, so a nonzero input other than kAAFTrue still reads back as
  // kAAFTrue.
  return setInt(PID_SoundDescriptor_Locked, l ? 1 : 0);
}
HRESULT ImplSoundDescriptor::IsLocked(aafBoolean_t* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  int64_t v = 0;
  // The flag is written whatever the read returns, so a caller must check the result code before
  // using it.
  AAFRESULT r = getInt(PID_SoundDescriptor_Locked, &v);
  *p = v ? kAAFTrue : kAAFFalse;
  return r;
}
HRESULT ImplSoundDescriptor::SetQuantizationBits(aafUInt32 b) {
  return setPod(PID_SoundDescriptor_QuantizationBits, b);
}
HRESULT ImplSoundDescriptor::GetQuantizationBits(aafUInt32* p) {
  return getPod(PID_SoundDescriptor_QuantizationBits, p);
}
