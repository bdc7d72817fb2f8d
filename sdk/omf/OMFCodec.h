#pragma once
// Media of our OMF toolkit: creating, writing, opening and closing the media of a file
// mob, and the codecs behind it. A codec is an entry procedure that answers three
// messages: register (0), describe (14) and procedures (21: it fills the slots of a
// 22-slot procedure table it handles). The toolkit's own codecs are "AIFC" (AIFC audio,
// the only media it embeds), "WAVE" and "JPEG" (descriptors only); a program registers
// its own with OmfRegisterCodec. Codecs use the helpers below: the session allocator,
// the media handle check, streams over DataValue properties with sample formats and
// byte swaps.

#include <cstdint>

#include "sdk/omf/OMF.h"

struct omfMediaRec;
struct omfStreamRec;
typedef omfMediaRec* omfMediaHdl_t;
typedef omfStreamRec* omfStream_t;

enum omfCompressEnable_t : int32_t {
  kToolkitCompressionEnable = 0,
  kToolkitCompressionDisable = 1,
};

// --- Media -------------------------------------------------------------------------------

// Media for the file mob's single channel, written by the codec of its descriptor: for
// AIFC an AIFC data object under the file mob's id, listed in the file's media data, whose
// AudioData is streamed to the file as samples arrive. Only one channel per file mob.
omfErr_t OmfMediaCreate(omfHdl_t file, omfMobObj_t masterMob, omfTrackID_t trackID,
                        omfMobObj_t fileMob, omfRational_t sampleRate,
                        omfCompressEnable_t compress, int32_t bitsPerSample, int32_t numChannels,
                        omfMediaHdl_t* media);
// AIFC: 16- and 32-bit samples arrive in host order and are stored big-endian; 24-bit
// samples arrive big-endian (as stored). The buffer must hold count samples.
omfErr_t OmfMediaWriteSamples(omfMediaHdl_t media, int64_t count, const void* buffer,
                              uint64_t bufferSize);
// Ends the media: the data's header sizes, the descriptor's Length and Summary are made
// to agree with the samples written. The handle stops being valid.
omfErr_t OmfMediaClose(omfMediaHdl_t media);
// Opens the media of a file mob of this file for reading (through its codec).
omfErr_t OmfMediaOpen(omfHdl_t file, omfMobObj_t fileMob, omfMediaHdl_t* media);
// Reads up to count samples from the media's position, in the format they were written.
omfErr_t OmfMediaReadSamples(omfMediaHdl_t media, int64_t count, void* buffer,
                             uint64_t bufferSize, int64_t* samplesRead);
omfErr_t OmfMediaGetSampleCount(omfMediaHdl_t media, int64_t* count);

// Information a codec gives about open media. Kind 1 (frame information) takes a list of
// 20-byte items, kind 0 (defaults) a list of 12-byte items, each list ending with item 0;
// the codec fills the values of the items it knows.
enum omfInfoKind_t : int32_t {
  kOmfInfoDefaults = 0,
  kOmfInfoFrame = 1,
};
struct omfInfoItem_t {  // 20 bytes
  int32_t item;
  uint8_t value[16];
};
struct omfDefaultItem_t {  // 12 bytes
  int32_t item;
  uint8_t value[8];
};
omfErr_t OmfMediaGetInfo(omfMediaHdl_t media, omfInfoKind_t kind, void* items);

// How many channels of a data kind the file mob's media holds (its codec answers).
omfErr_t OmfMediaGetNumChannels(omfHdl_t file, omfMobObj_t fileMob, omfDDefObj_t dataKind,
                                int32_t* count);

// What a codec says about handling a file mob's media.
struct omfCodecSelectInfo_t {
  int32_t willHandle;
  int32_t isNative;
  int32_t hwAssisted;
  int32_t relativeLoss;
};
omfErr_t OmfMediaGetSelectInfo(omfHdl_t file, omfMobObj_t fileMob, omfCodecSelectInfo_t* info);

// Lets the codec of a source mob's descriptor fill the descriptor from the media file its
// locator names (a movie's size, rate and tracks).
omfErr_t OmfMediaImportDescriptor(omfHdl_t file, omfMobObj_t sourceMob);

// --- Codecs ------------------------------------------------------------------------------

enum omfCodecMessage_t : int32_t {
  kCodecMsgRegister = 0,
  kCodecMsgDescribe = 14,
  kCodecMsgProcedures = 21,
};

// Message 0: the session the codec is registered on; the codec may keep a block of its
// own in codecData (allocated with OmfSessionAlloc), handed to every procedure.
struct omfCodecRegister_t {
  omfSessionHdl_t session;
  void* codecData;
};

// Message 14: the caller's buffer for the codec's name (the codec copies at most
// nameSize - 1 bytes and a NUL), then what the codec is.
struct omfCodecDescription_t {
  char* name;
  int32_t nameSize;
  char classCode[5];     // the descriptor class of its file mobs
  char typeCode[5];      // a four-character code of the media it handles
  char codecID[32];      // the codec id OmfFileMobNew takes
  int32_t interfaceVersion;
  char dataKind[64];     // the data kind of its media
  int32_t fileRevision;  // the file revision its descriptors are written in (2: 2.x)
  int32_t embedsMedia;   // 1: media may be written into the OMF file; 0: it stays outside
};

// The procedure table's slots.
enum omfCodecProcSlot_t : int32_t {
  kCodecProcCheck = 0,             // default: 0
  kCodecProcOpen = 1,              // open media for reading
  kCodecProcCreate = 2,            // create media (default: 85)
  kCodecProcGetInfo = 3,
  kCodecProcPutInfo = 4,
  kCodecProcReadSamples = 5,       // default: 85
  kCodecProcWriteSamples = 6,      // default: 85
  kCodecProcReadLines = 7,
  kCodecProcWriteLines = 8,
  kCodecProcClose = 9,
  kCodecProcSetFrame = 10,
  kCodecProcGetFrameOffset = 11,
  kCodecProcCountChannels = 12,
  kCodecProcInitDescriptor = 13,   // defaults of a new descriptor
  kCodecProcSummary = 14,          // default: 85
  kCodecProcSelectInfo = 15,       // default: will handle, nothing else
  kCodecProcImportDescriptor = 16, // default: 85
  kCodecProcImportRaw = 17,
  kCodecProcReadRaw = 18,
  kCodecProcWriteRaw = 19,
  kCodecProcAddFrameIndex = 20,
  kCodecProcRelease = 21,          // at session end; default: 0
  kOmfCodecProcCount = 22,
};

// One request, handed to every procedure with the media (or none) and the file.
struct omfCodecRequest_t {
  omfSessionHdl_t session;
  void* codecData;
  omfObject_t mob;          // the file or source mob concerned
  omfObject_t descriptor;   // its descriptor
  // kCodecProcCountChannels
  omfDDefObj_t dataKind;
  int32_t numChannels;
  // kCodecProcGetInfo
  int32_t infoKind;
  void* items;
  // kCodecProcReadSamples, kCodecProcWriteSamples
  int64_t sampleCount;
  const void* writeBuffer;
  void* readBuffer;
  uint64_t bufferSize;
  int64_t samplesDone;
  // kCodecProcSelectInfo
  omfCodecSelectInfo_t select;
};

typedef omfErr_t (*omfCodecProc_t)(omfCodecRequest_t* request, omfMediaHdl_t media,
                                   omfHdl_t file);
struct omfCodecProcTable_t {
  omfCodecProc_t procs[kOmfCodecProcCount];
};
typedef omfErr_t (*omfCodecEntry_t)(omfCodecMessage_t message, void* parameters);

// Sends register, describe and procedures to the entry and adds the codec to the
// session; its descriptor class must be known by then (the register message may
// register it). Needs omfmInit.
omfErr_t OmfRegisterCodec(omfSessionHdl_t session, omfCodecEntry_t entry);

// The session's allocator: zeroed blocks, freed at the session's end if not before.
void* OmfSessionAlloc(omfSessionHdl_t session, uint64_t size);
void OmfSessionFree(omfSessionHdl_t session, void* block);

// The media handle check, and what open media holds.
bool OmfIsMediaHandle(omfMediaHdl_t media);
omfErr_t OmfMediaGetFileMob(omfMediaHdl_t media, omfMobObj_t* fileMob);
omfErr_t OmfMediaGetDescriptor(omfMediaHdl_t media, omfObject_t* descriptor);
omfErr_t OmfMediaGetDataObject(omfMediaHdl_t media, omfObject_t* data);
omfErr_t OmfMediaGetFormat(omfMediaHdl_t media, omfRational_t* sampleRate,
                           int32_t* bitsPerSample, int32_t* numChannels);
omfErr_t OmfMediaSetSampleCount(omfMediaHdl_t media, int64_t count);
omfErr_t OmfMediaSetPosition(omfMediaHdl_t media, int64_t position);
omfErr_t OmfMediaGetPosition(omfMediaHdl_t media, int64_t* position);
// The codec's state block of open media (allocated by the codec).
omfErr_t OmfMediaSetCodecState(omfMediaHdl_t media, void* state);
omfErr_t OmfMediaGetCodecState(omfMediaHdl_t media, void** state);
omfErr_t OmfMediaSetStream(omfMediaHdl_t media, omfStream_t stream);
omfErr_t OmfMediaGetStream(omfMediaHdl_t media, omfStream_t* stream);

// --- Streams -----------------------------------------------------------------------------
// A stream reads and writes one value (a DataValue, VarLenBytes or ImageData) from a
// position; written bytes go straight to the file, so the value never waits in memory.

enum omfByteOrder_t : int32_t {
  kOmfNativeByteOrder = 0,
  kOmfLittleEndian = 0x4949,
  kOmfBigEndian = 0x4D4D,
};

struct omfSampleFormat_t {
  int32_t bitsPerSample;  // of one sample of one channel (audio) or one pixel (video)
  int32_t numChannels;
  int32_t width, height;  // video only
  int32_t layout;         // video only: the frame layout, 1..4
  omfByteOrder_t byteOrder;
};

// A swap procedure reverses the bytes of every unit of `unit` bytes in place.
typedef void (*omfSwapProc_t)(void* data, uint64_t size, int32_t unit);
// The toolkit's swap: units of 2, 3, 4 or 8 bytes.
void OmfSwapBytes(void* data, uint64_t size, int32_t unit);

omfErr_t OmfStreamOpen(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                       omfStream_t* stream);
omfErr_t OmfStreamClose(omfStream_t stream);
omfErr_t OmfStreamWrite(omfStream_t stream, const void* data, uint64_t size);
omfErr_t OmfStreamRead(omfStream_t stream, void* data, uint64_t size, uint64_t* bytesRead);
omfErr_t OmfStreamSeek(omfStream_t stream, uint64_t position);
omfErr_t OmfStreamGetPosition(omfStream_t stream, uint64_t* position);
omfErr_t OmfStreamGetLength(omfStream_t stream, uint64_t* length);
// Memory and file formats of the samples; with a swap procedure set, units of the sample
// size are swapped on the way when the two byte orders differ.
omfErr_t OmfStreamSetFormats(omfStream_t stream, const omfSampleFormat_t* memory,
                             const omfSampleFormat_t* inFile);
omfErr_t OmfStreamSetSwapProc(omfStream_t stream, omfSwapProc_t swap);
// Back to the file's defaults: no formats, no swap.
omfErr_t OmfStreamResetProcs(omfStream_t stream);

// --- The container's own operation ---------------------------------------------------------

// Bento's handles for a value of an object; from OmfGetBentoValue.
struct CMValueRec;
typedef CMValueRec* CMValue;
typedef int CMErr;  // 0, 11 range outside the existing bytes, 40 read, 50 write (OM_ERR_CONTAINER_WRITE), 60 too big

// The container value of an object's property of a type (made when absent). Codes: 20,
// 25, 116, 119, 120, 193.
omfErr_t OmfGetBentoValue(omfHdl_t file, omfObject_t obj, omfProperty_t prop, omfType_t type,
                          CMValue* value);
// Makes the value be `size` bytes of the file from `offset`, bytes the file held before
// its container was appended; nothing is copied.
CMErr CMDefineValueData(CMValue value, uint64_t offset, uint64_t size);
