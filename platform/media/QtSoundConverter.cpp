/*
 * Turns sound of the formats a QuickTime sound description names into 8- or 16-bit PCM at a chosen
 * rate and channel count, with FFmpeg's decoders and libswresample. open() picks the decoder from
 * the format code, setDecompressionParams() may refine it from a wave atom, and begin() opens it
 * and fixes the output format. fillBuffer() then pulls packets through the caller's procedure, and
 * receive() decodes and converts them into pending_, from which the output is copied. What does
 * not fit stays there for the next call, and end() drains without asking for input.
 */
#include "platform/media/QtSoundConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/media/FfmpegLibraries.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtSoundDescription.h"

namespace {

// The letters 'ms' in the upper half of a format code; the lower half is then a WAVE format tag.
// 0x6D730055 passes isMs() and gives tag 0x0055, so codecOf() answers MP3.
constexpr uint32_t kMs = 0x6D730000;

bool isMs(uint32_t format) { return (format & 0xFFFF0000u) == kMs; }

// Widths outside the cases below give AV_CODEC_ID_NONE, which open() turns into qtBadFormat. Byte
// order has no meaning for 8 bits, where the sign alone decides.
AVCodecID pcmCodec(int bits, bool bigEndian, bool isFloat, bool isSigned) {
  if (isFloat) {
    if (bits == 32) return bigEndian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
    if (bits == 64) return bigEndian ? AV_CODEC_ID_PCM_F64BE : AV_CODEC_ID_PCM_F64LE;
    return AV_CODEC_ID_NONE;
  }
  switch (bits) {
    case 8:
      return isSigned ? AV_CODEC_ID_PCM_S8 : AV_CODEC_ID_PCM_U8;
    case 16:
      return bigEndian ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_S16LE;
    case 24:
      return bigEndian ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_S24LE;
    case 32:
      return bigEndian ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_S32LE;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// The decoder of a WAVE format tag.
AVCodecID waveCodec(uint32_t tag, int bits) {
  switch (tag) {
    // WAVE keeps 8-bit PCM unsigned and wider samples signed, and its samples are little-endian.
    case 0x0001: return pcmCodec(bits, false, false, bits != 8);
    case 0x0002: return AV_CODEC_ID_ADPCM_MS;
    case 0x0003: return pcmCodec(bits, false, true, true);
    case 0x0006: return AV_CODEC_ID_PCM_ALAW;
    case 0x0007: return AV_CODEC_ID_PCM_MULAW;
    case 0x0011: return AV_CODEC_ID_ADPCM_IMA_WAV;
    case 0x0031: return AV_CODEC_ID_GSM_MS;
    case 0x0050: return AV_CODEC_ID_MP2;
    case 0x0055: return AV_CODEC_ID_MP3;
    case 0x00FF:
    case 0x1610:
    case 0x4143: return AV_CODEC_ID_AAC;
    case 0x2000: return AV_CODEC_ID_AC3;
    default: return AV_CODEC_ID_NONE;
  }
}

// The decoder of a sound description's format code.
AVCodecID codecOf(const QtSoundConverterInput& in) {
  int bits = in.sampleSize;
  switch (in.format) {
    case qtFourCC("twos"):
    case qtFourCC("NONE"):
      return pcmCodec(bits, true, false, true);
    case qtFourCC("sowt"):
      return pcmCodec(bits, false, false, true);
    case qtFourCC("raw "):
      return AV_CODEC_ID_PCM_U8;
    // The code itself fixes the width here and in the three cases below, so sampleSize is not
    // consulted; the byte order still comes from the input.
    case qtFourCC("in24"):
      return pcmCodec(24, in.bigEndian, false, true);
    case qtFourCC("in32"):
      return pcmCodec(32, in.bigEndian, false, true);
    case qtFourCC("fl32"):
      return pcmCodec(32, in.bigEndian, true, true);
    case qtFourCC("fl64"):
      return pcmCodec(64, in.bigEndian, true, true);
    case qtFourCC("lpcm"):
      return pcmCodec(bits, in.bigEndian, in.isFloat, in.isSigned);
    case qtFourCC("ulaw"): return AV_CODEC_ID_PCM_MULAW;
    case qtFourCC("alaw"): return AV_CODEC_ID_PCM_ALAW;
    case qtFourCC("ima4"): return AV_CODEC_ID_ADPCM_IMA_QT;
    case qtFourCC("MAC3"): return AV_CODEC_ID_MACE3;
    case qtFourCC("MAC6"): return AV_CODEC_ID_MACE6;
    case qtFourCC("Qclp"): return AV_CODEC_ID_QCELP;
    case qtFourCC("QDM2"): return AV_CODEC_ID_QDM2;
    case qtFourCC("QDMC"): return AV_CODEC_ID_QDMC;
    case qtFourCC("mp4a"): return AV_CODEC_ID_AAC;
    case qtFourCC(".mp3"): return AV_CODEC_ID_MP3;
    case qtFourCC("alac"): return AV_CODEC_ID_ALAC;
    case qtFourCC("ac-3"): return AV_CODEC_ID_AC3;
    case qtFourCC("samr"): return AV_CODEC_ID_AMR_NB;
    case qtFourCC("agsm"): return AV_CODEC_ID_GSM;
    default:
      return isMs(in.format) ? waveCodec(in.format & 0xFFFF, bits) : AV_CODEC_ID_NONE;
  }
}

// Codecs whose blocks are decoded one per packet.
bool splitsBlocks(AVCodecID id) {
  return id == AV_CODEC_ID_ADPCM_MS || id == AV_CODEC_ID_ADPCM_IMA_WAV || id == AV_CODEC_ID_ADPCM_IMA_QT ||
         id == AV_CODEC_ID_GSM_MS || id == AV_CODEC_ID_GSM;
}

// Codecs that need the packet before the one reading starts at.
bool needsWarmUp(AVCodecID id) { return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2; }

// The length of an MPEG-4 descriptor (up to four bytes of seven bits).
bool descriptorLength(const uint8_t*& p, const uint8_t* end, size_t* length) {
  size_t n = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    n = (n << 7) | (b & 0x7F);
    if (!(b & 0x80)) {
      *length = n;
      return true;
    }
  }
  *length = n;
  return true;
}

// The object type and decoder-specific info of an 'esds' atom's payload.
bool parseEsds(const uint8_t* p, size_t size, int* objectType, std::vector<uint8_t>* info) {
  if (size < 4) return false;
  const uint8_t* end = p + size;
  p += 4;  // version and flags
  if (p >= end || *p++ != 0x03) return false;
  size_t length = 0;
  if (!descriptorLength(p, end, &length) || end - p < 3) return false;
  // The two-byte ES id comes first, then the flags, which say what optional fields stand before
  // the next descriptor: two bytes for 0x80, a string with a length byte in front for 0x40, two
  // bytes for 0x20. They have to be stepped over for the 0x04 tag to be met.
  uint8_t flags = p[2];
  p += 3;
  if (flags & 0x80) p += 2;
  if (flags & 0x40) {
    if (p >= end) return false;
    p += 1 + *p;
  }
  if (flags & 0x20) p += 2;
  if (p >= end || *p++ != 0x04) return false;
  if (!descriptorLength(p, end, &length) || end - p < 13) return false;
  *objectType = p[0];
  // The declared length is cut to the bytes present, so a descriptor that claims more than the
  // atom holds cannot move the end past it.
  const uint8_t* configEnd = p + std::min<size_t>(length, static_cast<size_t>(end - p));
  // The fixed part of the decoder configuration is 13 bytes, the object type being its first; the
  // specific info follows when the descriptor is longer than that.
  p += 13;
  if (p < configEnd && *p == 0x05) {
    ++p;
    if (!descriptorLength(p, configEnd, &length)) return true;
    length = std::min<size_t>(length, static_cast<size_t>(configEnd - p));
    info->assign(p, p + length);
  }
  return true;
}

}  // namespace

// Owns the FFmpeg objects of one conversion. The free functions accept null pointers and zeroed
// layouts, so the destructor also serves a codec that begin() has filled only in part or not at
// all.
struct QtSoundConverter::Codec {
  AVCodecID id = AV_CODEC_ID_NONE;
  const AVCodec* decoder = nullptr;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwrContext* resampler = nullptr;
  int blockAlign = 0;
  int bitsPerCodedSample = 0;
  // What the resampler was made for.
  int inFormat = -1;
  // With inFormat and inLayout, the key by which ensureResampler() decides whether the present
  // resampler still fits the decoder's frames.
  int inRate = 0;
  AVChannelLayout inLayout = {};
  AVChannelLayout outLayout = {};
  ~Codec() {
    swr_free(&resampler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
  }
};

QtSoundConverter::QtSoundConverter() = default;
QtSoundConverter::~QtSoundConverter() = default;

int32_t QtSoundConverter::open(const QtSoundConverterInput& input, const QtSoundConverterOutput& output,
                               std::unique_ptr<QtSoundConverter>* converter) {
  // The caller's pointer is emptied first and set only at the very end, so after an error it holds
  // null.
  converter->reset();
  // The rate is tested as !(rate >= 1.0) rather than rate < 1.0 because a NaN fails every
  // comparison and is refused this way.
  if (input.channels < 1 || input.channels > 64 || !(input.sampleRate >= 1.0) || input.sampleRate > 1e7) {
    return qtParamErr;
  }
  bool known = output.format == qtFourCC("sowt") || output.format == qtFourCC("twos") ||
               output.format == qtFourCC("raw ");
  // 'raw ' is unsigned 8-bit sound, so it is refused together with 16-bit samples.
  if (!known || (output.sampleSize != 16 && output.sampleSize != 8) ||
      (output.sampleSize == 16 && output.format == qtFourCC("raw ")) || output.channels < 1 ||
      output.channels > 64 || !(output.sampleRate >= 1.0)) {
    return qtParamErr;
  }
  std::unique_ptr<QtSoundConverter> made(new QtSoundConverter());
  made->input_ = input;
  made->output_ = output;
  made->codec_.reset(new Codec());
  made->codec_->id = codecOf(input);
  if (made->codec_->id == AV_CODEC_ID_NONE) return qtBadFormat;
  if (!FfmpegLibraries::load()) return qtBadFormat;
  made->codec_->decoder = avcodec_find_decoder(made->codec_->id);
  if (!made->codec_->decoder) return qtBadFormat;
  // A first block size, taken from the packet size; the WAVE format chunk, when
  // setDecompressionParams() finds one, replaces it.
  if (input.bytesPerPacket > 0 && input.bytesPerPacket < 0x7FFFFFFF) {
    made->codec_->blockAlign = static_cast<int>(input.bytesPerPacket);
  }
  *converter = std::move(made);
  return qtNoErr;
}

const char* QtSoundConverter::decoderName() const { return avcodec_get_name(codec_->id); }

// The answer comes from the decoder's id. A caller that starts one packet early for such a codec
// can drop that packet's frames with setStartSkip().
bool QtSoundConverter::wantsWarmUpPacket() const { return needsWarmUp(codec_->id); }

// Whether one answer of the fill procedure may hold several packets. PCM, the two logarithmic
// formats and MACE are taken at any length; block codecs only when the block size is known, since
// sendPending() needs it to cut them apart. Ask after setDecompressionParams(), which can change
// both the decoder and the block size.
bool QtSoundConverter::acceptsManyPackets() const {
  static const AVCodecID anyLength[] = {
      AV_CODEC_ID_PCM_S8,    AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE,
      AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE,
      AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
      AV_CODEC_ID_PCM_MULAW, AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_MACE3,     AV_CODEC_ID_MACE6};
  AVCodecID id = codec_->id;
  if (std::find(std::begin(anyLength), std::end(anyLength), id) != std::end(anyLength)) return true;
  return splitsBlocks(id) && codec_->blockAlign > 0;
}

// Ignored without an error when out of range or after begin(): the resampler is made for this
// rate, and a later change would not reach one that already exists.
void QtSoundConverter::setOutputSampleRate(double rate) {
  if (rate >= 1.0 && !begun_) output_.sampleRate = rate;
}

// Ignored after begin(), which derives outLayout from the count; fillBuffer() sizes its frames by
// output_.channels, and the two have to agree.
void QtSoundConverter::setOutputChannels(int32_t channels) {
  if (channels >= 1 && channels <= 64 && !begun_) output_.channels = channels;
}

// Counted in decoded frames, before the rate conversion: skipping 1024 frames at 44100 Hz with an
// output of 22050 Hz shortens the result by about 512 frames. convertFrame() uses the count up,
// across several decoder frames if need be.
void QtSoundConverter::setStartSkip(int64_t frames) { skip_ = frames > 0 ? frames : 0; }

// Takes a whole atom, its 8-byte header included, and has to come between open() and begin(),
// since begin() hands the extradata and block size to the decoder. A declared atom size larger
// than the buffer is cut to the buffer.
int32_t QtSoundConverter::setDecompressionParams(const uint8_t* wave, size_t size) {
  if (!wave || size < 8 || begun_) return qtParamErr;
  size_t atomSize = std::min<size_t>(qtBe32(wave), size);
  if (atomSize < 8) return qtParamErr;
  const uint8_t* payload = wave + 8;
  size_t payloadSize = atomSize - 8;
  size_t at = 0, length = 0;
  Codec& c = *codec_;
  if (c.id == AV_CODEC_ID_AAC && input_.format == qtFourCC("mp4a")) {
    if (findChildAtom(payload, payloadSize, qtFourCC("esds"), &at, &length)) {
      int objectType = 0;
      std::vector<uint8_t> info;
      if (parseEsds(payload + at + 8, length - 8, &objectType, &info)) {
        // Object types 0x69 and 0x6B are MPEG audio inside an 'mp4a' description, which the AAC
        // decoder does not read; other types keep AAC and pass on the specific info as extradata.
        if (objectType == 0x69 || objectType == 0x6B) {
          c.id = AV_CODEC_ID_MP3;
        } else {
          extradata_ = info;
        }
      }
    }
  } else if (c.id == AV_CODEC_ID_ALAC) {
    if (findChildAtom(payload, payloadSize, qtFourCC("alac"), &at, &length)) {
      // The atom is kept with its size and type in front, the form FFmpeg's ALAC decoder expects
      // as extradata. The AAC and WAVE cases keep the contents alone.
      extradata_.assign(payload + at, payload + at + length);
    }
  } else if (isMs(input_.format)) {
    // The WAVE format chunk: its block size, bits and extension.
    if (findChildAtom(payload, payloadSize, input_.format, &at, &length) && length >= 8 + 16) {
      const uint8_t* fmt = payload + at + 8;
      size_t fmtSize = length - 8;
      c.blockAlign = qtLe16(fmt + 12);
      c.bitsPerCodedSample = qtLe16(fmt + 14);
      if (fmtSize >= 18) {
        // The extension's declared size is cut to what is there: a 20-byte chunk declaring 32
        // bytes yields the 2 after offset 18.
        size_t extension = std::min<size_t>(qtLe16(fmt + 16), fmtSize - 18);
        extradata_.assign(fmt + 18, fmt + 18 + extension);
      }
    }
  } else if (c.id == AV_CODEC_ID_QDM2 || c.id == AV_CODEC_ID_QDMC) {
    extradata_.assign(wave, wave + atomSize);
  }
  // Looked up again because the id may have changed from AAC to MP3 above.
  c.decoder = avcodec_find_decoder(c.id);
  return c.decoder ? qtNoErr : qtBadFormat;
}

// A further call after a success does nothing. begun_ is set last, so fillBuffer() keeps refusing
// until the decoder is really open.
int32_t QtSoundConverter::begin() {
  if (begun_) return qtNoErr;
  Codec& c = *codec_;
  if (!c.decoder) return qtBadFormat;
  c.context = avcodec_alloc_context3(c.decoder);
  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  if (!c.context || !c.frame || !c.packet) return qtMemFullErr;
  // Rate, channels, block size and bits are set before the decoder is opened, because headerless
  // formats such as PCM carry none of them in their data.
  c.context->sample_rate = static_cast<int>(std::lround(input_.sampleRate));
  av_channel_layout_default(&c.context->ch_layout, input_.channels);
  if (c.blockAlign > 0) c.context->block_align = c.blockAlign;
  if (c.bitsPerCodedSample > 0) c.context->bits_per_coded_sample = c.bitsPerCodedSample;
  if (!extradata_.empty()) {
    // FFmpeg's readers may run past the end of the extradata, so it needs zeroed padding behind it
    // that extradata_size does not count. It comes from FFmpeg's allocator because the context
    // frees it.
    c.context->extradata = static_cast<uint8_t*>(av_mallocz(extradata_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c.context->extradata) return qtMemFullErr;
    std::memcpy(c.context->extradata, extradata_.data(), extradata_.size());
    c.context->extradata_size = static_cast<int>(extradata_.size());
  }
  if (avcodec_open2(c.context, c.decoder, nullptr) < 0) return qtBadFormat;
  av_channel_layout_default(&c.outLayout, output_.channels);
  begun_ = true;
  return qtNoErr;
}

// Called for every decoded frame, since a decoder may report its real rate, format or layout only
// with its frames; the resampler is rebuilt only when one of them differs from the last.
int32_t QtSoundConverter::ensureResampler(int format, int rate, const void* layoutPointer) {
  Codec& c = *codec_;
  const AVChannelLayout* layout = static_cast<const AVChannelLayout*>(layoutPointer);
  // The pointer is tested first: after a failed build there is no resampler, although inFormat and
  // inRate still describe an earlier one.
  if (c.resampler && c.inFormat == format && c.inRate == rate && av_channel_layout_compare(&c.inLayout, layout) == 0) {
    return qtNoErr;
  }
  swr_free(&c.resampler);
  av_channel_layout_uninit(&c.inLayout);
  if (av_channel_layout_copy(&c.inLayout, layout) < 0) return qtMemFullErr;
  AVSampleFormat outFormat = output_.sampleSize == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
  int outRate = static_cast<int>(std::lround(output_.sampleRate));
  if (swr_alloc_set_opts2(&c.resampler, &c.outLayout, outFormat, outRate, &c.inLayout,
                          static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
      !c.resampler) {
    return qtMemFullErr;
  }
  // Channels that the two layouts share pass unchanged; a layout of other
  // channels (a decoder that reports its own) is matched by order.
  if (c.inLayout.nb_channels == c.outLayout.nb_channels && av_channel_layout_compare(&c.inLayout, &c.outLayout) != 0) {
    AVChannelLayout same;
    av_channel_layout_default(&same, c.inLayout.nb_channels);
    av_opt_set_chlayout(c.resampler, "in_chlayout", &same, 0);
    av_opt_set_chlayout(c.resampler, "out_chlayout", &same, 0);
    av_channel_layout_uninit(&same);
  }
  if (c.inLayout.nb_channels != c.outLayout.nb_channels) {
    // A decoder with another count of channels than the description gives
    // (MPEG-4 files say 2 for mono): each output channel takes the input
    // channel of its number, or the last one, at full level, never a mix.
    int ins = c.inLayout.nb_channels, outs = c.outLayout.nb_channels;
    std::vector<double> matrix(static_cast<size_t>(ins) * outs, 0.0);
    // One row per output, one column per input. One input and two outputs give {1, 1}, so both
    // carry the same sound; two inputs and one output give {1, 0}, the first channel alone. The
    // matrix has to be set before swr_init().
    for (int o = 0; o < outs; ++o) matrix[static_cast<size_t>(o) * ins + std::min(o, ins - 1)] = 1.0;
    swr_set_matrix(c.resampler, matrix.data(), ins);
  }
  if (swr_init(c.resampler) < 0) {
    swr_free(&c.resampler);
    return qtBadFormat;
  }
  c.inFormat = format;
  c.inRate = rate;
  return qtNoErr;
}

// Appends converted sound to pending_. With flush set it takes no input and brings out the tail
// the resampler still holds; without a resampler nothing was decoded and there is nothing to do.
int32_t QtSoundConverter::convertFrame(const uint8_t* const* planes, int64_t count, bool flush) {
  Codec& c = *codec_;
  if (!c.resampler) return qtNoErr;
  const uint8_t* shifted[AV_NUM_DATA_POINTERS] = {};
  if (!flush) {
    int64_t drop = std::min(skip_, count);
    skip_ -= drop;
    count -= drop;
    if (count <= 0) return qtNoErr;
    AVSampleFormat format = static_cast<AVSampleFormat>(c.inFormat);
    int width = av_get_bytes_per_sample(format);
    bool planar = av_sample_fmt_is_planar(format);
    int planesUsed = planar ? c.inLayout.nb_channels : 1;
    // Planar sound moves each plane by one channel's samples, interleaved sound its single plane
    // by all channels': dropping 100 frames of 16-bit stereo is 200 bytes in each plane, or 400 in
    // the one.
    size_t step = static_cast<size_t>(drop) * width * (planar ? 1 : c.inLayout.nb_channels);
    for (int i = 0; i < planesUsed && i < AV_NUM_DATA_POINTERS; ++i) shifted[i] = planes[i] + step;
  }
  int inCount = flush ? 0 : static_cast<int>(count);
  // An upper bound of what can come out, the frames delayed inside the resampler included.
  // pending_ is grown to it and then cut to the count really made, or back to its old size on an
  // error.
  int room = swr_get_out_samples(c.resampler, inCount);
  if (room < 0) return qtCodecErr;
  room += 16;
  size_t frameBytes = static_cast<size_t>(output_.channels) * (output_.sampleSize / 8);
  size_t from = pending_.size();
  pending_.resize(from + static_cast<size_t>(room) * frameBytes);
  uint8_t* out = pending_.data() + from;
  int made = swr_convert(c.resampler, &out, room, flush ? nullptr : shifted, inCount);
  if (made < 0) {
    pending_.resize(from);
    return qtCodecErr;
  }
  pending_.resize(from + static_cast<size_t>(made) * frameBytes);
  uint8_t* p = pending_.data() + from;
  size_t n = static_cast<size_t>(made) * frameBytes;
  if (output_.sampleSize == 16 && output_.format == qtFourCC("twos")) {
    // The resampler gives 16-bit samples in the machine's order; on a little-endian machine the
    // swap makes them big-endian.
    for (size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
  } else if (output_.sampleSize == 8 && output_.format == qtFourCC("twos")) {
    // Flipping the top bit turns unsigned samples into signed ones: 128, the silent level, becomes
    // 0, and 0 becomes -128.
    for (size_t i = 0; i < n; ++i) p[i] ^= 0x80;
  }
  return qtNoErr;
}

// Stands in for a packet the decoder refused, so that the sound after it keeps its place in time.
// It passes through convertFrame() like decoded sound, and so counts against the start skip too.
void QtSoundConverter::silence(int64_t inputFrames) {
  Codec& c = *codec_;
  if (inputFrames <= 0 || inputFrames > (int64_t(1) << 26)) return;
  if (!c.resampler) {
    // No frame has been decoded yet, so the format can come only from the opened decoder; if that
    // does not know it either, no silence is made.
    if (c.context->sample_fmt == AV_SAMPLE_FMT_NONE || c.context->sample_rate <= 0) return;
    if (ensureResampler(c.context->sample_fmt, c.context->sample_rate, &c.context->ch_layout) != qtNoErr) return;
  }
  uint8_t** planes = nullptr;
  AVSampleFormat format = static_cast<AVSampleFormat>(c.inFormat);
  if (av_samples_alloc_array_and_samples(&planes, nullptr, c.inLayout.nb_channels, static_cast<int>(inputFrames),
                                         format, 0) < 0) {
    return;
  }
  av_samples_set_silence(planes, 0, static_cast<int>(inputFrames), c.inLayout.nb_channels, format);
  convertFrame(planes, inputFrames, false);
  av_freep(&planes[0]);
  av_freep(&planes);
}

// Feeds the decoder one block, or the whole remainder for codecs that are not split. The caller
// makes sure that bytes are left, as an empty packet would tell the decoder that the input has
// ended.
int32_t QtSoundConverter::sendPending() {
  Codec& c = *codec_;
  size_t left = packetData_.size() - packetAt_;
  size_t size = left;
  if (splitsBlocks(c.id) && c.blockAlign > 0) size = std::min<size_t>(left, static_cast<size_t>(c.blockAlign));
  // The block's share of the packet's frames, needed if it fails: 102 bytes with 192 frames, cut
  // into blocks of 34, give 192 * 34 / 102 = 64 each.
  int64_t frames = packetData_.empty() ? 0 : packetFrames_ * static_cast<int64_t>(size) / static_cast<int64_t>(packetData_.size());
  c.packet->data = packetData_.data() + packetAt_;
  c.packet->size = static_cast<int>(size);
  int ret = avcodec_send_packet(c.context, c.packet);
  // The packet only borrows packetData_ for the call; receive() later reassigns that vector, so no
  // pointer into it may stay behind.
  c.packet->data = nullptr;
  c.packet->size = 0;
  // packetAt_ stays where it is, so the same block is offered again once receive() has taken a
  // frame out.
  if (ret == AVERROR(EAGAIN)) return qtNoErr;  // taken after the next frame is received
  packetAt_ += size;
  if (ret < 0) {
    if (ret == AVERROR(ENOMEM)) return qtMemFullErr;
    ++failedPackets_;
    silence(frames);
  }
  return qtNoErr;
}

// One step: output made into pending_, or the decoder fed, or the end met.
int32_t QtSoundConverter::receive(QtSoundFillProc proc, void* reference, bool inputAllowed) {
  Codec& c = *codec_;
  // The bound ends a decoder that keeps taking input without giving any sound; the call then fails
  // with qtCodecErr instead of looping on.
  for (int guard = 0; guard < 1000000; ++guard) {
    int ret = avcodec_receive_frame(c.context, c.frame);
    if (ret == 0) {
      int32_t err = ensureResampler(c.frame->format, c.frame->sample_rate, &c.frame->ch_layout);
      if (err == qtNoErr) err = convertFrame(c.frame->extended_data, c.frame->nb_samples, false);
      av_frame_unref(c.frame);
      if (err != qtNoErr) return err;
      // The frame may have added nothing, when the start skip swallowed it or the resampler held
      // it back; then the loop goes on.
      if (pendingAt_ < pending_.size()) return qtNoErr;
      continue;
    }
    // Once the input has ended, a decoder error counts as the end too, so the resampler's tail
    // still comes out.
    if (ret == AVERROR_EOF || (ret != AVERROR(EAGAIN) && inputEnded_)) {
      drained_ = true;
      int32_t err = convertFrame(nullptr, 0, true);
      flushed_ = true;
      return err;
    }
    if (ret != AVERROR(EAGAIN)) {
      // A decoder that cannot go on: what it gave stands, and the rest is
      // silence made by the caller.
      drained_ = flushed_ = true;
      return qtCodecErr;
    }
    if (packetAt_ < packetData_.size()) {
      int32_t err = sendPending();
      if (err != qtNoErr) return err;
      // A refused block may have left silence in pending_, which is already output to hand over.
      if (pendingAt_ < pending_.size()) return qtNoErr;
      continue;
    }
    if (inputEnded_) {
      // The drain was asked for and nothing more comes.
      drained_ = true;
      int32_t err = convertFrame(nullptr, 0, true);
      flushed_ = true;
      return err;
    }
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    int64_t frames = 0;
    // A false answer, a null pointer and zero bytes all mean the end of the input. The null packet
    // then makes the decoder give up the frames it holds back, and the procedure is not asked
    // again.
    if (!inputAllowed || !proc || !proc(reference, &data, &bytes, &frames) || !data || bytes == 0) {
      inputEnded_ = true;
      avcodec_send_packet(c.context, nullptr);
      continue;
    }
    // The bytes are copied, so the procedure's buffer need not outlive its call.
    packetData_.assign(data, data + bytes);
    packetAt_ = 0;
    packetFrames_ = frames;
  }
  return qtCodecErr;
}

int32_t QtSoundConverter::fillBuffer(QtSoundFillProc proc, void* reference, uint8_t* out, size_t capacity,
                                     size_t* bytes, int64_t* frames, bool* leftOver) {
  *bytes = 0;
  *frames = 0;
  *leftOver = false;
  if (!begun_) return qtParamErr;
  size_t frameBytes = static_cast<size_t>(output_.channels) * (output_.sampleSize / 8);
  // Only whole frames are written: 10 bytes of room for 4-byte frames take 8.
  size_t room = capacity / frameBytes * frameBytes;
  size_t written = 0;
  int32_t err = qtNoErr;
  while (written < room) {
    if (pendingAt_ < pending_.size()) {
      size_t n = std::min(room - written, pending_.size() - pendingAt_);
      std::memcpy(out + written, pending_.data() + pendingAt_, n);
      written += n;
      pendingAt_ += n;
      continue;
    }
    // Reached only when everything in pending_ has been copied out, so clearing it loses nothing.
    pending_.clear();
    pendingAt_ = 0;
    if (flushed_) break;
    err = receive(proc, reference, true);
    if (err != qtNoErr) break;
  }
  *bytes = written;
  *frames = static_cast<int64_t>(written / frameBytes);
  *leftOver = pendingAt_ < pending_.size() || !flushed_;
  // What was written before an error is still reported in bytes and frames beside it.
  return err;
}

// Can be called repeatedly until no frames come: the null packet that starts the drain is sent
// only if the input had not ended yet, and each call goes on where the last one ran out of room.
int32_t QtSoundConverter::end(uint8_t* out, size_t capacity, size_t* bytes, int64_t* frames) {
  bool leftOver = false;
  if (!inputEnded_) {
    inputEnded_ = true;
    if (begun_) avcodec_send_packet(codec_->context, nullptr);
  }
  return fillBuffer(nullptr, nullptr, out, capacity, bytes, frames, &leftOver);
}
