// The toolkit's own codecs: AIFC (AIFC audio embedded in the file), WAVE and JPEG (file
// mobs and descriptors of media kept elsewhere). They work through the public calls, as a
// program's codec does.
#include "sdk/omf/codecs/OmfCodecs.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace omfk {

namespace {

omfErr_t ok(omfCodecRequest_t*, omfMediaHdl_t, omfHdl_t) { return OM_ERR_NONE; }
omfErr_t unsupported(omfCodecRequest_t*, omfMediaHdl_t, omfHdl_t) { return OM_ERR_INVALID_OP_CODEC; }
omfErr_t selectDefault(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t) {
  r->select = omfCodecSelectInfo_t{1, 0, 0, 0};
  return OM_ERR_NONE;
}

}  // namespace

// Gives each slot a function, so a call through the table never meets a null pointer. Steps a
// codec may leave out succeed, while the rest, such as opening or reading, answer
// OM_ERR_INVALID_OP_CODEC until the codec replaces them.
void defaultCodecProcs(omfCodecProcTable_t* table) {
  for (auto& p : table->procs) p = unsupported;
  table->procs[kCodecProcCheck] = ok;
  table->procs[kCodecProcClose] = ok;
  table->procs[kCodecProcInitDescriptor] = ok;
  table->procs[kCodecProcSelectInfo] = selectDefault;
  table->procs[kCodecProcRelease] = ok;
}

// Writes an 80-bit extended float, big-endian: two bytes of biased exponent, then a 64-bit
// mantissa with its leading one stored. For 44100, frexp gives exponent 16, so e is 16398 (0x400E)
// and the mantissa starts with 0xAC44: the bytes are 40 0E AC 44 and six zeros.
void encodeExtended(double value, uint8_t out[10]) {
  std::memset(out, 0, 10);
  // Zero, negative values and NaN all come out as ten zero bytes; the negated test is what catches
  // NaN.
  if (!(value > 0)) return;
  int exp = 0;
  double mant = std::frexp(value, &exp);  // value = mant * 2^exp, 0.5 <= mant < 1
  uint16_t e = static_cast<uint16_t>(exp - 1 + 16383);
  uint64_t m = static_cast<uint64_t>(std::ldexp(mant, 64));
  out[0] = uint8_t(e >> 8);
  out[1] = uint8_t(e);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(m >> (56 - 8 * i));
}

}  // namespace omfk

using namespace omfk;

namespace {

// Only the low 16 bits of v are stored.
void be16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void be32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
void le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Fills in the description for the three entry points. The class and type codes must have four
// characters, since five bytes are copied with the terminator. The strncpy calls into codecID and
// dataKind leave the last byte alone; OmfRegisterCodec sets it to zero afterwards.
void describe(omfCodecDescription_t* d, const char* name, const char* cls, const char* type,
              const char* id, const char* kind, int32_t embeds) {
  if (d->name && d->nameSize > 0) {
    std::strncpy(d->name, name, size_t(d->nameSize) - 1);
    d->name[d->nameSize - 1] = 0;
  }
  std::memcpy(d->classCode, cls, 5);
  std::memcpy(d->typeCode, type, 5);
  std::strncpy(d->codecID, id, sizeof d->codecID - 1);
  d->interfaceVersion = 3;
  std::strncpy(d->dataKind, kind, sizeof d->dataKind - 1);
  d->fileRevision = kOmfRev2x;
  d->embedsMedia = embeds;
}

bool is1x(omfHdl_t file) {
  // The result of the call is ignored, so a file whose revision cannot be read counts as 2.x as
  // long as rev keeps this value.
  omfFileRev_t rev = kOmfRev2x;
  OmfFileGetRevision(file, &rev);
  return rev == kOmfRev1x;
}

// The channels of a sound file mob: its summary's, for kinds of sound; none for others.
omfErr_t soundChannels(omfCodecRequest_t* r, omfHdl_t file, int32_t channels) {
  char kind[64] = {0};
  // Starts from zero, so a data kind that is not sound, or whose name cannot be read, gives 0
  // channels and no error.
  r->numChannels = 0;
  if (OmfDatakindGetName(file, r->dataKind, kind, sizeof kind) == OM_ERR_NONE &&
      (std::strcmp(kind, "omfi:data:Sound") == 0 || std::strcmp(kind, "omfi:data:StereoSound") == 0)) {
    r->numChannels = channels;
  }
  return OM_ERR_NONE;
}

// Reads the descriptor's sample rate and rounds it to whole hertz, so 30000/1001 gives 30. A
// missing or non-positive rate gives 0, which encodeExtended then stores as zero bytes.
uint32_t rateOf(omfHdl_t file, omfObject_t desc) {
  omfRational_t r{0, 1};
  // The property's type differs between the revisions and must match what aifcCreate writes.
  OmfReadRational(file, desc, kOmfProp_MDFL_SampleRate, is1x(file) ? kOmfType_ExactEditRate : kOmfType_Rational, &r);
  if (r.denominator <= 0 || r.numerator <= 0) return 0;
  return static_cast<uint32_t>(std::lround(double(r.numerator) / r.denominator));
}

// --- AIFC -----------------------------------------------------------------------------------

constexpr uint64_t kAifcHeader = 74;   // FORM, AIFC, COMM (38), SSND header (16)
// FORM, its size and AIFC take 12 bytes, and COMM takes 8 plus 38, which makes 58. The 16 bytes of
// the SSND header bring the full header to 74.
constexpr uint64_t kAifcSummary = 58;  // FORM, AIFC, COMM: the descriptor's summary

// Writes the 58 bytes that the embedded header and the descriptor's summary have in common;
// callers add SSND themselves. formSize leaves out the first 8 bytes, so it is the total length
// minus 8.
void aifcHeader(uint8_t* b, uint32_t formSize, int channels, uint32_t frames, int bits, double rate) {
  std::memcpy(b, "FORM", 4);
  be32(b + 4, formSize);
  std::memcpy(b + 8, "AIFCCOMM", 8);
  // The 38 bytes are 2 for channels, 4 for frames, 2 for bits, 10 for the rate, 4 for the
  // compression code and 16 for its name.
  be32(b + 16, 38);
  be16(b + 20, uint32_t(channels));
  be32(b + 22, frames);
  be16(b + 26, uint32_t(bits));
  encodeExtended(rate, b + 28);
  std::memcpy(b + 38, "NONE", 4);
  // The name is stored with a length byte before it; 1 + 14 is odd, so the zero at b[57] pads it
  // to 16.
  b[42] = 14;
  std::memcpy(b + 43, "Not compressed", 14);
  b[57] = 0;
}

int aifcSummaryType(omfHdl_t file) { return is1x(file) ? kOmfType_VarLenBytes : kOmfType_DataValue; }

// Lives in session memory and hangs on the media handle between calls until aifcClose frees it.
// dataBytes counts sample bytes without the header. Only aifcCreate sets writing, which decides
// whether aifcClose rewrites the headers.
struct AifcState {
  int bytesPerSample;
  uint64_t dataBytes;
  bool writing;
};

// Writes a provisional summary with one channel, no frames and 16 bits. For media written through
// this codec, aifcClose replaces it with the real figures.
omfErr_t aifcInit(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  uint8_t s[kAifcSummary];
  aifcHeader(s, uint32_t(kAifcSummary - 8), 1, 0, 16, rateOf(file, r->descriptor));
  return OmfWriteDataValue(file, r->descriptor, kOmfProp_AIFD_Summary, aifcSummaryType(file), 0, s, sizeof s);
}

omfErr_t aifcCount(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  // 22 bytes reach just past the channel count at bytes 20 and 21. If the summary is short,
  // unreadable or has no COMM chunk there, one channel is assumed.
  uint8_t s[22];
  int64_t n = 0;
  int32_t channels = 1;
  if (OmfReadDataValue(file, r->descriptor, kOmfProp_AIFD_Summary, aifcSummaryType(file), 0, s, sizeof s, &n) ==
          OM_ERR_NONE &&
      n == sizeof s && std::memcmp(s + 12, "COMM", 4) == 0) {
    channels = (s[20] << 8) | s[21];
  }
  return soundChannels(r, file, channels);
}

// Makes the object that holds the samples, links it to the mob's identity and the file's head, and
// writes a provisional header. Frame counts and sizes are not known yet, so aifcClose fills them
// in.
omfErr_t aifcCreate(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t file) {
  bool v1 = is1x(file);
  omfRational_t rate;
  int32_t bits, channels;
  OmfMediaGetFormat(media, &rate, &bits, &channels);
  omfUID_t id;
  omfErr_t rc = OmfMobGetIdentity(file, r->mob, &id);
  if (rc) return rc;
  omfObject_t data, head;
  if ((rc = OmfObjectNew(file, "AIFC", &data)) || (rc = OmfFileGetHead(file, &head))) return rc;
  int dataProp = v1 ? kOmfProp_AIFC_Data : kOmfProp_AIFC_AudioData;
  int dataType = v1 ? kOmfType_VarLenBytes : kOmfType_DataValue;
  // A 1.x file lists the data object in both the head's media index and its object spine; a 2.x
  // file needs only the head's media data array.
  if (v1) {
    rc = OmfWriteUID(file, data, kOmfProp_AIFC_MobID, id);
    if (!rc) rc = OmfAppendMobIndex(file, head, kOmfProp_MediaData, id, data);
    if (!rc) rc = OmfAppendObjRefArray(file, head, kOmfProp_ObjectSpine, data);
  } else {
    rc = OmfWriteUID(file, data, kOmfProp_MDAT_MobID, id);
    if (!rc) rc = OmfAppendObjRefArray(file, head, kOmfProp_HEAD_MediaData, data);
  }
  if (rc) return rc;
  omfStream_t stream;
  if ((rc = OmfStreamOpen(file, data, dataProp, dataType, &stream))) return rc;
  AifcState* st = static_cast<AifcState*>(OmfSessionAlloc(r->session, sizeof(AifcState)));
  if (!st) return OM_ERR_NOMEMORY;
  // Rounds up to whole bytes: 16 bits take 2 and 20 bits take 3.
  st->bytesPerSample = (bits + 7) / 8;
  st->dataBytes = 0;
  st->writing = true;
  uint8_t h[kAifcHeader] = {0};
  double hz = double(rate.numerator) / rate.denominator;
  aifcHeader(h, uint32_t(kAifcHeader - 8), 1, 0, bits, hz);
  std::memcpy(h + 58, "SSND", 4);
  // The SSND size covers its two 4-byte fields, left at zero, and no samples yet.
  be32(h + 62, 8);
  // Samples: 16- and 32-bit ones arrive in the host's order and are stored big-endian;
  // 24-bit ones arrive big-endian already.
  omfSampleFormat_t mem{bits, 1, 0, 0, 0, bits == 24 || bits == 8 ? kOmfBigEndian : kOmfNativeByteOrder};
  omfSampleFormat_t inFile{bits, 1, 0, 0, 0, kOmfBigEndian};
  OmfStreamSetFormats(stream, &mem, &inFile);
  OmfStreamSetSwapProc(stream, OmfSwapBytes);
  // The header is written as it is; the samples go through the stream after it.
  rc = OmfWriteDataValue(file, data, dataProp, dataType, 0, h, sizeof h);
  // The header did not pass through the stream, so the stream has to be moved past it, or the
  // first samples would overwrite it.
  if (!rc) rc = OmfStreamSeek(stream, kAifcHeader);
  if (!rc) {
    // The descriptor gets a whole rate while the header keeps the exact one: 48000000/1001 is
    // stored here as 47952/1.
    double rounded = std::floor(hz + 0.5);
    omfRational_t descRate{static_cast<int32_t>(rounded), 1};
    rc = OmfWriteRational(file, r->descriptor, kOmfProp_MDFL_SampleRate, v1 ? kOmfType_ExactEditRate : kOmfType_Rational,
                          descRate);
  }
  // The media handle does not hold the stream or the state yet, so aifcClose could not find them
  // and they must be released here.
  if (rc) {
    OmfStreamClose(stream);
    OmfSessionFree(r->session, st);
    return rc;
  }
  OmfMediaSetStream(media, stream);
  OmfMediaSetCodecState(media, st);
  return OM_ERR_NONE;
}

omfErr_t aifcWrite(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t) {
  void* p = nullptr;
  omfStream_t stream = nullptr;
  OmfMediaGetCodecState(media, &p);
  OmfMediaGetStream(media, &stream);
  AifcState* st = static_cast<AifcState*>(p);
  if (!st || !stream) return OM_ERR_MEDIA_MODE;
  uint64_t bytes = uint64_t(r->sampleCount) * uint64_t(st->bytesPerSample);
  // Checked before writing, so a refused call changes nothing. The limit keeps the FORM size
  // within 32 bits even after aifcClose adds a pad byte.
  if (st->dataBytes + bytes + kAifcHeader > 0xFFFFFFFFull - 8) return OM_ERR_FILE_TOO_BIG;
  omfErr_t rc = OmfStreamWrite(stream, r->writeBuffer, bytes);
  if (rc) return rc;
  st->dataBytes += bytes;
  r->samplesDone = r->sampleCount;
  // The media's sample count is the running total that aifcClose writes as the number of frames.
  int64_t count = 0;
  OmfMediaGetSampleCount(media, &count);
  return OmfMediaSetSampleCount(media, count + r->sampleCount);
}

// Completes the headers if the media was being written, then releases the stream and the state in
// either case. The first error stops the remaining writes but not the clean-up, and it is what the
// caller gets.
omfErr_t aifcClose(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t file) {
  void* p = nullptr;
  omfStream_t stream = nullptr;
  OmfMediaGetCodecState(media, &p);
  OmfMediaGetStream(media, &stream);
  AifcState* st = static_cast<AifcState*>(p);
  omfErr_t rc = OM_ERR_NONE;
  if (st && stream && st->writing) {
    bool v1 = is1x(file);
    omfObject_t data = nullptr;
    OmfMediaGetDataObject(media, &data);
    int dataProp = v1 ? kOmfProp_AIFC_Data : kOmfProp_AIFC_AudioData;
    int dataType = v1 ? kOmfType_VarLenBytes : kOmfType_DataValue;
    omfRational_t rate;
    int32_t bits, channels;
    OmfMediaGetFormat(media, &rate, &bits, &channels);
    int64_t frames = 0;
    OmfMediaGetSampleCount(media, &frames);
    // An odd number of sample bytes is followed by a pad byte, outside the SSND size.
    uint64_t total = kAifcHeader + st->dataBytes;
    // Five 8-bit samples make 79 bytes, so a zero goes at offset 79 and the total becomes 80. The
    // FORM size is then 72, and the SSND size is 13 without the pad.
    if (total & 1) {
      uint8_t zero = 0;
      rc = OmfWriteDataValue(file, data, dataProp, dataType, int64_t(total), &zero, 1);
      ++total;
    }
    uint8_t h[kAifcHeader] = {0};
    double hz = double(rate.numerator) / rate.denominator;
    aifcHeader(h, uint32_t(total - 8), 1, uint32_t(frames), bits, hz);
    std::memcpy(h + 58, "SSND", 4);
    be32(h + 62, uint32_t(8 + st->dataBytes));
    // Overwrites in place the 74 bytes that aifcCreate put there; the samples after them are not
    // touched.
    if (!rc) rc = OmfWriteDataValue(file, data, dataProp, dataType, 0, h, sizeof h);
    // The descriptor tells the same: its length and the header as far as the COMM chunk.
    if (!rc) {
      rc = v1 ? OmfWriteInt(file, r->descriptor, kOmfProp_MDFL_Length, kOmfType_Long, frames)
              : OmfWriteLength(file, r->descriptor, kOmfProp_MDFL_Length, frames);
    }
    if (!rc) {
      uint8_t s[kAifcSummary];
      aifcHeader(s, uint32_t(kAifcSummary - 8), 1, uint32_t(frames), bits, std::floor(hz + 0.5));
      rc = OmfWriteDataValue(file, r->descriptor, kOmfProp_AIFD_Summary, aifcSummaryType(file), 0, s, sizeof s);
    }
  }
  if (stream) OmfStreamClose(stream);
  if (st) OmfSessionFree(r->session, st);
  // Both are cleared, so a later read or write answers OM_ERR_MEDIA_MODE and does not use freed
  // memory.
  OmfMediaSetStream(media, nullptr);
  OmfMediaSetCodecState(media, nullptr);
  return rc;
}

// Accepts only the layout this codec writes, with COMM at byte 12 and SSND at 58. Audio with its
// chunks elsewhere answers OM_ERR_NO_MEDIA_DATA.
omfErr_t aifcOpen(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t file) {
  bool v1 = is1x(file);
  omfObject_t data = nullptr;
  if (OmfMediaGetDataObject(media, &data) || !data) return OM_ERR_NO_MEDIA_DATA;
  omfStream_t stream;
  omfErr_t rc = OmfStreamOpen(file, data, v1 ? kOmfProp_AIFC_Data : kOmfProp_AIFC_AudioData,
                              v1 ? kOmfType_VarLenBytes : kOmfType_DataValue, &stream);
  if (rc) return rc;
  uint8_t h[kAifcHeader];
  uint64_t n = 0;
  // The header is read before the sample formats and swap procedure are set, as those are meant
  // for the samples only.
  rc = OmfStreamRead(stream, h, sizeof h, &n);
  if (rc || n != sizeof h || std::memcmp(h, "FORM", 4) || std::memcmp(h + 12, "COMM", 4) ||
      std::memcmp(h + 58, "SSND", 4)) {
    OmfStreamClose(stream);
    return rc ? rc : OM_ERR_NO_MEDIA_DATA;
  }
  int bits = (h[26] << 8) | h[27];
  uint32_t frames = (uint32_t(h[22]) << 24) | (uint32_t(h[23]) << 16) | (uint32_t(h[24]) << 8) | h[25];
  // The memory arrives zeroed, so writing stays false and aifcClose will not rewrite the headers
  // of media opened for reading.
  AifcState* st = static_cast<AifcState*>(OmfSessionAlloc(r->session, sizeof(AifcState)));
  if (!st) {
    OmfStreamClose(stream);
    return OM_ERR_NOMEMORY;
  }
  st->bytesPerSample = (bits + 7) / 8;
  st->dataBytes = uint64_t(frames) * uint64_t(st->bytesPerSample);
  omfSampleFormat_t mem{bits, 1, 0, 0, 0, bits == 24 || bits == 8 ? kOmfBigEndian : kOmfNativeByteOrder};
  omfSampleFormat_t inFile{bits, 1, 0, 0, 0, kOmfBigEndian};
  OmfStreamSetFormats(stream, &mem, &inFile);
  OmfStreamSetSwapProc(stream, OmfSwapBytes);
  OmfMediaSetStream(media, stream);
  OmfMediaSetCodecState(media, st);
  // The header's frame count becomes the limit that aifcRead applies.
  OmfMediaSetSampleCount(media, frames);
  return OM_ERR_NONE;
}

omfErr_t aifcRead(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t) {
  void* p = nullptr;
  omfStream_t stream = nullptr;
  OmfMediaGetCodecState(media, &p);
  OmfMediaGetStream(media, &stream);
  AifcState* st = static_cast<AifcState*>(p);
  if (!st || !stream) return OM_ERR_MEDIA_MODE;
  int64_t pos = 0, frames = 0;
  OmfMediaGetPosition(media, &pos);
  OmfMediaGetSampleCount(media, &frames);
  // Cuts the request to what is left: 400 samples asked for at position 900 of 1000 give 100. At
  // the end the answer is 0 samples and no error.
  int64_t n = r->sampleCount < frames - pos ? r->sampleCount : frames - pos;
  if (n <= 0) {
    r->samplesDone = 0;
    return OM_ERR_NONE;
  }
  // The place is computed from the media position on each call: sample 900 of 16-bit audio starts
  // at 74 + 1800 = 1874.
  omfErr_t rc = OmfStreamSeek(stream, kAifcHeader + uint64_t(pos) * uint64_t(st->bytesPerSample));
  uint64_t got = 0;
  if (!rc) rc = OmfStreamRead(stream, r->readBuffer, uint64_t(n) * uint64_t(st->bytesPerSample), &got);
  if (rc) return rc;
  // Only whole samples count, so 5 bytes of 16-bit audio are 2 samples, and the position moves on
  // by that number.
  r->samplesDone = int64_t(got / uint64_t(st->bytesPerSample));
  return OmfMediaSetPosition(media, pos + r->samplesDone);
}

// --- WAVE -----------------------------------------------------------------------------------

constexpr int kWaveSummary = 36;  // RIFF, size, WAVE, "fmt " and its 16 bytes

int waveSummaryType(omfHdl_t file) { return is1x(file) ? kOmfType_VarLenBytes : kOmfType_DataValue; }

// Writes a provisional summary for mono 16-bit PCM that ends after the "fmt " chunk, with no data
// chunk. A sample takes 2 bytes, so a rate of 44100 gives 88200 bytes per second. The RIFF size is
// 28, the 36 bytes less the first 8.
omfErr_t waveInit(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  uint8_t s[kWaveSummary];
  uint32_t rate = rateOf(file, r->descriptor);
  std::memcpy(s, "RIFF", 4);
  le32(s + 4, kWaveSummary - 8);
  std::memcpy(s + 8, "WAVEfmt ", 8);
  le32(s + 16, 16);
  le16(s + 20, 1);
  le16(s + 22, 1);
  le32(s + 24, rate);
  le32(s + 28, rate * 2);
  le16(s + 32, 2);
  le16(s + 34, 16);
  return OmfWriteDataValue(file, r->descriptor, kOmfProp_WAVD_Summary, waveSummaryType(file), 0, s, sizeof s);
}

omfErr_t waveCount(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  // The channels of the "fmt " chunk of the summary.
  std::vector<uint8_t> s(4096);
  int64_t n = 0;
  int32_t channels = 1;
  if (OmfReadDataValue(file, r->descriptor, kOmfProp_WAVD_Summary, waveSummaryType(file), 0, s.data(),
                       int64_t(s.size()), &n) == OM_ERR_NONE) {
    // Walks the chunks after the 12-byte RIFF header. Odd sizes are followed by a pad byte, so a
    // chunk of 5 bytes moves the position by 14. If no "fmt " chunk turns up in the first 4096
    // bytes, the count stays at 1.
    for (int64_t i = 12; i + 8 <= n;) {
      uint32_t size = uint32_t(s[size_t(i) + 4]) | (uint32_t(s[size_t(i) + 5]) << 8) |
                      (uint32_t(s[size_t(i) + 6]) << 16) | (uint32_t(s[size_t(i) + 7]) << 24);
      if (std::memcmp(&s[size_t(i)], "fmt ", 4) == 0 && i + 12 <= n) {
        // The channel count follows the 8-byte chunk header and the 2-byte format tag.
        channels = s[size_t(i) + 10] | (s[size_t(i) + 11] << 8);
        break;
      }
      i += 8 + int64_t(size) + (size & 1);
    }
  }
  return soundChannels(r, file, channels);
}

// --- JPEG -----------------------------------------------------------------------------------

omfErr_t jpegInit(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  // Gives the descriptor starting values: the image size and line map are zeros, the aspect ratio
  // is 4:3 and components have 8 bits. The first write that fails stops the rest, and its error is
  // returned.
  omfObject_t d = r->descriptor;
  omfErr_t rc = OmfWriteString(file, d, kOmfProp_DIDD_Compression, kOmfType_String, "JPEG");
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_DIDD_StoredHeight, kOmfType_Int32, 0);
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_DIDD_StoredWidth, kOmfType_Int32, 0);
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 1);
  const int32_t lines[2] = {0, 0};
  if (!rc) rc = OmfWriteInt32Array(file, d, kOmfProp_DIDD_VideoLineMap, lines, 2);
  if (!rc) rc = OmfWriteRational(file, d, kOmfProp_DIDD_ImageAspectRatio, kOmfType_Rational, omfRational_t{4, 3});
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_CDCI_ComponentWidth, kOmfType_Int32, 8);
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_CDCI_HorizontalSubsampling, kOmfType_UInt32, 2);
  return rc;
}

omfErr_t jpegCount(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  char kind[64] = {0};
  // A picture has one channel; other data kinds, or one whose name cannot be read, give 0 without
  // an error.
  r->numChannels = 0;
  if (OmfDatakindGetName(file, r->dataKind, kind, sizeof kind) == OM_ERR_NONE &&
      (std::strcmp(kind, "omfi:data:Picture") == 0 || std::strcmp(kind, "omfi:data:PictureWithMatte") == 0)) {
    r->numChannels = 1;
  }
  return OM_ERR_NONE;
}

}  // namespace

// Answers the three messages OmfRegisterCodec sends. Registering stores no codec data, since the
// state belongs to each open media.
omfErr_t aifcCodecEntry(omfCodecMessage_t message, void* parameters) {
  switch (message) {
    case kCodecMsgRegister:
      return OM_ERR_NONE;
    case kCodecMsgDescribe:
      if (!parameters) return OM_ERR_NULL_PARAM;
      describe(static_cast<omfCodecDescription_t*>(parameters), "AIFC Codec", "AIFD", "AIFC", "AIFC",
               "omfi:data:Sound", 1);
      return OM_ERR_NONE;
    case kCodecMsgProcedures: {
      if (!parameters) return OM_ERR_NULL_PARAM;
      // Replaces only the slots this codec implements; the check, select and release procedures
      // keep the defaults set before the call.
      omfCodecProc_t* p = static_cast<omfCodecProcTable_t*>(parameters)->procs;
      p[kCodecProcOpen] = aifcOpen;
      p[kCodecProcCreate] = aifcCreate;
      p[kCodecProcReadSamples] = aifcRead;
      p[kCodecProcWriteSamples] = aifcWrite;
      p[kCodecProcClose] = aifcClose;
      p[kCodecProcCountChannels] = aifcCount;
      p[kCodecProcInitDescriptor] = aifcInit;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_INVALID_OP_CODEC;
}

// Describes media kept outside the file, so only the descriptor and channel count have procedures.
// Opening, creating, reading and writing answer OM_ERR_INVALID_OP_CODEC from the defaults.
omfErr_t waveCodecEntry(omfCodecMessage_t message, void* parameters) {
  switch (message) {
    case kCodecMsgRegister:
      return OM_ERR_NONE;
    case kCodecMsgDescribe:
      if (!parameters) return OM_ERR_NULL_PARAM;
      describe(static_cast<omfCodecDescription_t*>(parameters), "WAVE Codec", "WAVD", "WAVE", "WAVE",
               "omfi:data:Sound", 0);
      return OM_ERR_NONE;
    case kCodecMsgProcedures: {
      if (!parameters) return OM_ERR_NULL_PARAM;
      omfCodecProc_t* p = static_cast<omfCodecProcTable_t*>(parameters)->procs;
      p[kCodecProcCountChannels] = waveCount;
      p[kCodecProcInitDescriptor] = waveInit;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_INVALID_OP_CODEC;
}

// Like the WAVE codec, this handles descriptors only. Its class "JPED" must be known for 2.x, or
// OmfRegisterCodec refuses it and omfmInit returns that error.
omfErr_t jpegCodecEntry(omfCodecMessage_t message, void* parameters) {
  switch (message) {
    case kCodecMsgRegister:
      return OM_ERR_NONE;
    case kCodecMsgDescribe:
      if (!parameters) return OM_ERR_NULL_PARAM;
      describe(static_cast<omfCodecDescription_t*>(parameters), "JPEG Codec", "JPED", "JPEG", "JPEG",
               "omfi:data:Picture", 0);
      return OM_ERR_NONE;
    case kCodecMsgProcedures: {
      if (!parameters) return OM_ERR_NULL_PARAM;
      omfCodecProc_t* p = static_cast<omfCodecProcTable_t*>(parameters)->procs;
      p[kCodecProcCountChannels] = jpegCount;
      p[kCodecProcInitDescriptor] = jpegInit;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_INVALID_OP_CODEC;
}
