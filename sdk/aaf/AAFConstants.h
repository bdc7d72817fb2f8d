#pragma once
// Identifiers of our AAF library that are not part of the object model:
// file kinds and stored signatures, codecs, essence format specifiers.

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/gen/AAFModelIds.h"

// File kinds taken by AAFFileOpenNewModifyEx (kAAFFileKind_Aaf512Binary and
// kAAFFileKind_AafKlvBinary are the container identifiers of the model).
inline constexpr aafUID_t kAAFFileKind_DontCare = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr aafUID_t kAAFFileKind_Aaf4KBinary = {
    0x92b02efb, 0xaf40, 0x4896, {0xa5, 0x8e, 0xd1, 0x57, 0x2f, 0x42, 0x2b, 0x58}};

// The operational pattern of MXF OP-Atom files (one essence track per file);
// a file of the KLV kind without an operational pattern is written with it.
inline constexpr aafUID_t kAAFOpDef_Atom = {
    0x0d010201, 0x1000, 0x0000, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x02}};

// The header class id that marks a compound file as AAF, by sector size, and
// the class id of the hidden root object (the root entry's class id).
inline constexpr aafUID_t kAAFSignature_Aaf512 = kAAFFileKind_Aaf512Binary;
inline constexpr aafUID_t kAAFSignature_Aaf4K = {
    0x0d010201, 0x0200, 0x0000, {0x06, 0x0e, 0x2b, 0x34, 0x03, 0x02, 0x01, 0x01}};
inline constexpr aafUID_t kAAFRootClassID = {
    0xb3b398a5, 0x1c90, 0x11d4, {0x80, 0x53, 0x08, 0x00, 0x36, 0x21, 0x08, 0x04}};

// Codecs of IAAFMasterMob::CreateEssence.
inline constexpr aafUID_t kAAFCodecWAVE = {
    0x820f09b1, 0xeb9b, 0x11d2, {0x80, 0x9f, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
inline constexpr aafUID_t kAAFCodecAIFC = {
    0x4b1c1a45, 0x03f2, 0x11d4, {0x80, 0xfb, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
inline constexpr aafUID_t kAAFCodecPCM = {
    0x90ac17c8, 0xe3e2, 0x4596, {0x9e, 0x9e, 0xa6, 0xdd, 0x1c, 0x70, 0xc8, 0x92}};
inline constexpr aafUID_t kAAFCodecJPEG = {
    0x18634f8c, 0x3bab, 0x11d3, {0xbf, 0xd6, 0x00, 0x10, 0x4b, 0xc9, 0x15, 0x6d}};
inline constexpr aafUID_t kAAFCodecCDCI = {
    0x4e84045e, 0x0f29, 0x11d4, {0xa3, 0x59, 0x00, 0x90, 0x27, 0xdf, 0xca, 0x6a}};
// The codec for compressed and uncompressed video frames stored as given.
inline constexpr aafUID_t kAAFCodecVideoEssence = {
    0x1b1823a2, 0xf549, 0x44b9, {0x99, 0x19, 0x4b, 0xf0, 0xc9, 0xad, 0x43, 0x51}};
inline constexpr aafUID_t kAAFNilCodecFlavour = {
    0x1b31f3b1, 0x9450, 0x11d2, {0x80, 0x89, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};

// Essence format specifiers (IAAFEssenceFormat). Values are native: aafUID_t,
// aafInt32/aafUInt32, aafRect_t, aafRational_t, two aafInt32 for a line map,
// aafInt16 for padding bits.
#define AAF_FORMAT_SPECIFIER(name, d1)                                           \
  inline constexpr aafUID_t name = {d1, 0x9041, 0x11d2, {0x80, 0x88, 0x00, 0x60, \
                                                         0x08, 0x14, 0x3e, 0x6f}}
AAF_FORMAT_SPECIFIER(kAAFCompression, 0x6aefc4f1);
AAF_FORMAT_SPECIFIER(kAAFPixelFormat, 0x6aefc4f2);
AAF_FORMAT_SPECIFIER(kAAFFrameLayout, 0x6aefc4f3);
AAF_FORMAT_SPECIFIER(kAAFStoredRect, 0x6aefc4f5);
AAF_FORMAT_SPECIFIER(kAAFDisplayRect, 0x6aefc4f6);
AAF_FORMAT_SPECIFIER(kAAFSampledRect, 0x6aefc4f7);
AAF_FORMAT_SPECIFIER(kAAFAspectRatio, 0x6aefc4f9);
AAF_FORMAT_SPECIFIER(kAAFImageAlignmentFactor, 0x6aefc4fd);
AAF_FORMAT_SPECIFIER(kAAFVideoLineMap, 0x6aefc4fe);
AAF_FORMAT_SPECIFIER(kAAFCDCICompWidth, 0x6aefc507);
AAF_FORMAT_SPECIFIER(kAAFCDCIHorizSubsampling, 0x6aefc508);
AAF_FORMAT_SPECIFIER(kAAFCDCIColorSiting, 0x6aefc509);
AAF_FORMAT_SPECIFIER(kAAFCDCIBlackLevel, 0x6aefc50a);
AAF_FORMAT_SPECIFIER(kAAFCDCIWhiteLevel, 0x6aefc50b);
AAF_FORMAT_SPECIFIER(kAAFCDCIColorRange, 0x6aefc50c);
AAF_FORMAT_SPECIFIER(kAAFCDCIPadBits, 0x6aefc50d);
AAF_FORMAT_SPECIFIER(kAAFAudioSampleBits, 0x6aefc50e);
AAF_FORMAT_SPECIFIER(kAAFNumChannels, 0x6aefc511);
AAF_FORMAT_SPECIFIER(kAAFResolutionID, 0x6aefc513);
#undef AAF_FORMAT_SPECIFIER
inline constexpr aafUID_t kAAFFrameSampleSize = {
    0xd84ef6ff, 0xdd96, 0x44fc, {0xb7, 0xb9, 0x5c, 0x8d, 0x13, 0x97, 0x82, 0x01}};
// A number by raster and bit depth that the uncompressed-video writers hand
// over; the library accepts it and stores nothing for it.
inline constexpr aafUID_t kAAFRasterExtraValue = {
    0xa81aa82b, 0x42d4, 0x11d4, {0xa3, 0x68, 0x00, 0x90, 0x27, 0xdf, 0xca, 0x6a}};
