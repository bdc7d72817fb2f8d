#include "platform/media/QtCodecNames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/media/FfmpegLibraries.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"

namespace {

struct CodecName {
  char type[5];
  const char* name;
};

// The codecs an export meets by name: the Avid compressions it writes and
// the camera and mastering codecs its sources come in.
const CodecName kNames[] = {
    {"AVdv", "Avid DV Codec"},
    {"AVd1", "Avid DV100 Codec"},
    {"AVdn", "Avid DNxHD Codec"},
    {"AVDJ", "Avid Meridien Compressed"},
    {"AVmp", "Avid IMX Codec"},
    {"AVup", "Avid Packed Codec"},
    {"AV1x", "Avid 1:1x Codec"},
    {"AVUI", "Avid Meridien Uncompressed"},
    {"dvc ", "DV - NTSC"},
    {"dvcp", "DV - PAL"},
    {"dvpp", "DVCPRO - PAL"},
    {"dv5n", "DVCPRO50 - NTSC"},
    {"dv5p", "DVCPRO50 - PAL"},
    {"dvhp", "DVCPRO HD 720p60"},
    {"dvhq", "DVCPRO HD 720p50"},
    {"dvh5", "DVCPRO HD 1080i50"},
    {"dvh6", "DVCPRO HD 1080i60"},
    {"mx3n", "IMX 525/60 (30 Mb/s)"},
    {"mx4n", "IMX 525/60 (40 Mb/s)"},
    {"mx5n", "IMX 525/60 (50 Mb/s)"},
    {"mx3p", "IMX 625/50 (30 Mb/s)"},
    {"mx4p", "IMX 625/50 (40 Mb/s)"},
    {"mx5p", "IMX 625/50 (50 Mb/s)"},
    {"apco", "Apple ProRes 422 Proxy"},
    {"apcs", "Apple ProRes 422 LT"},
    {"apcn", "Apple ProRes 422"},
    {"apch", "Apple ProRes 422 HQ"},
    {"ap4h", "Apple ProRes 4444"},
    {"jpeg", "Photo - JPEG"},
    {"mjpa", "Motion JPEG A"},
    {"2vuy", "Component Y'CbCr 8-bit 4:2:2"},
    {"v210", "Component Y'CbCr 10-bit 4:2:2"},
    {"raw ", "None"},
};

}  // namespace

int32_t qtCodecName(uint32_t codecType, std::string* out) {
  for (const CodecName& n : kNames) {
    if (qtFourCC(n.type) == codecType) {
      if (out) *out = n.name;
      return qtNoErr;
    }
  }
  // Other codecs by FFmpeg's names for them (without its libraries, the
  // four-char code stands for the name).
  const AVCodecDescriptor* descriptor = nullptr;
  if (FfmpegLibraries::load()) {
    const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
    // FFmpeg keeps a tag's first character in its lowest byte.
    uint32_t tag = (codecType >> 24) | ((codecType >> 8) & 0xFF00u) | ((codecType << 8) & 0xFF0000u) | (codecType << 24);
    descriptor = avcodec_descriptor_get(av_codec_get_id(tables, tag));
  }
  if (descriptor && descriptor->long_name) {
    if (out) *out = descriptor->long_name;
    return qtNoErr;
  }
  char text[5];
  if (out) *out = qtFourCCText(codecType, text);
  return qtParamErr;
}
