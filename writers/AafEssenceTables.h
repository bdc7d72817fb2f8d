#pragma once

// The AAF writer's tables for embedded video essence, as constant data: which
// video codecs the writer embeds and in which family, the list of essence
// format specifiers each family hands to the library (in the order handed
// over), and the raster extra values of the uncompressed family. The values
// that depend on the project's raster and rate (labels, frame layout,
// rectangles, frame size) are worked out per family by the writer
// (FcpAafExportEssence.cpp); the tables say which of them each family writes.
//
// Other applications read the picture geometry, compression labels and
// levels that these specifiers become, so every value here is part of the
// file format.

#include <cstdint>

#include "sdk/aaf/AAFTypes.h"

// The families of the video codecs that are embedded.
enum class AafVideoFamily : uint8_t {
  Unsupported,   // not embedded: the open fails with -2005
  Refused,       // 'AVUI': refused with 0x80000008 (the MXF writer's list of
                 // constant-size codecs names it too, but no essence of it
                 // is ever opened)
  Plain,         // 'dvhp', 'dvhq': the video essence codec without specifiers
  DvcProHd,      // 'AVd1'
  DnxHd,         // 'AVdn'
  Uncompressed,  // 'AVup', 'AV1x'
  Dv,            // 'AVdv'
  Imx,           // 'AVmp', 'mx3p', 'mx3n', 'mx4p', 'mx4n', 'mx5p', 'mx5n'
  Jpeg,          // 'AVDJ': the JPEG codec
};

struct AafVideoCodecRow {
  uint32_t codec;  // four-char code, first character in the high byte
  AafVideoFamily family;
};
constexpr int AafVideoCodecCount = 16;
extern const AafVideoCodecRow AafVideoCodecTable[AafVideoCodecCount];
// The family of a codec (Unsupported for one the table lacks).
AafVideoFamily aafVideoFamily(uint32_t codec);

// Where a specifier's value comes from.
enum class AafSpecSource : uint8_t {
  Constant,        // value8, or value10 for 10-bit compressions
  Compression,     // the family's label; left out when the family has none
  FrameLayout,     // the family's layout
  StoredRect,      // the family's rectangles (x offset, y offset, width, height)
  SampledRect,
  DisplayRect,
  LineMap,         // the family's line map (two values)
  AspectRatio,     // the family's aspect ratio
  FrameSize,       // the family's bytes per frame
  ComponentWidth,  // the compression's bits
  ResolutionId,    // the compression's id
  RasterExtra,     // AafRasterExtraTable
};

// One specifier of a family's list. The value is 4 bytes unless `size`
// says otherwise; a row marked tenBitOnly is written only for 10-bit
// compressions.
struct AafSpecRow {
  const aafUID_t* specifier;
  AafSpecSource source;
  int32_t value8;
  int32_t value10;
  uint8_t size;
  bool tenBitOnly;
};

struct AafVideoFamilyRow {
  AafVideoFamily family;
  // How often the family logs its settings line (the 'AVdv' family logs it
  // before and after choosing its label).
  int settingsLines;
  const AafSpecRow* rows;
  int rowCount;
};
constexpr int AafVideoFamilyCount = 6;
extern const AafVideoFamilyRow AafVideoFamilyTable[AafVideoFamilyCount];
// The family's row, or null for the families without specifiers.
const AafVideoFamilyRow* aafVideoFamilyRow(AafVideoFamily family);

// Raster extra values of the uncompressed family: the first row whose name
// part occurs in the project's name (null: any name) and whose bits match
// (0: any bits) gives the value.
struct AafRasterExtraRow {
  const char* namePart;
  int32_t bits;
  int32_t value;
};
constexpr int AafRasterExtraCount = 11;
extern const AafRasterExtraRow AafRasterExtraTable[AafRasterExtraCount];
int32_t aafRasterExtraValue(const char* projectName, int32_t bits);

// Compression labels the video families choose from.
extern const aafUID_t AafLabelDvcProHd1080i50;   // 04010202-0202-0600
extern const aafUID_t AafLabelDvcProHd1080i60;   // 04010202-0202-0500
extern const aafUID_t AafLabelDvcProHd720p50;    // 04010202-0202-0800
extern const aafUID_t AafLabelDvcProHd720p60;    // 04010202-0202-0700
extern const aafUID_t AafLabelDnxHd;             // 0e040201-0204-0100
extern const aafUID_t AafLabelUncompressedHd10;  // 0e040301-0103-0200
extern const aafUID_t AafLabelUncompressedSd10;  // 0e040301-0103-0100
extern const aafUID_t AafLabelDv50Pal;           // 04010202-0202-0400
extern const aafUID_t AafLabelDv50Ntsc;          // 04010202-0202-0300
extern const aafUID_t AafLabelDvBased25Pal;      // 04010202-0202-0200
extern const aafUID_t AafLabelDvBased25Ntsc;     // 04010202-0202-0100
extern const aafUID_t AafLabelIecDv625;          // 04010202-0201-0200
extern const aafUID_t AafLabelIecDv525;          // 04010202-0201-0100
extern const aafUID_t AafLabelAvidDv;            // edb35390-6d30-11d3-a036-006094eb75cb
extern const aafUID_t AafLabelImx625;            // 04010202-0102-0105
extern const aafUID_t AafLabelImx525;            // 04010202-0102-0106
extern const aafUID_t AafLabelAvidJpeg;          // 0e040201-0201-0107

// The codec the MXF writer's picture descriptors name in place of the video
// essence codec, and the container of MXF files.
extern const aafUID_t AafCodecNone;              // 568fb761-9458-11d2-8089-006008143e6f
extern const aafUID_t AafContainerMxf;           // 4b464141-000d-4d4f-060e-2b34010101ff
