// Media handles, codec calls, streams and the container's define-value-data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/omf/core/OmfFiles.h"
#include "sdk/omf/core/OmfMobs.h"
#include "sdk/omf/core/OmfStore.h"

using namespace omfk;

namespace {

omfSessionHdl_t sessionHandle(File* f) {
  return reinterpret_cast<omfSessionHdl_t>(makeHandle(kHSession, f->session->serial));
}

omfMediaHdl_t mediaHandle(Media* m) { return reinterpret_cast<omfMediaHdl_t>(makeHandle(kHMedia, m->serial)); }

// Built anew for each codec call. Codecs receive handles instead of internal pointers, and the
// zeroed struct means that a field the caller doesn't fill reads as 0 or null.
omfCodecRequest_t request(Media* m) {
  omfCodecRequest_t r{};
  r.session = sessionHandle(m->file);
  r.codecData = m->codec->data;
  r.mob = objectHandle(m->file, m->fileMob);
  r.descriptor = objectHandle(m->file, m->descriptor);
  return r;
}

// Takes the media out of the file's list and the registry before deleting it, so neither keeps a
// pointer to freed memory. The codec's Close proc is not run here; callers that need it run it
// first, while the handle still resolves.
void release(Media* m) {
  auto& v = m->file->media;
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
  forgetMedia(m);
  delete m;
}

// The media data object of a file mob in the file, or none.
bool dataObjectOf(File* f, uint32_t mob, uint32_t* data) {
  omfUID_t id{};
  // Both revisions match by mob id, so a mob without one has no findable data.
  if (getUID(f, mob, kOmfProp_MOBJ_MobID, &id)) return false;
  auto same = [&](const omfUID_t& a) { return a.prefix == id.prefix && a.major == id.major && a.minor == id.minor; };
  if (f->v1()) {
    // In 1.x the index is a raw byte array on object 0: 2 leading bytes, then entries of 20 bytes,
    // with the mob id in the first 12 and the data object's container id in the next 4.
    Prop* p = findProp(f, 0, kOmfProp_MediaData);
    if (!p) return false;
    // A 45-byte value has entries at 2 and 22; the 3 bytes left over are too few for another entry
    // and are not read.
    for (size_t pos = 2; pos + 20 <= p->bytes.size(); pos += 20) {
      const uint8_t* e = reinterpret_cast<const uint8_t*>(p->bytes.data()) + pos;
      omfUID_t has{static_cast<int32_t>(get32(e)), get32(e + 4), get32(e + 8)};
      uint32_t t;
      // An entry whose id matches but whose object is gone doesn't end the search; a later entry
      // may still match.
      if (same(has) && File::indexOfBentoId(get32(e + 12), &t) && f->obj(t)) return *data = t, true;
    }
    return false;
  }
  int32_t n = 0;
  countElements(f, 0, kOmfProp_HEAD_MediaData, &n);
  for (int32_t k = 0; k < n; ++k) {
    uint32_t t;
    omfUID_t has;
    // A reference that can't be read, or an object without a mob id, is skipped and doesn't fail
    // the search.
    if (getRefAt(f, 0, kOmfProp_HEAD_MediaData, k, &t) || getUID(f, t, kOmfProp_MDAT_MobID, &has)) continue;
    if (same(has)) return *data = t, true;
  }
  return false;
}

// The file mob's descriptor and the codec of its class.
omfErr_t codecOf(File* f, uint32_t mob, uint32_t* desc, Codec** codec) {
  // Tested before the descriptor is looked at, so a session without media set up gets this error
  // whatever the mob is.
  if (!f->session->mediaInit) return OM_ERR_MEDIA_NOT_INIT;
  if (omfErr_t rc = descriptorOf(f, mob, desc)) return rc;
  *codec = f->session->codecByClass(f->objs[*desc].cls, f->rev);
  // The descriptor's class picks the codec, within the file's revision. By this point desc is
  // already set, even when no codec is found.
  return *codec ? OM_ERR_NONE : OM_ERR_CODEC_INVALID;
}

}  // namespace

namespace omfk {

// Ends a media without a caller to report to. A failing Close shows up as the file's failed flag,
// and that just for a writer with keep set. The media is released whatever the proc returned.
void finishMedia(Media* m, bool keep) {
  omfCodecRequest_t r = request(m);
  if (m->codec->procs[kCodecProcClose]) {
    omfErr_t rc = m->codec->procs[kCodecProcClose](&r, mediaHandle(m), fileHandle(m->file));
    if (rc && keep && m->writing) m->file->failed = true;
  }
  release(m);
}

}  // namespace omfk

// All checks come before the Media is allocated, so a refused call leaves the file's media list
// alone. The codec's Create proc then has the last word, and media stays null unless it succeeds.
omfErr_t OmfMediaCreate(omfHdl_t file, omfMobObj_t masterMob, omfTrackID_t trackID, omfMobObj_t fileMob,
                        omfRational_t sampleRate, omfCompressEnable_t compress, int32_t bitsPerSample,
                        int32_t numChannels, omfMediaHdl_t* media) {
  if (!media) return OM_ERR_NULL_PARAM;
  *media = nullptr;
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!masterMob || !fileMob) return OM_ERR_NULLOBJECT;
  uint32_t master, fm, desc;
  if (!objectOf(f, masterMob, &master) || !objectOf(f, fileMob, &fm)) return OM_ERR_BAD_OBJECT;
  omfErr_t err;
  if (!OmfIsMasterMob(file, masterMob, &err) || !OmfIsFileMob(file, fileMob, &err)) return OM_ERR_WRONG_CLASS;
  // One channel per media, a rate with both parts above zero, and whole-byte sample sizes from 8
  // to 32 bits.
  if (numChannels != 1 || sampleRate.numerator <= 0 || sampleRate.denominator <= 0 ||
      (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32) ||
      (compress != kToolkitCompressionEnable && compress != kToolkitCompressionDisable)) {
    return OM_ERR_BAD_PARAM;
  }
  Codec* codec;
  if (omfErr_t rc = codecOf(f, fm, &desc, &codec)) return rc;
  // The list holds readers as well as writers, so a file mob that is open through OmfMediaOpen
  // can't be created until that media is closed.
  for (Media* m : f->media)
    if (m->fileMob == fm) return OM_ERR_MEDIA_OPEN;
  Media* m = new (std::nothrow) Media;
  if (!m) return OM_ERR_NOMEMORY;
  m->serial = newSerial();
  m->file = f;
  m->codec = codec;
  m->writing = true;
  m->masterMob = master;
  m->fileMob = fm;
  m->descriptor = desc;
  m->trackID = trackID;
  m->sampleRate = sampleRate;
  m->bitsPerSample = bitsPerSample;
  m->numChannels = numChannels;
  // Registered before the Create proc runs, since the proc is given the media's handle and may
  // call back with it.
  registerMedia(m);
  f->media.push_back(m);
  omfCodecRequest_t r = request(m);
  omfErr_t rc = codec->procs[kCodecProcCreate](&r, mediaHandle(m), file);
  // The codec refused, so its Close proc is not called; the half-made media is just dropped.
  if (rc) {
    release(m);
    return rc;
  }
  // Searched after the Create proc, which may have made the data object. Finding none is not an
  // error here, as OmfMediaGetDataObject searches again.
  dataObjectOf(f, fm, &m->data);
  *media = mediaHandle(m);
  return OM_ERR_NONE;
}

// Checks the buffer against the format given at creation and hands the samples to the codec, which
// does the writing.
omfErr_t OmfMediaWriteSamples(omfMediaHdl_t media, int64_t count, const void* buffer, uint64_t bufferSize) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!m->writing) return OM_ERR_MEDIA_MODE;
  if (count < 0 || (count && !buffer)) return OM_ERR_NULL_PARAM;
  // Sample sizes round up to whole bytes: 1000 samples of 24 bits in one channel need 1000 * 3 * 1
  // = 3000 bytes.
  uint64_t need = uint64_t(count) * uint64_t((m->bitsPerSample + 7) / 8) * uint64_t(m->numChannels);
  if (bufferSize < need) return OM_ERR_SAMPLE_BUFFER;
  // Writing nothing succeeds, even with a null buffer, and the codec isn't called.
  if (count == 0) return OM_ERR_NONE;
  omfCodecRequest_t r = request(m);
  r.sampleCount = count;
  r.writeBuffer = buffer;
  r.bufferSize = bufferSize;
  omfErr_t rc = m->codec->procs[kCodecProcWriteSamples](&r, media, fileHandle(m->file));
  // A refused write (past the container's limit) wrote nothing; a failed one may have
  // written part of the samples, and the file cannot be finished.
  if (rc == OM_ERR_WRITE_FAILED) m->file->failed = true;
  return rc;
}

// The handle is finished after this call even when an error comes back, because the media is
// released either way; a failed close can't be retried.
omfErr_t OmfMediaClose(omfMediaHdl_t media) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  omfCodecRequest_t r = request(m);
  // Runs while the media is still registered, so the codec can use the handle to reach its state
  // and stream.
  omfErr_t rc = m->codec->procs[kCodecProcClose](&r, media, fileHandle(m->file));
  // A writer that couldn't finish leaves the file incomplete, while a failing reader has changed
  // nothing that matters to it.
  if (rc && m->writing) m->file->failed = true;
  release(m);
  return rc;
}

// Unlike OmfMediaCreate this has no test for a media already open on the file mob, so several may
// read it at once, each with its own position and codec state.
omfErr_t OmfMediaOpen(omfHdl_t file, omfMobObj_t fileMob, omfMediaHdl_t* media) {
  if (!media) return OM_ERR_NULL_PARAM;
  *media = nullptr;
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!fileMob) return OM_ERR_NULLOBJECT;
  uint32_t fm, desc;
  if (!objectOf(f, fileMob, &fm)) return OM_ERR_BAD_OBJECT;
  Codec* codec;
  if (omfErr_t rc = codecOf(f, fm, &desc, &codec)) return rc;
  Media* m = new (std::nothrow) Media;
  if (!m) return OM_ERR_NOMEMORY;
  m->serial = newSerial();
  m->file = f;
  m->codec = codec;
  m->fileMob = fm;
  m->descriptor = desc;
  dataObjectOf(f, fm, &m->data);
  // Registered before the Open proc for the same reason as in OmfMediaCreate: the proc works
  // through the handle.
  registerMedia(m);
  f->media.push_back(m);
  omfCodecRequest_t r = request(m);
  omfErr_t rc = codec->procs[kCodecProcOpen](&r, mediaHandle(m), file);
  if (rc) {
    release(m);
    return rc;
  }
  *media = mediaHandle(m);
  return OM_ERR_NONE;
}

omfErr_t OmfMediaReadSamples(omfMediaHdl_t media, int64_t count, void* buffer, uint64_t bufferSize,
                             int64_t* samplesRead) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  // samplesRead is required even for a count of 0, because it is the one place where a short read
  // shows.
  if (!samplesRead || count < 0 || (count && !buffer)) return OM_ERR_NULL_PARAM;
  *samplesRead = 0;
  if (m->writing) return OM_ERR_MEDIA_MODE;
  omfCodecRequest_t r = request(m);
  r.sampleCount = count;
  r.readBuffer = buffer;
  r.bufferSize = bufferSize;
  // The codec's samplesDone is passed on even with an error code, so the caller can tell how much
  // of the buffer was filled before the failure.
  omfErr_t rc = m->codec->procs[kCodecProcReadSamples](&r, media, fileHandle(m->file));
  *samplesRead = r.samplesDone;
  return rc;
}

// Returns the stored number without asking the codec. OmfMediaSetSampleCount replaces it, so it is
// as current as the last such call.
omfErr_t OmfMediaGetSampleCount(omfMediaHdl_t media, int64_t* count) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = m->sampleCount;
  return OM_ERR_NONE;
}

omfErr_t OmfMediaGetInfo(omfMediaHdl_t media, omfInfoKind_t kind, void* items) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!items) return OM_ERR_NULL_PARAM;
  omfCodecRequest_t r = request(m);
  r.infoKind = kind;
  r.items = items;
  // kind and items go through unread; what items must point to is agreed between the caller and
  // the codec.
  return m->codec->procs[kCodecProcGetInfo](&r, media, fileHandle(m->file));
}

namespace {

// Runs a codec proc that needs no open media. The caller fills the input fields of r and reads the
// results from it afterwards. The proc gets a null media handle, so it has to work from the mob
// and descriptor handles alone.
omfErr_t descriptorCall(omfHdl_t file, omfMobObj_t mob, int slot, omfCodecRequest_t* r) {
  File* f;
  if (omfErr_t rc = fileTarget(file, &f)) return rc;
  if (!mob) return OM_ERR_NULLOBJECT;
  uint32_t m, desc;
  if (!objectOf(f, mob, &m)) return OM_ERR_BAD_OBJECT;
  Codec* codec;
  if (omfErr_t rc = codecOf(f, m, &desc, &codec)) return rc;
  r->session = sessionHandle(f);
  r->codecData = codec->data;
  r->mob = mob;
  r->descriptor = objectHandle(f, desc);
  return codec->procs[slot](r, nullptr, file);
}

}  // namespace

omfErr_t OmfMediaGetNumChannels(omfHdl_t file, omfMobObj_t fileMob, omfDDefObj_t dataKind, int32_t* count) {
  if (!count) return OM_ERR_NULL_PARAM;
  *count = 0;
  omfCodecRequest_t r{};
  r.dataKind = dataKind;
  omfErr_t rc = descriptorCall(file, fileMob, kCodecProcCountChannels, &r);
  // count was set to 0 above, so it stays 0 when the codec fails.
  if (!rc) *count = r.numChannels;
  return rc;
}

omfErr_t OmfMediaGetSelectInfo(omfHdl_t file, omfMobObj_t fileMob, omfCodecSelectInfo_t* info) {
  if (!info) return OM_ERR_NULL_PARAM;
  omfCodecRequest_t r{};
  omfErr_t rc = descriptorCall(file, fileMob, kCodecProcSelectInfo, &r);
  // Copied on success alone; after an error the caller's struct still has its old content.
  if (!rc) *info = r.select;
  return rc;
}

omfErr_t OmfMediaImportDescriptor(omfHdl_t file, omfMobObj_t sourceMob) {
  omfCodecRequest_t r{};
  return descriptorCall(file, sourceMob, kCodecProcImportDescriptor, &r);
}

bool OmfIsMediaHandle(omfMediaHdl_t media) { return mediaOf(media) != nullptr; }

omfErr_t OmfMediaGetFileMob(omfMediaHdl_t media, omfMobObj_t* fileMob) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!fileMob) return OM_ERR_NULL_PARAM;
  *fileMob = objectHandle(m->file, m->fileMob);
  return OM_ERR_NONE;
}

omfErr_t OmfMediaGetDescriptor(omfMediaHdl_t media, omfObject_t* descriptor) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!descriptor) return OM_ERR_NULL_PARAM;
  *descriptor = objectHandle(m->file, m->descriptor);
  return OM_ERR_NONE;
}

omfErr_t OmfMediaGetDataObject(omfMediaHdl_t media, omfObject_t* data) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!data) return OM_ERR_NULL_PARAM;
  *data = nullptr;
  // A hit is cached in the media. A miss is not, so data created later is found by a later call.
  if (!m->data) dataObjectOf(m->file, m->fileMob, &m->data);
  // Index 0 can mean "none" because object 0 is the file's head object and can't be media data.
  if (!m->data) return OM_ERR_NO_MEDIA_DATA;
  *data = objectHandle(m->file, m->data);
  return OM_ERR_NONE;
}

// Each output may be null, so a caller can ask for just the values it wants.
omfErr_t OmfMediaGetFormat(omfMediaHdl_t media, omfRational_t* sampleRate, int32_t* bitsPerSample,
                           int32_t* numChannels) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (sampleRate) *sampleRate = m->sampleRate;
  if (bitsPerSample) *bitsPerSample = m->bitsPerSample;
  if (numChannels) *numChannels = m->numChannels;
  return OM_ERR_NONE;
}

omfErr_t OmfMediaSetSampleCount(omfMediaHdl_t media, int64_t count) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (count < 0) return OM_ERR_BAD_PARAM;
  m->sampleCount = count;
  return OM_ERR_NONE;
}

// Records the number and nothing else: no stream is moved and it isn't compared with the sample
// count.
omfErr_t OmfMediaSetPosition(omfMediaHdl_t media, int64_t position) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (position < 0) return OM_ERR_BAD_PARAM;
  m->position = position;
  return OM_ERR_NONE;
}

omfErr_t OmfMediaGetPosition(omfMediaHdl_t media, int64_t* position) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!position) return OM_ERR_NULL_PARAM;
  *position = m->position;
  return OM_ERR_NONE;
}

// The pointer is kept as given and is not freed when the media is released, so the codec has to
// free it itself, at the latest in its Close proc.
omfErr_t OmfMediaSetCodecState(omfMediaHdl_t media, void* state) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  m->codecState = state;
  return OM_ERR_NONE;
}

omfErr_t OmfMediaGetCodecState(omfMediaHdl_t media, void** state) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!state) return OM_ERR_NULL_PARAM;
  *state = m->codecState;
  return OM_ERR_NONE;
}

// The media refers to the stream without owning it. Null detaches it, and OmfStreamClose clears
// the reference when the stream goes away first.
omfErr_t OmfMediaSetStream(omfMediaHdl_t media, omfStream_t stream) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  m->stream = stream ? streamOf(stream) : nullptr;
  return OM_ERR_NONE;
}

// The stored stream is resolved through its handle once more before it is given out; without a
// live one the caller gets null and no error.
omfErr_t OmfMediaGetStream(omfMediaHdl_t media, omfStream_t* stream) {
  Media* m = mediaOf(media);
  if (!m) return OM_ERR_BAD_MDHDL;
  if (!stream) return OM_ERR_NULL_PARAM;
  *stream = m->stream && streamOf(reinterpret_cast<omfStream_t>(makeHandle(kHStream, m->stream->serial)))
                ? reinterpret_cast<omfStream_t>(makeHandle(kHStream, m->stream->serial))
                : nullptr;
  return OM_ERR_NONE;
}

// --- Streams --------------------------------------------------------------------------------

void OmfSwapBytes(void* data, uint64_t size, int32_t unit) {
  if (unit < 2 || unit > 8) return;
  uint8_t* p = static_cast<uint8_t*>(data);
  // Reverses whole units in place. With size 7 and unit 3, bytes 0-2 and 3-5 are reversed and byte
  // 6 stays as it is.
  for (uint64_t i = 0; i + uint64_t(unit) <= size; i += uint64_t(unit)) std::reverse(p + i, p + i + unit);
}

namespace {

// A type the file doesn't know counts as not bytes.
bool bytesType(const File* f, int type) {
  const TypeDef* t = typeOf(f, type);
  return t && t->kind == OmfTypeKind::Bytes;
}

// Native is taken as little-endian, so native against little-endian needs no swap.
omfByteOrder_t orderOf(omfByteOrder_t o) { return o == kOmfNativeByteOrder ? kOmfLittleEndian : o; }

// The unit to swap, 0 when the memory and file orders agree or no swap is set.
int swapUnit(const Stream* s) {
  if (!s->swap || orderOf(s->memFormat.byteOrder) == orderOf(s->fileFormat.byteOrder)) return 0;
  // The unit comes from the file format's sample size: 16 bits give 2, 24 bits give 3, and 8 bits
  // give 1, which has nothing to swap and becomes 0.
  int unit = (s->fileFormat.bitsPerSample + 7) / 8;
  return unit >= 2 ? unit : 0;
}

}  // namespace

// Opening checks the property and its type but doesn't create it, so OmfStreamGetLength reports 0
// until something is written. The stream remembers object index and property id and looks the
// property up on each access.
omfErr_t OmfStreamOpen(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type, omfStream_t* stream) {
  if (!stream) return OM_ERR_NULL_PARAM;
  *stream = nullptr;
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (omfErr_t rc = checkProp(t.f, t.index, prop, type)) return rc;
  if (!bytesType(t.f, type)) return OM_ERR_PROP_CHECK;
  Stream* s = new (std::nothrow) Stream;
  if (!s) return OM_ERR_NOMEMORY;
  s->serial = newSerial();
  s->file = t.f;
  s->obj = t.index;
  s->prop = prop;
  s->type = type;
  registerStream(s);
  t.f->streams.push_back(s);
  *stream = reinterpret_cast<omfStream_t>(makeHandle(kHStream, s->serial));
  return OM_ERR_NONE;
}

omfErr_t OmfStreamClose(omfStream_t stream) {
  Stream* s = streamOf(stream);
  // Streams share the bad-handle code of media; there is no separate one in these calls.
  if (!s) return OM_ERR_BAD_MDHDL;
  auto& v = s->file->streams;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
  // Media that use this stream must let go of it before it is deleted, or they would keep a
  // dangling pointer.
  for (Media* m : s->file->media)
    if (m->stream == s) m->stream = nullptr;
  forgetStream(s);
  delete s;
  return OM_ERR_NONE;
}

omfErr_t OmfStreamWrite(omfStream_t stream, const void* data, uint64_t size) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  if (size && !data) return OM_ERR_NULL_PARAM;
  File* f = s->file;
  // The object may have been deleted since the stream was opened.
  if (!f->obj(s->obj)) return OM_ERR_BAD_OBJECT;
  // Tested before propFor, so a write past the container's limit is refused before the property is
  // touched.
  if (s->position + size > BentoFile::kLimit) return OM_ERR_FILE_TOO_BIG;
  Prop& p = propFor(f, s->obj, s->prop, s->type);
  int unit = swapUnit(s);
  if (!unit) {
    omfErr_t rc = writeBytes(f, p, s->position, data, size);
    if (!rc) s->position += size;
    return rc;
  }
  // Swapped through a buffer of whole units, so that the caller's samples stay as they are.
  std::vector<uint8_t> buf;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // The largest multiple of the unit within 65536: 65536 for unit 2, 65535 for unit 3. No sample
  // is split between two chunks.
  uint64_t chunk = (uint64_t(1) << 16) / uint64_t(unit) * uint64_t(unit);
  for (uint64_t done = 0; done < size;) {
    uint64_t n = size - done < chunk ? size - done : chunk;
    buf.assign(in + done, in + done + n);
    s->swap(buf.data(), n, unit);
    // Looked up again for each chunk, so no reference to the property is held across writeBytes.
    Prop& q = propFor(f, s->obj, s->prop, s->type);
    omfErr_t rc = writeBytes(f, q, s->position, buf.data(), n);
    // Chunks written before the failure stay written, and the position already stands after them.
    if (rc) return rc;
    s->position += n;
    done += n;
  }
  return OM_ERR_NONE;
}

omfErr_t OmfStreamRead(omfStream_t stream, void* data, uint64_t size, uint64_t* bytesRead) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  if (!bytesRead || (size && !data)) return OM_ERR_NULL_PARAM;
  *bytesRead = 0;
  File* f = s->file;
  Prop* p = findProp(f, s->obj, s->prop);
  uint64_t total = p ? p->size() : 0;
  // Compared before subtracting, since the unsigned difference would wrap past the end. With 10
  // bytes in total, position 8 and size 5, 2 bytes are read; at 10 or beyond, 0 bytes and success.
  uint64_t n = s->position >= total ? 0 : (total - s->position < size ? total - s->position : size);
  if (n == 0) return OM_ERR_NONE;
  if (omfErr_t rc = readBytes(f, *p, s->position, data, n)) return rc;
  int unit = swapUnit(s);
  // Just the whole units are swapped: of 10 bytes with unit 4, 8 are swapped and 2 stay in file
  // order. Units count from the start of the read, so both position and size should fall on sample
  // boundaries.
  if (unit) s->swap(data, n - n % uint64_t(unit), unit);
  s->position += n;
  *bytesRead = n;
  return OM_ERR_NONE;
}

omfErr_t OmfStreamSeek(omfStream_t stream, uint64_t position) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  // Positions past the end of the property are allowed up to the container's limit; a read there
  // returns 0 bytes.
  if (position > BentoFile::kLimit) return OM_ERR_FILE_TOO_BIG;
  s->position = position;
  return OM_ERR_NONE;
}

omfErr_t OmfStreamGetPosition(omfStream_t stream, uint64_t* position) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  if (!position) return OM_ERR_NULL_PARAM;
  *position = s->position;
  return OM_ERR_NONE;
}

omfErr_t OmfStreamGetLength(omfStream_t stream, uint64_t* length) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  if (!length) return OM_ERR_NULL_PARAM;
  Prop* p = findProp(s->file, s->obj, s->prop);
  *length = p ? p->size() : 0;
  return OM_ERR_NONE;
}

// Both formats are copied. Swapping looks at the two byte orders and the file's sample size, and
// nothing is swapped until a swap proc is set as well.
omfErr_t OmfStreamSetFormats(omfStream_t stream, const omfSampleFormat_t* memory, const omfSampleFormat_t* inFile) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  if (!memory || !inFile) return OM_ERR_NULL_PARAM;
  s->memFormat = *memory;
  s->fileFormat = *inFile;
  return OM_ERR_NONE;
}

// The proc works in place on the buffer. Null turns swapping off, whatever the formats say.
omfErr_t OmfStreamSetSwapProc(omfStream_t stream, omfSwapProc_t swap) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  s->swap = swap;
  return OM_ERR_NONE;
}

// Returns to unswapped transfer; the position is kept.
omfErr_t OmfStreamResetProcs(omfStream_t stream) {
  Stream* s = streamOf(stream);
  if (!s) return OM_ERR_BAD_MDHDL;
  s->swap = nullptr;
  s->memFormat = omfSampleFormat_t{};
  s->fileFormat = omfSampleFormat_t{};
  return OM_ERR_NONE;
}

// --- The container's define-value-data ------------------------------------------------------

omfErr_t OmfGetBentoValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type, CMValue* value) {
  if (!value) return OM_ERR_NULL_PARAM;
  *value = nullptr;
  Target t;
  if (omfErr_t rc = targetOf(file, obj, &t)) return rc;
  if (omfErr_t rc = checkProp(t.f, t.index, prop, type)) return rc;
  if (!bytesType(t.f, type)) return OM_ERR_PROP_CHECK;
  // Makes sure the property exists, because CMDefineValueData looks it up and refuses a missing
  // one.
  propFor(t.f, t.index, prop, type);
  // Each call appends an entry, and the handle carries its place in the list, so entries can't be
  // removed or reordered while handles are in use.
  t.f->cmValues.push_back(File::CmValue{t.index, prop, type});
  *value = reinterpret_cast<CMValue>(makeHandle(kHValue, t.f->serial, uint32_t(t.f->cmValues.size() - 1)));
  return OM_ERR_NONE;
}

// Points a property at bytes already in the file without copying them. The handle holds the kind
// in the top 8 bits, the file's serial in the next 24 and the entry's index in the low 32. With
// 1000 original bytes, offset 900 and size 100 pass, while size 101 is refused.
CMErr CMDefineValueData(CMValue value, uint64_t offset, uint64_t size) {
  uintptr_t h = reinterpret_cast<uintptr_t>(value);
  if ((h >> 56) != kHValue) return BentoBadRange;
  File* f = fileOf(reinterpret_cast<omfHdl_t>(makeHandle(kHFile, uint32_t(h >> 32) & 0xFFFFFF)));
  uint32_t i = uint32_t(h);
  if (!f || i >= f->cmValues.size()) return BentoBadRange;
  const File::CmValue& v = f->cmValues[i];
  // The entry names the object and property instead of pointing to them, so either may have gone
  // since the handle was made.
  Prop* p = f->obj(v.obj) ? findProp(f, v.obj, v.prop) : nullptr;
  if (!p || p->type != v.type) return BentoBadRange;
  // Only bytes that were in the file before its container are taken.
  if (offset > f->bento.originalSize() || size > f->bento.originalSize() - offset) return BentoBadRange;
  std::unique_ptr<DiskValue> d(new DiskValue);
  // An empty value gets no segment at all.
  if (size) d->segs.push_back(BentoSegment{static_cast<uint32_t>(offset), static_cast<uint32_t>(size), false});
  d->size = size;
  // The range on disk replaces any bytes held in memory; the two must not both be present.
  p->bytes.clear();
  p->disk = std::move(d);
  return BentoOk;
}

// Does both steps at once with a handle that stays inside. Container errors other than a failed
// write are merged into one code.
omfErr_t OmfDefineValueData(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type, uint64_t offset,
                            uint64_t size) {
  CMValue value;
  if (omfErr_t rc = OmfGetBentoValue(file, obj, prop, type, &value)) return rc;
  CMErr rc = CMDefineValueData(value, offset, size);
  if (rc == BentoWriteFailed) return OM_ERR_WRITE_FAILED;
  return rc ? OM_ERR_BENTO_PROBLEM : OM_ERR_NONE;
}
