/*
 * Turns a fixed table of encoder presets into QuickTime atom containers and picks the one that
 * fits a project, a compression and a colour space. The rows of kPresets become ExportSettingsInfo
 * entries once, on first use, through settingsOf; lookups then hand out pointers into that shared
 * list. chooseExportSettings filters the entries and gives the caller a Handle with its own copy
 * of the bytes. getSettingsCodec and setSettingsSize parse such a Handle again and look for the
 * atoms settingsOf writes.
 */
#include "media/ExportSettingsInfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/QtAtomContainer.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtCodecNames.h"
#include "platform/media/QtErrors.h"
#include "share/Plog.h"
#include "share/Settings.h"

namespace {

// The encoder of every preset, as the movie exporter reads it: FFmpeg's
// encoder and its options, the field order of the stored frame, and where
// the picture lies in it.
//
// D-10 (IMX) frames are intra-only MPEG-2 4:2:2 at a constant bit rate,
// each frame the compression's frame size (the encoder keeps every frame
// within it; zero bytes fill the rest), carried in QuickTime behind the
// key and length of their D-10 picture element (SMPTE 386M), as the
// composition writers expect them (they drop those 20 bytes). The stored
// raster is 608 lines (625/50: two fields of lines 7-310 and 320-623) or
// 512 (525/60: lines 7-262 and 270-525), top field first. The 576-line
// picture (lines 23-310, 336-623) begins 32 lines down; the 486-line one
// (lines 21-263, 283-525, bottom field first) 27 lines down, its last line
// (263) outside the stored raster.
#define IMX_CODING \
  "pix_fmt=yuv422p g=1 flags=+ildct+ilme dc=10 intra_vlc=1 non_linear_quant=1 qmin=1 qmax=28 " \
  "order=tff prefix=d10 "
#define IMX_625 "store=720x608 pad_top=32"
// 27 + 486 = 513, one line more than the 512 stored, which is why the last picture line is lost.
#define IMX_525 "store=720x512 pad_top=27"
// Avid's Motion-JPEG stores each frame as its two fields, one JPEG picture
// each, the first in time first, with the lines of the vertical interval
// above each field's picture (8 at 25 frames a second, else 5); the
// composition writers describe them so (separate fields).
#define JPEG_FIELDS "mjpeg pix_fmt=yuv422p layout=fields "
// DNxHD: the encoder takes the compression id from the bit rate, the
// raster and the bit depth; a compression's name gives its data rate at its
// project's frame rate, and where the encoder lists that id under another
// rate (720p at 50 and 29.97 frames a second) that rate is given.
#define DNXHD "dnxhd pix_fmt=yuv422p "
#define DNXHD_10 "dnxhd pix_fmt=yuv422p10le "
#define DNXHD_FIELDS "flags=+ildct order=tff "

// The uncompressed compressions keep the vertical interval's lines above
// the picture as the composition writers' stored rectangle has them (16
// lines for 10-bit 625/50, else 10); 10-bit is written as v210.
struct PresetRow {
  const char* format;
  const char* resolution;
  // Tells apart rows that share a format, resolution and colour space; only 25i PAL 2:1 has such
  // rows, 10900 and 10500.
  int32_t revision;
  int32_t colourSpace;
  const char* codec;
  // Goes into the isiz atom. The stored raster can differ and is then described in encoder, as for
  // DVCPro HD at 1080i 50: picture 1920x1080, store=1440x1080.
  int32_t width, height;  // the picture
  // The encoder's name, then its options, parted by spaces. Rows join adjacent literals and macros
  // into one text, so a piece followed by another must end in a space.
  const char* encoder;
};

// The IMX numbers follow from the bit rate: at 30,000,000 bits a second and 30000/1001 frames a
// second a frame has 1,001,000 bits, hence bufsize, and an eighth of that, 125,125 bytes, hence
// frame_bytes. Where the division is not even, bufsize is rounded up and frame_bytes down, as for
// IMX 40 at this rate: 1,334,667 and 166,833. exportSettingsAt counts in row order, so a row put
// in the middle shifts the indexes after it.
const PresetRow kPresets[] = {
    {"30i NTSC", "DV25 411", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv411p order=bff store=720x480"},
    {"30i NTSC", "DV50", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv422p order=bff store=720x480"},
    {"30i NTSC", "IMX 30", 10900, 0, "AVmp", 720, 486,
     "mpeg2video b=30000000 maxrate=30000000 bufsize=1001000 rc_init_occupancy=1001000 "
     "frame_bytes=125125 " IMX_CODING IMX_525},
    {"30i NTSC", "IMX 40", 10900, 0, "AVmp", 720, 486,
     "mpeg2video b=40000000 maxrate=40000000 bufsize=1334667 rc_init_occupancy=1334667 "
     "frame_bytes=166833 " IMX_CODING IMX_525},
    {"30i NTSC", "IMX 50", 10900, 0, "AVmp", 720, 486,
     "mpeg2video b=50000000 maxrate=50000000 bufsize=1668334 rc_init_occupancy=1668334 "
     "frame_bytes=208541 " IMX_CODING IMX_525},
    {"30i NTSC", "1:1", 10900, 0, "AVup", 720, 486, "rawvideo pix_fmt=uyvy422 order=bff pad_top=10"},
    {"30i NTSC", "1:1 10bit", 10900, 0, "AVup", 720, 486, "v210 order=bff pad_top=10"},
    {"30i NTSC", "2:1", 10900, 0, "AVDJ", 720, 486, JPEG_FIELDS "qscale=2 field_pad=5 order=bff"},

    {"25i PAL", "DV25 411", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv411p order=bff store=720x576"},
    {"25i PAL", "DV25P 420", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv420p order=bff store=720x576"},
    {"25i PAL", "DV50", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv422p order=bff store=720x576"},
    {"25i PAL", "IMX 30", 10900, 0, "AVmp", 720, 576,
     "mpeg2video b=30000000 maxrate=30000000 bufsize=1200000 rc_init_occupancy=1200000 "
     "frame_bytes=150000 " IMX_CODING IMX_625},
    {"25i PAL", "IMX 40", 10900, 0, "AVmp", 720, 576,
     "mpeg2video b=40000000 maxrate=40000000 bufsize=1600000 rc_init_occupancy=1600000 "
     "frame_bytes=200000 " IMX_CODING IMX_625},
    {"25i PAL", "IMX 50", 10900, 0, "AVmp", 720, 576,
     "mpeg2video b=50000000 maxrate=50000000 bufsize=2000000 rc_init_occupancy=2000000 "
     "frame_bytes=250000 " IMX_CODING IMX_625},
    {"25i PAL", "1:1", 10900, 0, "AVup", 720, 576, "rawvideo pix_fmt=uyvy422 order=tff pad_top=10"},
    {"25i PAL", "1:1 10bit", 10900, 0, "AVup", 720, 576, "v210 order=tff pad_top=16"},
    // Two revisions in both colour spaces: the older codec graded its
    // quality coarser.
    {"25i PAL", "2:1", 10900, 0, "AVDJ", 720, 576, JPEG_FIELDS "qscale=2 field_pad=8 order=tff"},
    {"25i PAL", "2:1", 10900, 1, "AVDJ", 720, 576, JPEG_FIELDS "qscale=2 field_pad=8 order=tff rgb=video"},
    {"25i PAL", "2:1", 10500, 0, "AVDJ", 720, 576, JPEG_FIELDS "qscale=4 field_pad=8 order=tff"},
    {"25i PAL", "2:1", 10500, 1, "AVDJ", 720, 576, JPEG_FIELDS "qscale=4 field_pad=8 order=tff rgb=video"},

    {"23.976p NTSC", "DV25 411", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv411p store=720x480"},
    {"23.976p NTSC", "DV50", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv422p store=720x480"},
    {"23.976p NTSC", "1:1", 10900, 0, "AVup", 720, 486, "rawvideo pix_fmt=uyvy422 pad_top=10"},
    {"23.976p NTSC", "1:1 10bit", 10900, 0, "AVup", 720, 486, "v210 pad_top=10"},
    {"23.976p NTSC", "2:1", 10900, 0, "AVDJ", 720, 486, JPEG_FIELDS "qscale=2 field_pad=5"},

    {"25p PAL", "DV25P 420", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv420p store=720x576"},
    {"25p PAL", "DV50", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv422p store=720x576"},
    {"25p PAL", "1:1", 10900, 0, "AVup", 720, 576, "rawvideo pix_fmt=uyvy422 pad_top=10"},
    {"25p PAL", "1:1 10bit", 10900, 0, "AVup", 720, 576, "v210 pad_top=16"},

    {"24p NTSC", "DV25 411", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv411p store=720x480"},
    {"24p NTSC", "DV50", 10900, 0, "AVdv", 720, 480, "dvvideo pix_fmt=yuv422p store=720x480"},
    {"24p NTSC", "1:1", 10900, 0, "AVup", 720, 486, "rawvideo pix_fmt=uyvy422 pad_top=10"},
    {"24p NTSC", "1:1 10bit", 10900, 0, "AVup", 720, 486, "v210 pad_top=10"},

    {"24p PAL", "DV25P 420", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv420p store=720x576"},
    {"24p PAL", "DV50", 10900, 0, "AVdv", 720, 576, "dvvideo pix_fmt=yuv422p store=720x576"},
    {"24p PAL", "1:1", 10900, 0, "AVup", 720, 576, "rawvideo pix_fmt=uyvy422 pad_top=10"},
    {"24p PAL", "1:1 10bit", 10900, 0, "AVup", 720, 576, "v210 pad_top=10"},

    {"720p 23.976", "DNxHD 60", 10900, 0, "AVdn", 1280, 720, DNXHD "b=60000000"},
    {"720p 23.976", "DNxHD 90", 10900, 0, "AVdn", 1280, 720, DNXHD "b=90000000"},
    {"720p 23.976", "DNxHD 90 X", 10900, 0, "AVdn", 1280, 720, DNXHD_10 "b=90000000"},
    {"720p 23.976", "DVCPro HD", 10900, 0, "AVd1", 1280, 720, "dvvideo pix_fmt=yuv422p store=960x720"},
    {"720p 23.976", "1:1", 10900, 0, "AV1x", 1280, 720, "rawvideo pix_fmt=uyvy422"},
    {"720p 23.976", "1:1 10bit", 10900, 0, "AV1x", 1280, 720, "v210"},

    {"720p 29.97", "DNxHD 75", 10900, 0, "AVdn", 1280, 720, DNXHD "b=75000000"},
    {"720p 29.97", "DNxHD 110", 10900, 0, "AVdn", 1280, 720, DNXHD "b=110000000"},
    {"720p 29.97", "DNxHD 110 X", 10900, 0, "AVdn", 1280, 720, DNXHD_10 "b=90000000"},
    {"720p 29.97", "DVCPro HD", 10900, 0, "AVd1", 1280, 720, "dvvideo pix_fmt=yuv422p store=960x720"},
    {"720p 29.97", "1:1", 10900, 0, "AV1x", 1280, 720, "rawvideo pix_fmt=uyvy422"},
    {"720p 29.97", "1:1 10bit", 10900, 0, "AV1x", 1280, 720, "v210"},

    {"720p 50", "DNxHD 120", 10900, 0, "AVdn", 1280, 720, DNXHD "b=120000000"},
    {"720p 50", "DNxHD 185", 10900, 0, "AVdn", 1280, 720, DNXHD "b=180000000"},
    {"720p 50", "DNxHD 185 X", 10900, 0, "AVdn", 1280, 720, DNXHD_10 "b=180000000"},
    {"720p 50", "DVCPro HD", 10900, 0, "AVd1", 1280, 720, "dvvideo pix_fmt=yuv422p store=960x720"},
    {"720p 50", "1:1", 10900, 0, "AV1x", 1280, 720, "rawvideo pix_fmt=uyvy422"},
    {"720p 50", "1:1 10bit", 10900, 0, "AV1x", 1280, 720, "v210"},

    {"720p 59.94", "DNxHD 145", 10900, 0, "AVdn", 1280, 720, DNXHD "b=145000000"},
    {"720p 59.94", "DNxHD 220", 10900, 0, "AVdn", 1280, 720, DNXHD "b=220000000"},
    {"720p 59.94", "DNxHD 220 X", 10900, 0, "AVdn", 1280, 720, DNXHD_10 "b=220000000"},
    {"720p 59.94", "DVCPro HD", 10900, 0, "AVd1", 1280, 720, "dvvideo pix_fmt=yuv422p store=960x720"},
    {"720p 59.94", "1:1", 10900, 0, "AV1x", 1280, 720, "rawvideo pix_fmt=uyvy422"},
    {"720p 59.94", "1:1 10bit", 10900, 0, "AV1x", 1280, 720, "v210"},

    {"1080i 50", "DNxHD 120", 10900, 0, "AVdn", 1920, 1080, DNXHD DNXHD_FIELDS "b=120000000"},
    {"1080i 50", "DNxHD 185", 10900, 0, "AVdn", 1920, 1080, DNXHD DNXHD_FIELDS "b=185000000"},
    {"1080i 50", "DNxHD 185 X", 10900, 0, "AVdn", 1920, 1080, DNXHD_10 DNXHD_FIELDS "b=185000000"},
    {"1080i 50", "DVCPro HD", 10900, 0, "AVd1", 1920, 1080, "dvvideo pix_fmt=yuv422p order=tff store=1440x1080"},
    {"1080i 50", "1:1", 10900, 0, "AV1x", 1920, 1080, "rawvideo pix_fmt=uyvy422 order=tff"},
    {"1080i 50", "1:1 10bit", 10900, 0, "AV1x", 1920, 1080, "v210 order=tff"},

    {"1080i 59.94", "DNxHD 145", 10900, 0, "AVdn", 1920, 1080, DNXHD DNXHD_FIELDS "b=145000000"},
    {"1080i 59.94", "DNxHD 220", 10900, 0, "AVdn", 1920, 1080, DNXHD DNXHD_FIELDS "b=220000000"},
    {"1080i 59.94", "DNxHD 220 X", 10900, 0, "AVdn", 1920, 1080, DNXHD_10 DNXHD_FIELDS "b=220000000"},
    {"1080i 59.94", "DVCPro HD", 10900, 0, "AVd1", 1920, 1080, "dvvideo pix_fmt=yuv422p order=tff store=1280x1080"},
    {"1080i 59.94", "1:1", 10900, 0, "AV1x", 1920, 1080, "rawvideo pix_fmt=uyvy422 order=tff"},
    {"1080i 59.94", "1:1 10bit", 10900, 0, "AV1x", 1920, 1080, "v210 order=tff"},

    {"1080p 23.976", "DNxHD 115", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=115000000"},
    {"1080p 23.976", "DNxHD 175", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=175000000"},
    {"1080p 23.976", "DNxHD 175 X", 10900, 0, "AVdn", 1920, 1080, DNXHD_10 "b=175000000"},
    {"1080p 23.976", "DVCPro HD", 10900, 0, "AVd1", 1920, 1080, "dvvideo pix_fmt=yuv422p store=1280x1080"},
    {"1080p 23.976", "1:1", 10900, 0, "AV1x", 1920, 1080, "rawvideo pix_fmt=uyvy422"},
    {"1080p 23.976", "1:1 10bit", 10900, 0, "AV1x", 1920, 1080, "v210"},

    {"1080p 24", "DNxHD 115", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=115000000"},
    {"1080p 24", "DNxHD 175", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=175000000"},
    {"1080p 24", "DNxHD 175 X", 10900, 0, "AVdn", 1920, 1080, DNXHD_10 "b=175000000"},
    {"1080p 24", "1:1", 10900, 0, "AV1x", 1920, 1080, "rawvideo pix_fmt=uyvy422"},
    {"1080p 24", "1:1 10bit", 10900, 0, "AV1x", 1920, 1080, "v210"},

    {"1080p 25", "DNxHD 120", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=120000000"},
    {"1080p 25", "DNxHD 185", 10900, 0, "AVdn", 1920, 1080, DNXHD "b=185000000"},
    {"1080p 25", "DNxHD 185 X", 10900, 0, "AVdn", 1920, 1080, DNXHD_10 "b=185000000"},
    {"1080p 25", "DVCPro HD", 10900, 0, "AVd1", 1920, 1080, "dvvideo pix_fmt=yuv422p store=1440x1080"},
    {"1080p 25", "1:1", 10900, 0, "AV1x", 1920, 1080, "rawvideo pix_fmt=uyvy422"},
    {"1080p 25", "1:1 10bit", 10900, 0, "AV1x", 1920, 1080, "v210"},
};

// Packs four characters into one code, the first in the highest byte: "AVdn" gives 0x4156646E. The
// casts to uint8_t keep a character above 127 from spreading its sign bit into the higher bytes.
// text must hold at least four characters.
uint32_t codeOf(const char* text) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint8_t>(text[3]);
}

// The atom container of one preset.
QtAtomContainer settingsOf(const PresetRow& row) {
  // The tree built here: vide holds sptl (the codec) and VTen (the encoder text), isiz holds iwdt
  // and ihgt (the picture size). getSettingsCodec and setSettingsSize find their atoms by these
  // same types, so a change here must be made there too.
  QtAtomContainer c;
  QtAtomContainer::Atom video = 0, size = 0;
  c.insertChild(c.root(), qtFourCC("vide"), 1, nullptr, 0, &video);
  // Spatial settings: depth, codec type, codec component, quality.
  uint8_t spatial[14] = {};
  // Big-endian fields at 0 (two bytes), 2, 6 and 10 (four bytes each), 14 bytes in all. The
  // component at 6 is not written and stays zero.
  qtPutBe16(spatial, 24);
  qtPutBe32(spatial + 2, codeOf(row.codec));
  qtPutBe32(spatial + 10, 0x400);
  c.insertChild(video, qtFourCC("sptl"), 1, spatial, sizeof spatial, nullptr);
  // The atom is found again after the insert into it, so the next insert does not rely on a
  // position taken before the container changed.
  video = c.findChildByIndex(c.root(), qtFourCC("vide"), 1);
  // strlen leaves out the closing zero, so a reader has to take the text's length from the atom's
  // size.
  c.insertChild(video, qtFourCC("VTen"), 1, reinterpret_cast<const uint8_t*>(row.encoder), std::strlen(row.encoder),
                nullptr);
  c.insertChild(c.root(), qtFourCC("isiz"), 1, nullptr, 0, &size);
  uint8_t value[4];
  qtPutBe32(value, static_cast<uint32_t>(row.width));
  c.insertChild(size, qtFourCC("iwdt"), 1, value, 4, nullptr);
  size = c.findChildByIndex(c.root(), qtFourCC("isiz"), 1);
  qtPutBe32(value, static_cast<uint32_t>(row.height));
  c.insertChild(size, qtFourCC("ihgt"), 1, value, 4, nullptr);
  return c;
}

// The list is filled by the first caller and, through call_once, by that one only, even when
// threads arrive together. Pointers to its entries are handed out and kept in lists, so it must
// not grow or shrink afterwards.
std::vector<ExportSettingsInfo>& table() {
  static std::vector<ExportSettingsInfo> presets;
  static std::once_flag once;
  std::call_once(once, [] {
    presets.reserve(sizeof kPresets / sizeof kPresets[0]);
    for (const PresetRow& row : kPresets) {
      ExportSettingsInfo info = {};
      info.format = row.format;
      info.resolution = row.resolution;
      info.revision = row.revision;
      info.colourSpace = row.colourSpace;
      QtAtomContainer container = settingsOf(row);
      const std::vector<uint8_t>& bytes = container.bytes();
      // settings holds 1000 bytes and the copy stops there; a new preset has to keep its encoder
      // text short enough for the whole container to fit.
      size_t n = std::min(bytes.size(), sizeof info.settings);
      std::memcpy(info.settings, bytes.data(), n);
      info.size = static_cast<int32_t>(n);
      presets.push_back(info);
    }
  });
  return presets;
}

// A null name matches nothing, not even another null, so no preset is found for a missing project
// or compression name.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool higherRevision(ExportSettingsInfo* a, ExportSettingsInfo* b) { return a->revision < b->revision; }

QtAtomContainer::Atom findPath(const QtAtomContainer& c, uint32_t first, uint32_t second) {
  QtAtomContainer::Atom a = c.findChildByIndex(c.root(), first, 1);
  return a ? c.findChildByIndex(a, second, 1) : 0;
}

}  // namespace

int32_t exportSettingsCount() { return static_cast<int32_t>(table().size()); }

ExportSettingsInfo* exportSettingsAt(int32_t index) {
  std::vector<ExportSettingsInfo>& t = table();
  // The entry is the shared one, not a copy: a change made through the pointer is seen by every
  // later lookup. An index outside the table gives null.
  return index >= 0 && index < static_cast<int32_t>(t.size()) ? &t[static_cast<size_t>(index)] : nullptr;
}

int32_t collectExportSettings(const char* projectName, const char* compressionName, bool rgb,
                              TList<ExportSettingsInfo>* list) {
  int32_t n = 0;
  // By reference, since the address of info goes into the list and must point into the table, not
  // to a copy that ends with the loop.
  for (ExportSettingsInfo& info : table()) {
    if (!same(info.format, projectName) || !same(info.resolution, compressionName)) continue;
    // The left side is true for an RGB preset, so a preset is skipped when it and the request
    // differ: colour space 1 with rgb set gives false != true and is passed over.
    if ((info.colourSpace == 0) != rgb) continue;
    if (list) list->addTail(&info);
    ++n;
  }
  return n;
}

Handle chooseExportSettings(const char* projectName, const char* compressionName, uint32_t codec, bool rgb,
                            FILE* log) {
  (void)codec;
  TList<ExportSettingsInfo> candidates;
  int32_t n = collectExportSettings(projectName, compressionName, rgb, &candidates);
  // The fallback goes one way: an RGB request that finds nothing is not tried as Y'CbCr. The list
  // is still empty here, so the second pass mixes nothing in. Only 25i PAL 2:1 has rows with a
  // colour space other than 0, so any other preset asked for without rgb is found by this second
  // pass.
  if (n == 0 && !rgb) {
    plog(log, "** no candidates; force RGB\n");
    rgb = true;
    n = collectExportSettings(projectName, compressionName, rgb, &candidates);
  }
  plog(log, "++ setting candiates using:%s [%d]:\n", rgb ? "RGB" : "601/709", n);
  int index = 0;
  for (ExportSettingsInfo* info = candidates.getFirst(); info; info = candidates.getNext()) {
    plog(log, "   [%d] '%s' %s' %d %d [%d]\n", index++, info->format, info->resolution, info->revision,
         info->colourSpace, info->size);
  }
  Handle settings;
  ExportSettingsInfo* chosen = nullptr;
  // A lone candidate is taken whatever its revision; the codec revision setting counts only when
  // there is a choice.
  if (n == 1) {
    chosen = candidates.getFirst();
  } else if (n > 1) {
    candidates.sort(higherRevision);
    // The default, kept when the setting is 0 or no candidate is old enough for it.
    chosen = candidates.getFirst();
    int wanted = getSettingAvidCodecRevision();
    if (wanted != 0) {
      // Stops at the first candidate not newer than the setting. With revisions 10900 and 10500, a
      // setting of 10700 passes over 10900 and takes 10500; a setting of 10400 fits neither, and
      // the default stays.
      for (ExportSettingsInfo* info = candidates.getFirst(); info; info = candidates.getNext()) {
        if (info->revision <= wanted) {
          chosen = info;
          break;
        }
      }
    }
  }
  if (chosen) {
    plog(log, "   settings '%s' '%s' rev:%d [%d] list[%d]\n", chosen->format, chosen->resolution, chosen->revision,
         chosen->size, n);
    // Not cleared, since the copy fills every byte. The block is the caller's own, so
    // setSettingsSize can change it without touching the preset in the table. When the memory
    // cannot be had the Handle stays null, the same answer as for no match, though the log already
    // names the chosen preset.
    settings = Handle::allocate(static_cast<size_t>(chosen->size), false);
    if (settings.valid()) std::memcpy(settings.bytes(), chosen->settings, static_cast<size_t>(chosen->size));
  }
  candidates.removeAll(0);
  return settings;
}

int32_t getSettingsCodec(const Handle& settings, uint32_t* codec, std::string* name) {
  // Set before anything can fail, so on an error the caller reads 0 rather than an old value; name
  // is then left as it was.
  if (codec) *codec = 0;
  QtAtomContainer c;
  if (!settings.valid() || QtAtomContainer::fromBytes(settings.bytes(), settings.size(), &c) != qtNoErr) {
    return qtParamErr;
  }
  QtAtomContainer::Atom spatial = findPath(c, qtFourCC("vide"), qtFourCC("sptl"));
  // Anything shorter than the 14 bytes settingsOf writes is refused. The check also keeps the
  // four-byte read at offset 2 inside the data.
  if (!spatial || c.dataSize(spatial) < 14) return qtParamErr;
  uint32_t type = qtBe32(c.data(spatial) + 2);
  if (codec) *codec = type;
  if (name) qtCodecName(type, name);
  return qtNoErr;
}

int32_t setSettingsSize(Handle* settings, int32_t width, int32_t height) {
  if (!settings || width <= 0 || height <= 0) return qtParamErr;
  QtAtomContainer c;
  if (!settings->valid() || QtAtomContainer::fromBytes(settings->bytes(), settings->size(), &c) != qtNoErr) {
    return qtParamErr;
  }
  // Both atoms are looked for before either is changed, so a container that has only one of them
  // is refused whole and not half updated.
  if (!findPath(c, qtFourCC("isiz"), qtFourCC("iwdt")) || !findPath(c, qtFourCC("isiz"), qtFourCC("ihgt"))) {
    return qtParamErr;
  }
  uint8_t value[4];
  qtPutBe32(value, static_cast<uint32_t>(width));
  c.setAtomData(findPath(c, qtFourCC("isiz"), qtFourCC("iwdt")), value, 4);
  qtPutBe32(value, static_cast<uint32_t>(height));
  c.setAtomData(findPath(c, qtFourCC("isiz"), qtFourCC("ihgt")), value, 4);
  const std::vector<uint8_t>& bytes = c.bytes();
  // The Handle is untouched up to here, and a failed setSize leaves it so. After a good one
  // bytes() must be asked again, as growing can move the block; copies of this Handle share the
  // block and see the new size too.
  if (!settings->setSize(bytes.size())) return qtMemFullErr;
  std::memcpy(settings->bytes(), bytes.data(), bytes.size());
  return qtNoErr;
}
