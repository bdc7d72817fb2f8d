/*
 * Holds the constant data that describes embedded video essence, with three small lookups over it.
 * A codec's four-character code is first turned into a family; the family then selects a row that
 * points to an ordered list of specifiers. Each specifier row either carries its own constant or
 * names the source that has to supply the value. For the raster extra source, a separate
 * first-match search by project name and bit depth gives the number. Nothing here changes at run
 * time, so the lookups share no mutable state and the pointers they return stay valid.
 */
#include "writers/AafEssenceTables.h"

#include <cstring>

#include "sdk/aaf/AAFConstants.h"

namespace {

// Packs four characters with the first in the high byte, so "AVup" becomes 0x41567570. The
// parameter type admits only literals of four characters plus the terminator; another length does
// not compile.
constexpr uint32_t fourCC(const char (&c)[5]) {
  // The cast to uint8_t comes before the widening so that a character with its top bit set cannot
  // sign-extend over the other bytes.
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint8_t(c[3]);
}

// A SMPTE label with its second half first, as the library stores labels.
constexpr aafUID_t label(uint32_t d1, uint16_t d2, uint16_t d3) {
  // The fixed eight bytes are the label's first half, so only the second half is passed in. For
  // example, label(0x04010202, 0x0202, 0x0600) stands for the label 06 0e 2b 34 04 01 01 01 04 01
  // 02 02 02 02 06 00.
  return {d1, d2, d3, {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01}};
}

using S = AafSpecSource;

// The colour ranges here (255, 235, 897 for 10 bits) are those of embedded
// essence; the descriptors of file mobs made for referenced media keep a
// range of 225 (FcpAafExportFileMobs.cpp). The two are kept apart on
// purpose: each is what its own kind of file has always carried.

// Shorthands of the rows: a constant, a constant that differs for 10-bit
// compressions, a value from elsewhere, a row only for 10-bit compressions.
constexpr AafSpecRow k(const aafUID_t& id, int32_t v) { return {&id, S::Constant, v, v, 4, false}; }
constexpr AafSpecRow k(const aafUID_t& id, int32_t v8, int32_t v10) { return {&id, S::Constant, v8, v10, 4, false}; }
// The two zeros are placeholders, as the value comes from the named source. The row keeps the
// address of the identifier and not a copy, so the identifier must outlive the table.
constexpr AafSpecRow from(const aafUID_t& id, AafSpecSource s) { return {&id, s, 0, 0, 4, false}; }

// This list has a horizontal subsampling of 1 where the other lists have 2, and its levels are the
// same for every bit depth.
const AafSpecRow kDvcProHdRows[] = {
    from(kAAFCompression, S::Compression),
    k(kAAFCDCIHorizSubsampling, 1),
    from(kAAFFrameLayout, S::FrameLayout),
    from(kAAFStoredRect, S::StoredRect),
    from(kAAFSampledRect, S::SampledRect),
    from(kAAFDisplayRect, S::DisplayRect),
    from(kAAFVideoLineMap, S::LineMap),
    from(kAAFAspectRatio, S::AspectRatio),
    from(kAAFFrameSampleSize, S::FrameSize),
    k(kAAFCDCIBlackLevel, 0),
    k(kAAFCDCIWhiteLevel, 255),
    k(kAAFCDCIColorRange, 255),
};

// With an 8-bit compression the white level is 255 and the range 235; with a 10-bit one they are
// 1023 and 897, and the pad bits row is written too. That row is spelled out because the
// shorthands fix the size at 4 bytes and apply to both depths.
const AafSpecRow kDnxHdRows[] = {
    from(kAAFCompression, S::Compression),
    k(kAAFCDCIHorizSubsampling, 2),
    from(kAAFFrameLayout, S::FrameLayout),
    from(kAAFStoredRect, S::StoredRect),
    from(kAAFSampledRect, S::SampledRect),
    from(kAAFDisplayRect, S::DisplayRect),
    from(kAAFVideoLineMap, S::LineMap),
    from(kAAFAspectRatio, S::AspectRatio),
    from(kAAFCDCICompWidth, S::ComponentWidth),
    {&kAAFCDCIPadBits, S::Constant, 4, 4, 2, true},
    from(kAAFFrameSampleSize, S::FrameSize),
    k(kAAFImageAlignmentFactor, 8192),
    k(kAAFCDCIBlackLevel, 0),
    k(kAAFCDCIWhiteLevel, 255, 1023),
    k(kAAFCDCIColorRange, 235, 897),
    from(kAAFResolutionID, S::ResolutionId),
};

// The compression label is written for 10-bit compressions only: the
// family's geometry has no label otherwise.
const AafSpecRow kUncompressedRows[] = {
    k(kAAFCDCIHorizSubsampling, 2),
    from(kAAFFrameLayout, S::FrameLayout),
    from(kAAFCompression, S::Compression),
    from(kAAFStoredRect, S::StoredRect),
    from(kAAFSampledRect, S::SampledRect),
    from(kAAFDisplayRect, S::DisplayRect),
    from(kAAFVideoLineMap, S::LineMap),
    from(kAAFAspectRatio, S::AspectRatio),
    from(kAAFCDCICompWidth, S::ComponentWidth),
    {&kAAFCDCIPadBits, S::Constant, 4, 4, 2, true},
    from(kAAFFrameSampleSize, S::FrameSize),
    k(kAAFImageAlignmentFactor, 8192),
    from(kAAFRasterExtraValue, S::RasterExtra),
    k(kAAFCDCIBlackLevel, 0),
    k(kAAFCDCIWhiteLevel, 255, 1023),
    k(kAAFCDCIColorRange, 235, 897),
    from(kAAFResolutionID, S::ResolutionId),
};

// The DV and IMX families hand over the same list.
const AafSpecRow kDvAndImxRows[] = {
    from(kAAFCompression, S::Compression),
    k(kAAFCDCIHorizSubsampling, 2),
    from(kAAFFrameLayout, S::FrameLayout),
    from(kAAFStoredRect, S::StoredRect),
    from(kAAFSampledRect, S::SampledRect),
    from(kAAFDisplayRect, S::DisplayRect),
    from(kAAFVideoLineMap, S::LineMap),
    from(kAAFAspectRatio, S::AspectRatio),
    from(kAAFCDCICompWidth, S::ComponentWidth),
    from(kAAFFrameSampleSize, S::FrameSize),
    k(kAAFImageAlignmentFactor, 1),
    k(kAAFCDCIBlackLevel, 0),
    k(kAAFCDCIWhiteLevel, 255),
    k(kAAFCDCIColorRange, 235),
    from(kAAFResolutionID, S::ResolutionId),
};

// Carries no black level, white level or colour range, and puts the compression label last instead
// of near the front.
const AafSpecRow kJpegRows[] = {
    k(kAAFPixelFormat, 1),
    from(kAAFFrameLayout, S::FrameLayout),
    k(kAAFCDCIHorizSubsampling, 2),
    from(kAAFStoredRect, S::StoredRect),
    from(kAAFSampledRect, S::SampledRect),
    from(kAAFDisplayRect, S::DisplayRect),
    from(kAAFVideoLineMap, S::LineMap),
    k(kAAFCDCIColorSiting, 4),
    from(kAAFResolutionID, S::ResolutionId),
    from(kAAFCompression, S::Compression),
};

// Takes the array by reference so that its length is deduced; the row counts below then follow
// when a list gains or loses rows, and a bare pointer does not compile.
template <size_t N>
constexpr int countOf(const AafSpecRow (&)[N]) {
  return int(N);
}

}  // namespace

// A row beyond the declared count fails to compile, but one too few leaves a zeroed row without an
// error, so change AafVideoCodecCount together with the rows.
const AafVideoCodecRow AafVideoCodecTable[AafVideoCodecCount] = {
    {fourCC("AVup"), AafVideoFamily::Uncompressed}, {fourCC("AV1x"), AafVideoFamily::Uncompressed},
    {fourCC("AVd1"), AafVideoFamily::DvcProHd},     {fourCC("AVdv"), AafVideoFamily::Dv},
    {fourCC("AVdn"), AafVideoFamily::DnxHd},        {fourCC("dvhp"), AafVideoFamily::Plain},
    {fourCC("dvhq"), AafVideoFamily::Plain},        {fourCC("AVmp"), AafVideoFamily::Imx},
    {fourCC("mx3p"), AafVideoFamily::Imx},          {fourCC("mx3n"), AafVideoFamily::Imx},
    {fourCC("mx4p"), AafVideoFamily::Imx},          {fourCC("mx4n"), AafVideoFamily::Imx},
    {fourCC("mx5p"), AafVideoFamily::Imx},          {fourCC("mx5n"), AafVideoFamily::Imx},
    {fourCC("AVDJ"), AafVideoFamily::Jpeg},         {fourCC("AVUI"), AafVideoFamily::Refused},
};

AafVideoFamily aafVideoFamily(uint32_t codec) {
  for (const AafVideoCodecRow& row : AafVideoCodecTable)
    if (row.codec == codec) return row.family;
  return AafVideoFamily::Unsupported;
}

// Dv and Imx share one list but need separate rows, because their settings line counts differ (2
// and 1).
const AafVideoFamilyRow AafVideoFamilyTable[AafVideoFamilyCount] = {
    {AafVideoFamily::DvcProHd, 0, kDvcProHdRows, countOf(kDvcProHdRows)},
    {AafVideoFamily::DnxHd, 1, kDnxHdRows, countOf(kDnxHdRows)},
    {AafVideoFamily::Uncompressed, 1, kUncompressedRows, countOf(kUncompressedRows)},
    {AafVideoFamily::Dv, 2, kDvAndImxRows, countOf(kDvAndImxRows)},
    {AafVideoFamily::Imx, 1, kDvAndImxRows, countOf(kDvAndImxRows)},
    {AafVideoFamily::Jpeg, 0, kJpegRows, countOf(kJpegRows)},
};

// Searches by value because the table's order is not that of the enum. The result points into the
// constant table, so the caller must not free it.
const AafVideoFamilyRow* aafVideoFamilyRow(AafVideoFamily family) {
  for (const AafVideoFamilyRow& row : AafVideoFamilyTable)
    if (row.family == family) return &row;
  return nullptr;
}

// Order matters: the two rows without a name must stay last. If the 10-bit one came first, a
// 10-bit PAL project would get 128 instead of 7552. NTSC has no 10-bit row and so does fall
// through to 128.
const AafRasterExtraRow AafRasterExtraTable[AafRasterExtraCount] = {
    {"NTSC", 8, 6656},    {"PAL", 8, 7680},     {"PAL", 10, 7552},  {"720p", 8, 0},
    {"720p", 10, 6144},   {"1080p", 8, 6144},   {"1080p", 10, 1536}, {"1080i", 8, 6144},
    {"1080i", 10, 1536},  {nullptr, 10, 128},   {nullptr, 0, 0},
};

// For a project name containing "PAL" and 10 bits, the NTSC row fails on the name, the first PAL
// row on its 8 bits, and the next gives 7552.
int32_t aafRasterExtraValue(const char* projectName, int32_t bits) {
  // std::strstr must not be given a null pointer; a project without a name matches just the
  // nameless rows.
  const char* name = projectName ? projectName : "";
  for (const AafRasterExtraRow& row : AafRasterExtraTable) {
    // The match is case-sensitive and may fall anywhere in the name. A name with both "NTSC" and
    // "1080i" takes the NTSC row at 8 bits, as it comes first.
    if (row.namePart && !std::strstr(name, row.namePart)) continue;
    if (row.bits && row.bits != bits) continue;
    return row.value;
  }
  // Reached only if the table loses its last row, which matches every name and depth.
  return 0;
}

const aafUID_t AafLabelDvcProHd1080i50 = label(0x04010202, 0x0202, 0x0600);
const aafUID_t AafLabelDvcProHd1080i60 = label(0x04010202, 0x0202, 0x0500);
const aafUID_t AafLabelDvcProHd720p50 = label(0x04010202, 0x0202, 0x0800);
const aafUID_t AafLabelDvcProHd720p60 = label(0x04010202, 0x0202, 0x0700);
const aafUID_t AafLabelDnxHd = label(0x0e040201, 0x0204, 0x0100);
const aafUID_t AafLabelUncompressedHd10 = label(0x0e040301, 0x0103, 0x0200);
const aafUID_t AafLabelUncompressedSd10 = label(0x0e040301, 0x0103, 0x0100);
const aafUID_t AafLabelDv50Pal = label(0x04010202, 0x0202, 0x0400);
const aafUID_t AafLabelDv50Ntsc = label(0x04010202, 0x0202, 0x0300);
const aafUID_t AafLabelDvBased25Pal = label(0x04010202, 0x0202, 0x0200);
const aafUID_t AafLabelDvBased25Ntsc = label(0x04010202, 0x0202, 0x0100);
const aafUID_t AafLabelIecDv625 = label(0x04010202, 0x0201, 0x0200);
const aafUID_t AafLabelIecDv525 = label(0x04010202, 0x0201, 0x0100);
// Written out in full because its last eight bytes are not the half that label() fills in.
const aafUID_t AafLabelAvidDv = {0xedb35390, 0x6d30, 0x11d3, {0xa0, 0x36, 0x00, 0x60, 0x94, 0xeb, 0x75, 0xcb}};
const aafUID_t AafLabelImx625 = label(0x04010202, 0x0102, 0x0105);
const aafUID_t AafLabelImx525 = label(0x04010202, 0x0102, 0x0106);
const aafUID_t AafLabelAvidJpeg = label(0x0e040201, 0x0201, 0x0107);

const aafUID_t AafCodecNone = {0x568fb761, 0x9458, 0x11d2, {0x80, 0x89, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
// Its last eight bytes end in 01 01 01 ff and not in label()'s 04 01 01 01, so the helper cannot
// build it.
const aafUID_t AafContainerMxf = {0x4b464141, 0x000d, 0x4d4f, {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0xff}};
