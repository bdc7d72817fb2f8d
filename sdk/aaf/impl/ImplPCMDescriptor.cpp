/*
 * Stores the PCM additions to a sound descriptor as properties of fixed width and gives two of
 * them defaults. The interface passes the block alignment as 32 bits while the property holds 16,
 * so that pair of accessors converts; the others pass straight through.
 */
#include "sdk/aaf/impl/ImplPCMDescriptor.h"

void* ImplPCMDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFPCMDescriptor) return static_cast<IAAFPCMDescriptor*>(this);
  return ImplSoundDescriptor::queryInterface(riid);
}

// The base defaults go in first and the PCM ones are added after them. The two values agree: 96000
// bytes per second at 2 bytes a block is 48000 blocks per second.
void ImplPCMDescriptor::initDefaults() {
  ImplSoundDescriptor::initDefaults();
  setPod(PID_PCMDescriptor_BlockAlign, aafUInt16(2));
  setPod(PID_PCMDescriptor_AverageBPS, aafUInt32(96000));
}

HRESULT ImplPCMDescriptor::Initialize() { return AAFRESULT_SUCCESS; }

HRESULT ImplPCMDescriptor::SetBlockAlign(aafUInt32 v) {
  // Without this limit the cast below would drop the high bits: 65536 would be stored as 0, while
  // 65535 still fits.
  if (v > 0xFFFF) return AAFRESULT_ILLEGAL_VALUE;
  return setPod(PID_PCMDescriptor_BlockAlign, aafUInt16(v));
}
HRESULT ImplPCMDescriptor::GetBlockAlign(aafUInt32* p) {
  if (!p) return AAFRESULT_NULL_PARAM;
  // Reads into a variable of the stored width, then widens it. Starting at 0 keeps the output
  // defined if the read fails without writing.
  aafUInt16 v = 0;
  AAFRESULT r = getPod(PID_PCMDescriptor_BlockAlign, &v);
  *p = v;
  return r;
}
HRESULT ImplPCMDescriptor::SetSequenceOffset(aafUInt8 v) { return setPod(PID_PCMDescriptor_SequenceOffset, v); }
HRESULT ImplPCMDescriptor::GetSequenceOffset(aafUInt8* p) { return getPod(PID_PCMDescriptor_SequenceOffset, p); }
HRESULT ImplPCMDescriptor::SetAverageBPS(aafUInt32 v) { return setPod(PID_PCMDescriptor_AverageBPS, v); }
HRESULT ImplPCMDescriptor::GetAverageBPS(aafUInt32* p) { return getPod(PID_PCMDescriptor_AverageBPS, p); }
