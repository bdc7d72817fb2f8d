#pragma once
// Writing embedded essence: made by IAAFMasterMob::CreateEssence, which
// builds a file source mob (a descriptor of the codec, slot 1 at the sample
// rate), a master slot referencing it, and an essence data object.
//
// Codecs:
//   WAVE          the stream is a whole RIFF/WAVE file: a 44-byte header (the
//                 same bytes as the descriptor's summary) and the samples
//   PCM           the samples as given, with a PCM descriptor
//   CDCI, JPEG, video essence
//                 frames as given, back to back, with a CDCI descriptor
//                 whose values come from the format specifiers
// Samples are stored as the caller gives them (no compression).
//
// JPEG frames differ in size, so the JPEG codec writes a frame index into
// the essence data's sample index: one 64-bit little-endian offset per frame
// (where the frame starts, counted from the first byte of the essence
// stream) and one more for the end of the last frame, so that frame i lies
// in [index[i], index[i + 1]). JPEG frames are written one per call. Files
// of the KLV kind (MXF) keep no such index: their sample index holds the
// MXF writer's index table segments.
//
// A picture descriptor that no format specifier touches keeps its required
// properties at the library's defaults: stored view 0 x 0, full frame, line
// map 0/0, aspect ratio 4:3, component width 8, horizontal subsampling 2.
// The pixel format and the raster extra value are accepted and kept in the
// format (GetFileFormat gives them back) but have no descriptor property.

#include <vector>

#include "sdk/aaf/impl/ImplUnknown.h"
#include "sdk/aaf/om/OmRef.h"

class ImplEssenceData;
class ImplEssenceFormat;
class ImplFileDescriptor;
class ImplMasterMob;
class ImplObject;
class ImplSourceMob;

class ImplEssenceAccess : public ImplUnknown, public IAAFEssenceAccess {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  enum class Codec { Wave, Pcm, Picture };

  static AAFRESULT create(ImplMasterMob* master, aafSlotID_t masterSlotID, IAAFDataDef* pMediaKind,
                          const aafUID_t& codecID, aafRational_t editRate, aafRational_t sampleRate,
                          aafCompressEnable_t enable, IAAFLocator* destination,
                          const aafUID_t& fileFormat, IAAFEssenceAccess** access);

  AAFMETHOD(SetEssenceCodecFlavour)(aafUID_constref flavour) override;
  AAFMETHOD(WriteSamples)(aafUInt32 nSamples, aafUInt32 buflen, aafDataBuffer_t buffer,
                          aafUInt32* samplesWritten, aafUInt32* bytesWritten) override;
  AAFMETHOD(CompleteWrite)() override;
  AAFMETHOD(GetEmptyFileFormat)(IAAFEssenceFormat** ppFileFormat) override;
  AAFMETHOD(GetFileFormat)(IAAFEssenceFormat* pTemplate, IAAFEssenceFormat** ppResult) override;
  AAFMETHOD(PutFileFormat)(IAAFEssenceFormat* pFileFormat) override;
  AAFMETHOD(GetCodecName)(aafUInt32 namelen, aafCharacter* name) override;
  AAFMETHOD(GetCodecID)(aafUID_t* pCodecID) override;
  AAFMETHOD(CountSamples)(IAAFDataDef* pEssenceKind, aafLength_t* pResult) override;
  AAFMETHOD(GetLargestSampleSize)(IAAFDataDef* pEssenceKind, aafLength_t* pMaxSize) override;

 protected:
  ImplEssenceAccess() = default;
  ~ImplEssenceAccess() override;
  void* queryInterface(REFIID riid) override;

 private:
  AAFRESULT applyPicture(const aafUID_t& code, const std::vector<uint8_t>& value);
  AAFRESULT setExtension(const aafUID_t& id, const wchar_t* name, aafInt32 value);
  std::vector<uint8_t> waveHeader() const;
  AAFRESULT updateSoundDescriptor();
  AAFRESULT flushFrameIndex();

  Codec _codec = Codec::Wave;
  aafUID_t _codecId{};
  aafUID_t _flavour{};
  aafRational_t _editRate{};
  aafRational_t _sampleRate{};
  aafSlotID_t _masterSlot = 0;
  OmRef<ImplObject> _master;
  OmRef<ImplObject> _fileMob;
  OmRef<ImplObject> _descriptor;
  OmRef<ImplObject> _data;
  std::vector<std::pair<aafUID_t, std::vector<uint8_t>>> _format;
  aafUInt32 _bits = 16;
  aafUInt32 _channels = 1;
  uint64_t _samples = 0;
  // JPEG: frame starts not yet in the sample index (written in batches).
  bool _frameIndex = false;
  std::vector<uint64_t> _pendingOffsets;
  uint64_t _largestFrame = 0;
  bool _headerWritten = false;
  bool _completed = false;
};
