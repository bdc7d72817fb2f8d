/*
 * Answers the toolkit's messages for QTMD media: it registers the class and its properties,
 * describes the codec and fills in the procedure table. Registration puts the property ids in a
 * session block, which later procedures find again as codecData of their requests. Opening media
 * builds a second block with sizes, formats and the data stream; it hangs on the media handle,
 * serves the info call and is released on close. A new descriptor gets neutral starting values,
 * and the import procedure can replace many of them with the facts of a movie.
 */
#include "sdk/omf/qtmd/QtmdCodec.h"

#include <cstdio>
#include <cstring>

#include "platform/FinderInfo.h"

const char* const kQtmdCodecName = "QuickTime Codec (2.0  Compatability)";

namespace {

// One pointer serves all sessions. While it is null, qtmdReadMovieInfo skips the movie's facts and
// goes on to the Finder type.
QtmdMovieReader gReader = nullptr;

// The ids of the codec's private properties, in the block it keeps in the session.
enum Word { kFType, kVideoChan, kAudioChan, kAlphaChan, kPixel, kResolutionID, kCompressMethod, kWords };

// Indexed by Word. The toolkit hands out these ids at registration, so they are known only at run
// time and have to be kept with the session.
struct Ids {
  omfProperty_t id[kWords];
};

// What open media keeps.
struct OpenState {
  int32_t layout;
  int32_t storedWidth, storedHeight;
  int32_t sampledWidth, sampledHeight;
  int32_t displayWidth, displayHeight;
  int16_t pixelFormat;
  // The two differ in byte order alone: native in memory, big-endian in the file.
  omfSampleFormat_t memFormat, fileFormat;
  // Opened by qtmdOpenMedia and closed by qtmdCloseMedia, which has to do so before it frees this
  // block.
  omfStream_t stream;
};

// The result of the call is not checked: rev starts as 2.x, so a file whose revision is not filled
// in is treated as 2.x.
bool is1x(omfHdl_t file) {
  omfFileRev_t rev = kOmfRev2x;
  OmfFileGetRevision(file, &rev);
  return rev == kOmfRev1x;
}

// The sample rate has a different type in each revision, so reading and writing it must both ask
// here to agree on the type.
int rateType(omfHdl_t file) { return is1x(file) ? kOmfType_ExactEditRate : kOmfType_Rational; }

omfErr_t registerCodec(omfCodecRegister_t* reg) {
  if (!reg) return OM_ERR_NONE;
  Ids* ids = static_cast<Ids*>(OmfSessionAlloc(reg->session, sizeof(Ids)));
  if (!ids) return OM_ERR_NONE;
  reg->codecData = ids;
  omfSessionHdl_t s = reg->session;
  // The class has to come first, because most of the steps below attach a property to it by name.
  omfErr_t rc = OmfRegisterClass(s, "QTMD", kOmfClassKindObject, kOmfValid2x, "DIDD");
  // Each property only when the one before was registered.
  struct Step {
    Word word;
    const char* name;
    const char* cls;
    omfValidity_t validity;
    omfType_t type;
    bool optional;
  };
  // The order here is the order of registration and differs from that of Word, which is why each
  // step carries its own index into the id block.
  const Step steps[] = {
      {kFType, "fType", "QTMD", kOmfValid2x, kOmfType_Int32, true},
      {kAlphaChan, "alphaChan", "QTMD", kOmfValid2x, kOmfType_Int32, true},
      {kVideoChan, "videoChan", "QTMD", kOmfValid2x, kOmfType_Int32, true},
      {kAudioChan, "audioChan", "QTMD", kOmfValid2x, kOmfType_Int32, true},
      {kPixel, "pixel", "QTMD", kOmfValid2x, kOmfType_Rational, true},
      {kCompressMethod, "DIDCompressMethod", "DIDD", kOmfValidBoth, kOmfType_Int32, false},
      {kResolutionID, "DIDResolutionID", "DIDD", kOmfValidBoth, kOmfType_Int32, false},
  };
  // The first error ends the loop and leaves the later properties unregistered; rc goes no further
  // than this function.
  for (const Step& st : steps) {
    if (rc) break;
    rc = OmfRegisterProperty(s, st.validity, st.name, st.cls, st.type, st.optional, &ids->id[st.word]);
  }
  return OM_ERR_NONE;
}

omfErr_t describe(omfCodecDescription_t* d) {
  if (!d) return OM_ERR_NULL_PARAM;
  // The name is copied up to the caller's length, its terminator inside it.
  if (d->name && d->nameSize > 0) {
    // One byte is kept for the terminator: with nameSize 8, n becomes 7 and the caller gets
    // "QuickTi" and a zero.
    size_t n = std::strlen(kQtmdCodecName);
    if (n > size_t(d->nameSize) - 1) n = size_t(d->nameSize) - 1;
    std::memcpy(d->name, kQtmdCodecName, n);
    d->name[n] = 0;
  }
  // Five bytes are the four letters and their terminator.
  std::memcpy(d->classCode, "QTMD", 5);
  std::memcpy(d->typeCode, "QTMP", 5);
  std::strncpy(d->codecID, "QUICKTIME", sizeof d->codecID - 1);
  d->interfaceVersion = 3;
  std::strncpy(d->dataKind, "omfi:data:Picture", sizeof d->dataKind - 1);
  d->fileRevision = 2;
  d->embedsMedia = 0;
  return OM_ERR_NONE;
}

omfErr_t qtmdNoOp(omfCodecRequest_t*, omfMediaHdl_t, omfHdl_t) { return OM_ERR_NONE; }
omfErr_t qtmdNotSupported(omfCodecRequest_t*, omfMediaHdl_t, omfHdl_t) { return OM_ERR_INVALID_OP_CODEC; }

// The fallback is returned when the read fails; found lets a caller tell a stored value from a
// fallback that happens to be equal.
int32_t readInt(omfHdl_t file, omfObject_t obj, omfProperty_t prop, int32_t fallback, bool* found = nullptr) {
  int32_t v = 0;
  bool ok = OmfReadInt32(file, obj, prop, &v) == OM_ERR_NONE;
  if (found) *found = ok;
  return ok ? v : fallback;
}

// Only a missing handle, memory or data stream fails the open. The descriptor's values are
// optional, and each has a default set before its read.
omfErr_t qtmdOpenMedia(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t file) {
  if (!OmfIsMediaHandle(media)) return OM_ERR_BAD_MDHDL;
  OpenState* st = static_cast<OpenState*>(OmfSessionAlloc(r->session, sizeof(OpenState)));
  if (!st) return OM_ERR_NOMEMORY;
  omfObject_t d = r->descriptor;
  omfRational_t rate{0, 1};
  OmfReadRational(file, d, kOmfProp_MDFL_SampleRate, rateType(file), &rate);
  omfLength_t length = 0;
  OmfReadLength(file, d, kOmfProp_MDFL_Length, &length);
  omfObject_t data = nullptr;
  omfErr_t rc = OmfMediaGetDataObject(media, &data);
  if (!rc) rc = OmfStreamOpen(file, data, kOmfProp_IDAT_ImageData, kOmfType_DataValue, &st->stream);
  // The block is not attached to the media yet, so qtmdCloseMedia could not find it and it has to
  // be freed here.
  if (rc) {
    OmfSessionFree(r->session, st);
    return rc;
  }
  st->storedWidth = readInt(file, d, kOmfProp_DIDD_StoredWidth, 0);
  st->storedHeight = readInt(file, d, kOmfProp_DIDD_StoredHeight, 0);
  // The stored size is the default for both other rectangles. A descriptor with only a stored size
  // of 720 by 486 gets 720 by 486 for all three.
  st->sampledWidth = st->displayWidth = st->storedWidth;
  st->sampledHeight = st->displayHeight = st->storedHeight;
  bool found = false;
  st->sampledWidth = readInt(file, d, kOmfProp_DIDD_SampledWidth, st->sampledWidth, &found);
  // The height is looked up only when the width was stored, so a lone sampled height is ignored
  // and the stored height stays. The display size below follows the same rule.
  if (found) st->sampledHeight = readInt(file, d, kOmfProp_DIDD_SampledHeight, st->sampledHeight);
  st->displayWidth = readInt(file, d, kOmfProp_DIDD_DisplayWidth, st->displayWidth, &found);
  if (found) st->displayHeight = readInt(file, d, kOmfProp_DIDD_DisplayHeight, st->displayHeight);
  int64_t layout = 1;
  OmfReadInt(file, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, &layout);
  st->layout = static_cast<int32_t>(layout);
  st->memFormat = omfSampleFormat_t{24, 1, st->storedWidth, st->storedHeight, st->layout, kOmfNativeByteOrder};
  st->fileFormat = st->memFormat;
  // Only the file side is changed after the copy; the swap procedure set below serves the case
  // where the native order is not big-endian.
  st->fileFormat.byteOrder = kOmfBigEndian;
  OmfStreamSetFormats(st->stream, &st->memFormat, &st->fileFormat);
  OmfStreamSetSwapProc(st->stream, OmfSwapBytes);
  OmfMediaSetSampleCount(media, length);
  OmfMediaSetPosition(media, 0);
  // From here on the media handle leads to the block, and qtmdCloseMedia is what frees it.
  OmfMediaSetCodecState(media, st);
  (void)rate;
  return OM_ERR_NONE;
}

// Stores in the machine's own byte order, unlike the little-endian helper of the same name in
// omfk. The copy puts no alignment demand on p.
void put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Both item lists end at an item of 0. An unknown item stops the call with an error, but the items
// before it are already filled in.
omfErr_t qtmdGetInfo(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t) {
  if (r->infoKind == 7 || r->infoKind == 10) return OM_ERR_INFO_KIND;
  // Answered before the codec state is fetched, so the defaults can be asked for without open
  // media.
  if (r->infoKind == kOmfInfoDefaults) {
    for (omfDefaultItem_t* it = static_cast<omfDefaultItem_t*>(r->items); it->item != 0; ++it) {
      std::memset(it->value, 0, sizeof it->value);
      switch (it->item) {
        case 1: put32(it->value, 16); break;  // sample size
        case 2:                                // rate
          put32(it->value, 48000);
          put32(it->value + 4, 1);
          break;
        case 3: put32(it->value, 1); break;
        case 4: put32(it->value, 2); break;
        default: return OM_ERR_INVALID_OP_CODEC;
      }
    }
    return OM_ERR_NONE;
  }
  if (r->infoKind != kOmfInfoFrame) return OM_ERR_INVALID_OP_CODEC;
  void* p = nullptr;
  if (OmfMediaGetCodecState(media, &p) || !p) return OM_ERR_BAD_MDHDL;
  const OpenState* st = static_cast<const OpenState*>(p);
  for (omfInfoItem_t* it = static_cast<omfInfoItem_t*>(r->items); it->item != 0; ++it) {
    // Clearing the value first lets the cases below write only what is not zero.
    std::memset(it->value, 0, sizeof it->value);
    switch (it->item) {
      case 1: break;
      case 2: put32(it->value, st->layout); break;
      case 3: put32(it->value, st->storedWidth); break;
      case 4:
      case 5:
      case 6:  // the rectangle 0, 0, width, height
        // The first two numbers stay 0 from the clearing above: for 640 by 480 the value holds 0,
        // 0, 640, 480.
        put32(it->value + 8, st->storedWidth);
        put32(it->value + 12, st->storedHeight);
        break;
      case 7: put32(it->value, st->pixelFormat); break;
      case 13: put32(it->value, 1); break;  // no alpha
      case 14: put32(it->value, 0); break;
      default: return OM_ERR_INVALID_OP_CODEC;
    }
  }
  return OM_ERR_NONE;
}

// Any data kind other than picture or sound gives 0 channels, as does a missing id block or a
// count that was not stored.
omfErr_t qtmdCountChannels(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  const Ids* ids = static_cast<const Ids*>(r->codecData);
  r->numChannels = 0;
  omfDDefObj_t picture = nullptr, sound = nullptr;
  OmfDatakindLookup(file, "omfi:data:Picture", &picture);
  OmfDatakindLookup(file, "omfi:data:Sound", &sound);
  if (!ids) return OM_ERR_NONE;
  int32_t video = readInt(file, r->descriptor, ids->id[kVideoChan], 0);
  int32_t audio = readInt(file, r->descriptor, ids->id[kAudioChan], 0);
  // The test for null keeps a request without a data kind from matching a lookup that left its
  // handle null.
  if (r->dataKind && r->dataKind == picture) r->numChannels = video;
  else if (r->dataKind && r->dataKind == sound) r->numChannels = audio;
  return OM_ERR_NONE;
}

omfErr_t qtmdResetState(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t) {
  r->select = omfCodecSelectInfo_t{1, 0, 0, 0};
  return OM_ERR_NONE;
}

// Each write runs only when the one before succeeded, and the first error is returned. Values
// written up to then stay in the descriptor.
omfErr_t qtmdInitDescriptor(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  const Ids* ids = static_cast<const Ids*>(r->codecData);
  if (!ids) return OM_ERR_NULL_PARAM;
  omfObject_t d = r->descriptor;
  omfErr_t rc = OmfWriteInt32(file, d, kOmfProp_DIDD_StoredHeight, 0);
  if (!rc) rc = OmfWriteInt32(file, d, kOmfProp_DIDD_StoredWidth, 0);
  if (!rc) rc = OmfWriteInt(file, d, kOmfProp_DIDD_FrameLayout, kOmfType_LayoutType, 1);
  // Two zero bytes are a 16-bit element count of 0, which makes an array without elements.
  const uint8_t noLines[2] = {0, 0};
  if (!rc) rc = OmfWriteDataValue(file, d, kOmfProp_DIDD_VideoLineMap, kOmfType_Int32Array, 0, noLines, 2);
  if (!rc) rc = OmfWriteRational(file, d, kOmfProp_DIDD_ImageAspectRatio, kOmfType_Rational, omfRational_t{0, 1});
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kFType], 0);
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kVideoChan], 0);
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kAudioChan], 0);
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kResolutionID], 1024);
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kAlphaChan], 0);
  if (!rc) rc = OmfWriteRational(file, d, ids->id[kPixel], kOmfType_Rational, omfRational_t{0, 1});
  if (!rc) rc = OmfWriteString(file, d, kOmfProp_DIDD_Compression, kOmfType_String, "none");
  // The compression method is registered as Int32: no method is 0 (a text would be
  // stored under another type than the property's).
  if (!rc) rc = OmfWriteInt32(file, d, ids->id[kCompressMethod], 0);
  return rc;
}

// The order matters: the stream is reached through the state block, so it is closed before the
// block is freed. Clearing the handle's state afterwards makes a second close skip the release.
omfErr_t qtmdCloseMedia(omfCodecRequest_t* r, omfMediaHdl_t media, omfHdl_t) {
  if (!OmfIsMediaHandle(media)) return OM_ERR_BAD_MDHDL;
  void* p = nullptr;
  OmfMediaGetCodecState(media, &p);
  OpenState* st = static_cast<OpenState*>(p);
  if (st) {
    OmfStreamResetProcs(st->stream);
    OmfStreamClose(st->stream);
    OmfSessionFree(r->session, st);
  }
  OmfMediaSetCodecState(media, nullptr);
  OmfMediaSetStream(media, nullptr);
  return OM_ERR_NONE;
}

// Import is best effort: a missing descriptor, locator, path or file ends it early with
// OM_ERR_NONE, and the descriptor keeps the values it had.
omfErr_t qtmdReadMovieInfo(omfCodecRequest_t* r, omfMediaHdl_t, omfHdl_t file) {
  const Ids* ids = static_cast<const Ids*>(r->codecData);
  omfObject_t d = nullptr, loc = nullptr;
  if (OmfReadObjRef(file, r->mob, is1x(file) ? kOmfProp_MOBJ_PhysicalMedia : kOmfProp_SMOB_MediaDescription, &d) ||
      OmfReadObjRefArray(file, d, kOmfProp_MDES_Locator, 1, &loc)) {
    return OM_ERR_NONE;
  }
  char path[4096];
  if (OmfLocatorGetPath(file, loc, path, sizeof path)) return OM_ERR_NONE;
  // Opened only to learn whether the file can be read; the reader below gets the path and not this
  // stream.
  FILE* movieFile = std::fopen(path, "rb");
  if (!movieFile) return OM_ERR_NONE;
  QtmdMovieFacts m{};
  if (gReader && gReader(path, &m) == 0) {
    OmfWriteString(file, d, kOmfProp_DIDD_Compression, kOmfType_String, "none");
    if (ids) OmfWriteInt32(file, d, ids->id[kCompressMethod], 0);
    // The box need not start at 0: top 10 and bottom 490 give a height of 480.
    int32_t height = m.bottom - m.top, width = m.right - m.left;
    for (omfProperty_t p : {kOmfProp_DIDD_StoredHeight, kOmfProp_DIDD_DisplayHeight, kOmfProp_DIDD_SampledHeight})
      OmfWriteInt32(file, d, p, height);
    for (omfProperty_t p : {kOmfProp_DIDD_StoredWidth, kOmfProp_DIDD_DisplayWidth, kOmfProp_DIDD_SampledWidth})
      OmfWriteInt32(file, d, p, width);
    for (omfProperty_t p : {kOmfProp_DIDD_SampledXOffset, kOmfProp_DIDD_SampledYOffset, kOmfProp_DIDD_DisplayXOffset,
                            kOmfProp_DIDD_DisplayYOffset})
      OmfWriteInt32(file, d, p, 0);
    // Rate and length are both divided by 100, which keeps the running time. Time scale 600 and
    // duration 6000 give 6 samples per second and 60 samples, still 10 seconds.
    OmfWriteRational(file, d, kOmfProp_MDFL_SampleRate, rateType(file), omfRational_t{m.timeScale, 100});
    // The division drops the remainder, so 250 gives 2, and the length never falls below 1, even
    // for a duration of 0.
    int64_t length = m.duration > 100 ? m.duration / 100 : 1;
    if (is1x(file)) OmfWriteInt(file, d, kOmfProp_MDFL_Length, kOmfType_Long, length);
    else OmfWriteLength(file, d, kOmfProp_MDFL_Length, length);
    if (ids) {
      OmfWriteInt32(file, d, ids->id[kVideoChan], m.videoTracks);
      // Each sound track is counted as two channels, whatever it really holds.
      OmfWriteInt32(file, d, ids->id[kAudioChan], 2 * m.soundTracks);
    }
  }
  std::fclose(movieFile);
  // This step does not depend on the movie reader, so the type is stored even when no facts could
  // be read.
  uint32_t type = 0, creator = 0;
  if (ids && platformGetFinderTypeCreator(path, type, creator) == FinderInfoDone) {
    OmfWriteInt32(file, d, ids->id[kFType], static_cast<int32_t>(type));
  }
  return OM_ERR_NONE;
}

omfErr_t procedures(omfCodecProcTable_t* t) {
  if (!t) return OM_ERR_NULL_PARAM;
  omfCodecProc_t* p = t->procs;
  p[kCodecProcOpen] = qtmdOpenMedia;
  p[kCodecProcGetInfo] = qtmdGetInfo;
  p[kCodecProcPutInfo] = qtmdNotSupported;
  p[kCodecProcClose] = qtmdCloseMedia;
  p[kCodecProcCountChannels] = qtmdCountChannels;
  p[kCodecProcInitDescriptor] = qtmdInitDescriptor;
  p[kCodecProcSelectInfo] = qtmdResetState;
  p[kCodecProcImportDescriptor] = qtmdReadMovieInfo;
  // These slots report success without doing anything. A slot that is set neither here nor above
  // keeps what the caller's table held.
  for (int slot : {2, 6, 7, 8, 10, 11, 17, 18, 19, 20}) p[slot] = qtmdNoOp;
  return OM_ERR_NONE;
}

}  // namespace

// Returning the reader that was set before lets a caller put it back later.
QtmdMovieReader qtmdSetMovieReader(QtmdMovieReader reader) {
  QtmdMovieReader before = gReader;
  gReader = reader;
  return before;
}

// The message decides what parameters points to, so the two must match; the casts cannot check it.
omfErr_t qtmdCodecEntry(omfCodecMessage_t message, void* parameters) {
  switch (message) {
    case kCodecMsgRegister: return registerCodec(static_cast<omfCodecRegister_t*>(parameters));
    case kCodecMsgDescribe: return describe(static_cast<omfCodecDescription_t*>(parameters));
    case kCodecMsgProcedures: return procedures(static_cast<omfCodecProcTable_t*>(parameters));
    default: return OM_ERR_INVALID_OP_CODEC;
  }
}
