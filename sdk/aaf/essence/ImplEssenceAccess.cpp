/*
 * Builds the objects that describe one piece of embedded essence and writes its bytes into their
 * stream. create() links a file source mob, descriptor, source clip and essence data with lengths
 * of zero; PutFileFormat then sets the sound layout or picture properties, and WriteSamples
 * appends bytes and counts samples. CompleteWrite turns that count into the final WAVE header,
 * frame index end and lengths. Once it has succeeded, further samples and format changes are
 * refused.
 */
#include "sdk/aaf/essence/ImplEssenceAccess.h"

#include <cstring>

#include "sdk/aaf/AAFConstants.h"
#include "sdk/aaf/essence/ImplEssenceFormat.h"
#include "sdk/aaf/impl/ImplCDCIDescriptor.h"
#include "sdk/aaf/impl/ImplClassDef.h"
#include "sdk/aaf/impl/ImplCodecDef.h"
#include "sdk/aaf/impl/ImplComponent.h"
#include "sdk/aaf/impl/ImplContainerDef.h"
#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplDictionary.h"
#include "sdk/aaf/impl/ImplEssenceData.h"
#include "sdk/aaf/impl/ImplFactory.h"
#include "sdk/aaf/impl/ImplHeader.h"
#include "sdk/aaf/impl/ImplMasterMob.h"
#include "sdk/aaf/impl/ImplMobSlot.h"
#include "sdk/aaf/impl/ImplPCMDescriptor.h"
#include "sdk/aaf/impl/ImplPropertyDef.h"
#include "sdk/aaf/impl/ImplSourceClip.h"
#include "sdk/aaf/impl/ImplSourceMob.h"
#include "sdk/aaf/impl/ImplTypeDef.h"
#include "sdk/aaf/impl/ImplWAVEDescriptor.h"
#include "sdk/aaf/om/OmStream.h"
#include "sdk/aaf/om/OmText.h"

namespace {

// Extension properties of digital image descriptors that the picture codecs
// write (the identifiers Avid's readers know).
constexpr aafUID_t kResolutionIdProperty = {
    0xce2aca4d, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
constexpr aafUID_t kFrameSampleSizeProperty = {
    0xce2aca50, 0x51ab, 0x11d3, {0xa0, 0x24, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};

// Appends the low n bytes of v, lowest first: putLe(b, 36, 4) adds 24 00 00 00 in hexadecimal.
void putLe(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void putTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// Reads four bytes in host order. Callers check the size first, as a shorter vector would be read
// past its end.
int32_t int32Of(const std::vector<uint8_t>& v) {
  int32_t x = 0;
  std::memcpy(&x, v.data(), 4);
  return x;
}

}  // namespace

ImplEssenceAccess::~ImplEssenceAccess() = default;

void* ImplEssenceAccess::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEssenceAccess) return static_cast<IAAFEssenceAccess*>(this);
  // Cast by way of IAAFEssenceAccess, so that a query for IUnknown gives the same pointer each
  // time, as COM identity requires.
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<IAAFEssenceAccess*>(this));
  return nullptr;
}

// Arguments, definitions and the slot id are checked before the first object is made, so a call
// refused by those checks leaves the mobs and header as they were.
AAFRESULT ImplEssenceAccess::create(ImplMasterMob* master, aafSlotID_t masterSlotID,
                                    IAAFDataDef* pMediaKind, const aafUID_t& codecID,
                                    aafRational_t editRate, aafRational_t sampleRate,
                                    aafCompressEnable_t, IAAFLocator* destination,
                                    const aafUID_t& fileFormat, IAAFEssenceAccess** access) {
  auto* kind = dynamic_cast<ImplDataDef*>(pMediaKind);
  if (!kind || !access) return AAFRESULT_NULL_PARAM;
  *access = nullptr;
  // Only essence inside this file is written.
  if (destination) return AAFRESULT_NOT_IMPLEMENTED;
  if (!(fileFormat == kAAFFileKind_DontCare) && !(fileFormat == kAAFContainerDef_AAF))
    return AAFRESULT_NOT_IMPLEMENTED;
  // The three picture codecs share one path and one descriptor class; _codecId is what tells them
  // apart later, for the codec name and the frame index.
  Codec codec;
  aafUID_t descriptorClass;
  if (codecID == kAAFCodecWAVE) {
    codec = Codec::Wave;
    descriptorClass = kAAFClassID_WAVEDescriptor;
  } else if (codecID == kAAFCodecPCM) {
    codec = Codec::Pcm;
    descriptorClass = kAAFClassID_PCMDescriptor;
  } else if (codecID == kAAFCodecCDCI || codecID == kAAFCodecJPEG ||
             codecID == kAAFCodecVideoEssence) {
    codec = Codec::Picture;
    descriptorClass = kAAFClassID_CDCIDescriptor;
  } else {
    return AAFRESULT_CODEC_INVALID;
  }
  // Both parts of the sample rate and the edit rate's denominator become divisors in
  // CompleteWrite, so zero must not get through here.
  if (editRate.numerator <= 0 || editRate.denominator <= 0 || sampleRate.numerator <= 0 ||
      sampleRate.denominator <= 0)
    return AAFRESULT_ILLEGAL_VALUE;
  OmSession* session = master->session();
  ImplDictionary* dictionary = master->dictionary();
  ImplHeader* header = session->header;
  if (!dictionary || !header) return AAFRESULT_NOT_OPEN;
  // CompleteWrite finds the master slot again by this id, so it has to be unique within the mob.
  if (master->findSlot(masterSlotID)) return AAFRESULT_DUPLICATE_DEFINITION;
  auto* codecDef =
      dynamic_cast<ImplCodecDef*>(dictionary->lookupDefinition(PID_Dictionary_CodecDefinitions, codecID));
  auto* container = dynamic_cast<ImplContainerDef*>(
      dictionary->lookupDefinition(PID_Dictionary_ContainerDefinitions, kAAFContainerDef_AAF));
  if (!codecDef || !container) return AAFRESULT_CODEC_INVALID;

  OmRef<ImplObject> fileMobObj = omNewObject(session, kAAFClassID_SourceMob);
  OmRef<ImplObject> descriptorObj = omNewObject(session, descriptorClass);
  auto* fileMob = static_cast<ImplSourceMob*>(fileMobObj.get());
  auto* descriptor = dynamic_cast<ImplFileDescriptor*>(descriptorObj.get());
  AAFRESULT r = descriptor->SetSampleRate(sampleRate);
  // Lengths start at zero here and in both slots, and stay so until CompleteWrite knows the sample
  // count.
  if (!r) r = descriptor->SetLength(0);
  if (!r) r = descriptor->SetContainerFormat(container);
  if (!r) r = descriptor->SetCodecDef(codecDef);
  if (!r && codec == Codec::Pcm)
    r = static_cast<ImplPCMDescriptor*>(descriptor)->SetAudioSamplingRate(sampleRate);
  if (!r) r = fileMob->Initialize();
  if (!r) r = fileMob->SetEssenceDescriptor(descriptor);
  // The file mob's slot 1 counts in samples. The clip's reference below and the lookup in
  // CompleteWrite both rely on that number.
  if (!r) r = fileMob->AddNilReference(1, 0, kind, sampleRate);
  if (!r) r = header->AddMob(fileMob);
  if (r) return r;

  aafSourceRef_t ref{};
  ref.sourceID = fileMob->mobId();
  ref.sourceSlotID = 1;
  OmRef<ImplObject> clipObj = omNewObject(session, kAAFClassID_SourceClip);
  auto* clip = static_cast<ImplSourceClip*>(clipObj.get());
  r = clip->Initialize(kind, 0, ref);
  // The master slot counts in edit units instead, which is why its final length has to be
  // converted from samples.
  if (!r) r = master->AppendNewTimelineSlot(editRate, clip, masterSlotID, nullptr, 0, nullptr);
  OmRef<ImplObject> dataObj = omNewObject(session, kAAFClassID_EssenceData);
  auto* data = static_cast<ImplEssenceData*>(dataObj.get());
  if (!r) r = data->SetFileMob(fileMob);
  if (!r) r = header->AddEssenceData(data);
  if (r) return r;

  auto* a = new ImplEssenceAccess();
  a->_codec = codec;
  a->_codecId = codecID;
  a->_flavour = kAAFNilCodecFlavour;
  a->_editRate = editRate;
  a->_sampleRate = sampleRate;
  a->_masterSlot = masterSlotID;
  a->_master = master;
  a->_fileMob = fileMob;
  a->_descriptor = descriptor;
  a->_data = data;
  // Only JPEG essence in a session without klv records where frames start. WriteSamples then takes
  // at most one frame a call, since it sees only the start of each buffer.
  a->_frameIndex = codecID == kAAFCodecJPEG && !session->klv;
  // Gives the descriptor its sound values even if PutFileFormat is never called.
  if (codec == Codec::Pcm) a->updateSoundDescriptor();
  return omQueryInterface(a, IID_IAAFEssenceAccess, reinterpret_cast<void**>(access));
}

// Builds the 44-byte header from the current layout and sample count. With 16 bits, 2 channels,
// 48000/1 and 48000 samples, align is 4, the data size 192000, the RIFF size 192036 and the byte
// rate 192000. The length never varies, so a later header can overwrite an earlier one in place.
std::vector<uint8_t> ImplEssenceAccess::waveHeader() const {
  uint32_t bytes = (_bits + 7) / 8, align = bytes * _channels;
  // Whole samples per second, the fraction dropped: 48000000/1001 gives 47952.
  uint32_t rate = uint32_t(_sampleRate.numerator / _sampleRate.denominator);
  // WriteSamples refuses a count whose bytes plus 36 would not fit in 32 bits.
  uint32_t dataSize = uint32_t(_samples * align);
  std::vector<uint8_t> h;
  putTag(h, "RIFF");
  // 36 is what follows this field before the samples: 4 for the WAVE tag, 24 for the fmt chunk and
  // 8 for the data chunk's tag and size.
  putLe(h, 36 + dataSize, 4);
  putTag(h, "WAVE");
  putTag(h, "fmt ");
  putLe(h, 16, 4);
  putLe(h, 1, 2);
  putLe(h, _channels, 2);
  putLe(h, rate, 4);
  putLe(h, rate * align, 4);
  putLe(h, align, 2);
  putLe(h, _bits, 2);
  putTag(h, "data");
  putLe(h, dataSize, 4);
  return h;
}

// Derives block size and byte rate from bits and channels, rounding bits up to whole bytes: 20
// bits in 2 channels take 6 bytes a sample, 288000 a second at 48000/1. The cast holds only for
// the PCM codec, which each caller checks first.
AAFRESULT ImplEssenceAccess::updateSoundDescriptor() {
  auto* pcm = static_cast<ImplPCMDescriptor*>(_descriptor.get());
  uint32_t align = (_bits + 7) / 8 * _channels;
  AAFRESULT r = pcm->SetChannelCount(_channels);
  if (!r) r = pcm->SetQuantizationBits(_bits);
  if (!r) r = pcm->SetBlockAlign(align);
  if (!r) r = pcm->SetAverageBPS(uint32_t(_sampleRate.numerator / _sampleRate.denominator) * align);
  return r;
}

HRESULT ImplEssenceAccess::SetEssenceCodecFlavour(aafUID_constref flavour) {
  _flavour = flavour;
  return AAFRESULT_SUCCESS;
}

namespace {

// Frame starts go into the sample index this many at a time.
constexpr size_t kFrameIndexBatch = 512;

}  // namespace

// Appends the pending frame starts to the sample index as 8-byte little-endian offsets; a full
// batch of 512 makes 4096 bytes. They are cleared only once written, so a failed flush can be
// repeated without losing a frame.
AAFRESULT ImplEssenceAccess::flushFrameIndex() {
  if (_pendingOffsets.empty()) return AAFRESULT_SUCCESS;
  std::vector<uint8_t> b;
  b.reserve(_pendingOffsets.size() * 8);
  for (uint64_t o : _pendingOffsets)
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(o >> (8 * i)));
  OmStream* index = static_cast<ImplEssenceData*>(_data.get())->sampleIndex(true);
  if (!index) return AAFRESULT_NOMEMORY;
  AAFRESULT r = index->writeAt(index->size(), b.data(), b.size());
  if (!r) _pendingOffsets.clear();
  return r;
}

// For sound, the byte count comes from nSamples and any surplus in the buffer is ignored: 100
// samples of 16-bit stereo need 400 bytes, so a buflen of 500 writes 400 and 399 is refused. A
// picture buffer is written whole, whatever its length.
HRESULT ImplEssenceAccess::WriteSamples(aafUInt32 nSamples, aafUInt32 buflen, aafDataBuffer_t buffer,
                                        aafUInt32* samplesWritten, aafUInt32* bytesWritten) {
  if ((!buffer && buflen) || !samplesWritten || !bytesWritten) return AAFRESULT_NULL_PARAM;
  *samplesWritten = *bytesWritten = 0;
  if (_completed) return AAFRESULT_ESSENCE_NOT_WRITEABLE;
  // The frame index needs every frame's start.
  if (_frameIndex && nSamples > 1) return AAFRESULT_ILLEGAL_VALUE;
  OmStream* s = static_cast<ImplEssenceData*>(_data.get())->stream();
  size_t bytes = buflen;
  if (_codec != Codec::Picture) {
    // Widened before multiplying, so a large sample count cannot wrap and pass the buffer check.
    uint64_t need = uint64_t(nSamples) * ((_bits + 7) / 8) * _channels;
    if (buflen < need) return AAFRESULT_SMALLBUF;
    bytes = size_t(need);
  }
  // The RIFF and data chunk sizes of a WAVE stream are 32-bit: samples past
  // what they can count are refused rather than written under a wrapped size.
  if (_codec == Codec::Wave &&
      (_samples + nSamples) * ((_bits + 7) / 8) * _channels > 0xFFFFFFFFull - 36)
    return AAFRESULT_STREAM_FULL;
  AAFRESULT r = AAFRESULT_SUCCESS;
  // This first header holds the place ahead of the samples; its sizes still say zero and
  // CompleteWrite replaces them. The position is set past it so that the samples follow. If either
  // step fails, the flag stays false and the next call tries again.
  if (_codec == Codec::Wave && !_headerWritten) {
    std::vector<uint8_t> h = waveHeader();
    r = s->writeAt(0, h.data(), h.size());
    if (!r) r = s->setPosition(h.size());
    _headerWritten = !r;
  }
  // Taken before write() moves the position, because the index needs where the frame begins.
  uint64_t start = s->position();
  if (!r) r = s->write(buffer, bytes);
  // Nothing is counted or indexed for a failed write, so _samples covers successful writes only.
  if (r) return r;
  // A call with bytes but no samples adds to the stream without starting a new frame in the index.
  if (_frameIndex && nSamples) {
    _pendingOffsets.push_back(start);
    if (bytes > _largestFrame) _largestFrame = bytes;
    // A failed index write leaves the frame's start pending: CompleteWrite
    // tries again.
    if (_pendingOffsets.size() >= kFrameIndexBatch) flushFrameIndex();
  }
  _samples += nSamples;
  *samplesWritten = nSamples;
  *bytesWritten = aafUInt32(bytes);
  return AAFRESULT_SUCCESS;
}

// Brings everything that depends on the sample count up to date. _completed is set only when each
// step has succeeded, so a failed call may be repeated, while a call after success changes
// nothing.
HRESULT ImplEssenceAccess::CompleteWrite() {
  if (_completed) return AAFRESULT_SUCCESS;
  auto* descriptor = dynamic_cast<ImplFileDescriptor*>(_descriptor.get());
  OmStream* s = static_cast<ImplEssenceData*>(_data.get())->stream();
  AAFRESULT r = AAFRESULT_SUCCESS;
  if (_codec == Codec::Wave) {
    // Same length as the header written before the first samples, so it replaces that one without
    // touching them.
    std::vector<uint8_t> h = waveHeader();
    r = s->writeAt(0, h.data(), h.size());
    // With no samples written yet, this is the stream's first header, and the position must move
    // past it.
    if (!r && !_headerWritten) r = s->setPosition(h.size());
    _headerWritten = !r;
    // The descriptor's summary is a copy of the final header, so it has to be set after the count
    // is final.
    if (!r) r = static_cast<ImplWAVEDescriptor*>(descriptor)->SetSummary(aafUInt32(h.size()), h.data());
  } else if (_codec == Codec::Pcm) {
    r = updateSoundDescriptor();
  } else if (_frameIndex) {
    // The end of the last frame closes the index, so each frame's size is the difference of two
    // neighbours: frames of 100, 250 and 80 bytes from position 0 give 0, 100, 350, 430.
    _pendingOffsets.push_back(s->position());
    r = flushFrameIndex();
    // Takes the end mark back off, or a repeated call would add it twice. The frame starts stay
    // pending.
    if (r) _pendingOffsets.pop_back();
  }
  if (!r) r = descriptor->SetLength(aafLength_t(_samples));
  // The descriptor and file slot both count in samples, so _samples goes into them unconverted.
  ImplMobSlot* fileSlot = static_cast<ImplSourceMob*>(_fileMob.get())->findSlot(1);
  if (!r && fileSlot)
    if (auto* c = dynamic_cast<ImplComponent*>(fileSlot->child(PID_MobSlot_Segment)))
      r = c->SetLength(aafLength_t(_samples));
  ImplMobSlot* masterSlot = static_cast<ImplMasterMob*>(_master.get())->findSlot(_masterSlot);
  if (!r && masterSlot)
    if (auto* c = dynamic_cast<ImplComponent*>(masterSlot->child(PID_MobSlot_Segment))) {
      // The master slot runs in edit units; round to the nearest.
      __int128 num = __int128(_samples) * _editRate.numerator * _sampleRate.denominator;
      // Edit units are samples times edit rate over sample rate. 48048 samples at 48000/1 with an
      // edit rate of 30000/1001 give 1441440000 / 48048000 = 30. The products of a 64-bit count
      // and two 32-bit rate parts can exceed 64 bits, hence the wider type.
      __int128 den = __int128(_editRate.denominator) * _sampleRate.numerator;
      // Adding half the divisor rounds to nearest: at 48000/1 and 25/1, 1000 samples make 1 unit
      // and 900 make 0.
      r = c->SetLength(aafLength_t((num + den / 2) / den));
    }
  _completed = !r;
  return r;
}

HRESULT ImplEssenceAccess::GetEmptyFileFormat(IAAFEssenceFormat** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  return omQueryInterface(new ImplEssenceFormat(), IID_IAAFEssenceFormat, reinterpret_cast<void**>(pp));
}

// Returns the specifiers that PutFileFormat accepted. With a template, only the codes it lists are
// copied, and its values are ignored; a listed code that was never put is simply absent. Without
// one, all are returned.
HRESULT ImplEssenceAccess::GetFileFormat(IAAFEssenceFormat* pTemplate, IAAFEssenceFormat** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  auto* f = new ImplEssenceFormat();
  OmRef<ImplEssenceFormat> keep(f);
  auto* t = dynamic_cast<ImplEssenceFormat*>(pTemplate);
  for (auto& s : _format) {
    bool wanted = !t;
    if (t)
      for (const auto& w : t->specifiers()) wanted = wanted || w.first == s.first;
    if (wanted)
      f->AddFormatSpecifier(s.first, aafInt32(s.second.size()), const_cast<uint8_t*>(s.second.data()));
  }
  return omQueryInterface(f, IID_IAAFEssenceFormat, reinterpret_cast<void**>(pp));
}

// Sets an integer property that the class may not define yet. The first use registers it as
// optional on the digital image descriptor class, and later calls find it there.
AAFRESULT ImplEssenceAccess::setExtension(const aafUID_t& id, const wchar_t* name, aafInt32 value) {
  ImplObject* d = _descriptor.get();
  ImplClassDef* c = d->session()->classDef(kAAFClassID_DigitalImageDescriptor);
  ImplPropertyDef* p = c ? c->findProperty(id) : nullptr;
  if (!p) {
    IAAFPropertyDef* registered = nullptr;
    AAFRESULT r = c->RegisterOptionalPropertyDef(
        id, name, static_cast<IAAFTypeDefInt*>(d->session()->typeDef(kAAFTypeID_Int32)), &registered);
    if (r) return r;
    registered->Release();
    // Looked up again because the value is stored by pid, which is read from the implementation
    // object.
    p = c->findProperty(id);
  }
  return d->setInt(p->pid(), value);
}

// Maps one specifier to its descriptor property. Values are raw bytes in host order, so each size
// is checked exactly before it is copied into a typed variable.
AAFRESULT ImplEssenceAccess::applyPicture(const aafUID_t& code, const std::vector<uint8_t>& v) {
  auto* d = static_cast<ImplCDCIDescriptor*>(_descriptor.get());
  auto need = [&](size_t n) { return v.size() == n; };
  if (code == kAAFCompression) {
    if (!need(16)) return AAFRESULT_BAD_SIZE;
    aafUID_t id;
    std::memcpy(&id, v.data(), 16);
    return d->SetCompression(id);
  }
  if (code == kAAFStoredRect || code == kAAFDisplayRect || code == kAAFSampledRect) {
    if (!need(sizeof(aafRect_t))) return AAFRESULT_BAD_SIZE;
    aafRect_t rect;
    std::memcpy(&rect, v.data(), sizeof rect);
    // Negative sizes would turn into huge values in the unsigned casts below.
    if (rect.xSize < 0 || rect.ySize < 0) return AAFRESULT_ILLEGAL_VALUE;
    // The setters take height before width, so 1920 by 1080 is passed as 1080, 1920. The stored
    // view has no offsets, and those in the rectangle are dropped.
    if (code == kAAFStoredRect) return d->SetStoredView(aafUInt32(rect.ySize), aafUInt32(rect.xSize));
    if (code == kAAFDisplayRect)
      return d->SetDisplayView(aafUInt32(rect.ySize), aafUInt32(rect.xSize), rect.xOffset, rect.yOffset);
    return d->SetSampledView(aafUInt32(rect.ySize), aafUInt32(rect.xSize), rect.xOffset, rect.yOffset);
  }
  if (code == kAAFAspectRatio) {
    if (!need(8)) return AAFRESULT_BAD_SIZE;
    aafRational_t r;
    std::memcpy(&r, v.data(), 8);
    return d->SetImageAspectRatio(r);
  }
  if (code == kAAFVideoLineMap) {
    if (!need(8)) return AAFRESULT_BAD_SIZE;
    aafInt32 map[2];
    std::memcpy(map, v.data(), 8);
    return d->SetVideoLineMap(2, map);
  }
  if (code == kAAFCDCIPadBits) {
    if (!need(2)) return AAFRESULT_BAD_SIZE;
    aafInt16 bits;
    std::memcpy(&bits, v.data(), 2);
    return d->SetPaddingBits(bits);
  }
  // The codes left all take four bytes. An unknown code of another size therefore reports a bad
  // size, not an unknown format.
  if (!need(4)) return AAFRESULT_BAD_SIZE;
  int32_t x = int32Of(v);
  if (code == kAAFFrameLayout) return d->SetFrameLayout(x);
  if (code == kAAFImageAlignmentFactor) return d->SetImageAlignmentFactor(aafUInt32(x));
  if (code == kAAFCDCICompWidth) return d->SetComponentWidth(x);
  if (code == kAAFCDCIHorizSubsampling) return d->SetHorizontalSubsampling(aafUInt32(x));
  if (code == kAAFCDCIColorSiting) return d->SetColorSiting(x);
  if (code == kAAFCDCIBlackLevel) return d->SetBlackReferenceLevel(aafUInt32(x));
  if (code == kAAFCDCIWhiteLevel) return d->SetWhiteReferenceLevel(aafUInt32(x));
  if (code == kAAFCDCIColorRange) return d->SetColorRange(aafUInt32(x));
  if (code == kAAFResolutionID) return setExtension(kResolutionIdProperty, L"ResolutionID", x);
  if (code == kAAFFrameSampleSize) return setExtension(kFrameSampleSizeProperty, L"FrameSampleSize", x);
  // The pixel format and the raster extra value have no descriptor property.
  if (code == kAAFPixelFormat || code == kAAFRasterExtraValue) return AAFRESULT_SUCCESS;
  return AAFRESULT_FORMAT_NOT_FOUND;
}

// Specifiers take effect in turn, and the first refusal ends the call; those before it stay
// applied and are returned by GetFileFormat.
HRESULT ImplEssenceAccess::PutFileFormat(IAAFEssenceFormat* pFileFormat) {
  auto* f = dynamic_cast<ImplEssenceFormat*>(pFileFormat);
  if (!f) return AAFRESULT_NULL_PARAM;
  if (_completed) return AAFRESULT_ESSENCE_NOT_WRITEABLE;
  for (const auto& s : f->specifiers()) {
    AAFRESULT r = AAFRESULT_SUCCESS;
    if (_codec == Codec::Picture) {
      r = applyPicture(s.first, s.second);
    } else if (s.first == kAAFAudioSampleBits || s.first == kAAFNumChannels) {
      if (s.second.size() != 4) return AAFRESULT_BAD_SIZE;
      int32_t x = int32Of(s.second);
      // Both values size the samples, so zero would make them empty; more than 32 bits is refused
      // as well.
      if (x <= 0 || (s.first == kAAFAudioSampleBits && x > 32)) return AAFRESULT_ILLEGAL_VALUE;
      // The WAVE header is written with the first samples.
      if (_headerWritten && aafUInt32(x) != (s.first == kAAFAudioSampleBits ? _bits : _channels))
        return AAFRESULT_ESSENCE_NOT_WRITEABLE;
      (s.first == kAAFAudioSampleBits ? _bits : _channels) = aafUInt32(x);
    } else {
      r = AAFRESULT_FORMAT_NOT_FOUND;
    }
    if (r) return r;
    // A code put again replaces its earlier value, so GetFileFormat reports each code once with
    // the latest one.
    bool replaced = false;
    for (auto& old : _format)
      if (old.first == s.first) {
        old.second = s.second;
        replaced = true;
      }
    if (!replaced) _format.push_back(s);
  }
  // Done after the loop because block size and byte rate depend on bits and channels together.
  return _codec == Codec::Pcm ? updateSoundDescriptor() : AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceAccess::GetCodecName(aafUInt32 namelen, aafCharacter* name) {
  const char* n = "CDCI Codec";
  // The CDCI name is the default; create() lets in no codec beyond those named here.
  if (_codec == Codec::Wave) n = "WAVE Codec";
  else if (_codec == Codec::Pcm) n = "PCM Codec";
  else if (_codecId == kAAFCodecJPEG) n = "JPEG Codec";
  else if (_codecId == kAAFCodecVideoEssence) n = "Video Essence Codec";
  return omCopyWide(omWideFromAscii(n), name, namelen);
}

HRESULT ImplEssenceAccess::GetCodecID(aafUID_t* pCodecID) {
  if (!pCodecID) return AAFRESULT_NULL_PARAM;
  *pCodecID = _codecId;
  return AAFRESULT_SUCCESS;
}

HRESULT ImplEssenceAccess::CountSamples(IAAFDataDef*, aafLength_t* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafLength_t(_samples);
  return AAFRESULT_SUCCESS;
}

// Takes the best figure available: the exact block size for sound, then the largest indexed frame
// written, then the frame size property, and last an estimate from the stored view.
HRESULT ImplEssenceAccess::GetLargestSampleSize(IAAFDataDef*, aafLength_t* pMaxSize) {
  if (!pMaxSize) return AAFRESULT_NULL_PARAM;
  if (_codec != Codec::Picture) {
    *pMaxSize = aafLength_t((_bits + 7) / 8 * _channels);
    return AAFRESULT_SUCCESS;
  }
  if (_frameIndex && _largestFrame) {
    *pMaxSize = aafLength_t(_largestFrame);
    return AAFRESULT_SUCCESS;
  }
  ImplObject* d = _descriptor.get();
  ImplClassDef* c = d->classDef();
  // Found only if the property has been registered, for example by setExtension for
  // kAAFFrameSampleSize.
  ImplPropertyDef* p = c->findProperty(kFrameSampleSizeProperty);
  int64_t v = 0;
  if (p && !d->getInt(p->pid(), &v)) {
    *pMaxSize = v;
    return AAFRESULT_SUCCESS;
  }
  // The estimate allows two bytes a pixel: a stored view of 1920 by 1080 gives 4147200.
  aafUInt32 h = 0, w = 0;
  static_cast<ImplCDCIDescriptor*>(d)->GetStoredView(&h, &w);
  *pMaxSize = aafLength_t(h) * w * 2;
  return AAFRESULT_SUCCESS;
}
