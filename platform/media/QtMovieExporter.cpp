/*
 * Renders a range of one video track into a new QuickTime movie, frame by frame, with the FFmpeg
 * libraries. exportTrackRange builds a Run, whose go reads the settings into a Plan and then opens
 * decoder, encoder and muxer in that order, since each takes sizes or parameters from the one
 * before. For an output frame, go works out the media time that plays there, frameAt decodes up to
 * it, convert brings the picture into the encoder's raster, and encodePicture and writeSample pass
 * it on to the file descriptor. Failures inside Run travel back as a result code, with their text
 * in failure_.
 */
#include "platform/media/QtMovieExporter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/media/FfmpegLibraries.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMovie.h"

namespace {

constexpr int32_t kCancelled = -128;
constexpr int32_t kMissingCodec = qtParamErr;  // as the movie toolbox answers for a codec it lacks
constexpr int32_t kDiskFull = -34;
constexpr int32_t kComponentNotFound = -2003;
constexpr size_t kDescriptionFixed = 86;  // the fixed fields of an image description
// Decoding on from where it is, rather than from a sync sample nearer the
// wanted frame, while this few samples lie between.
constexpr int64_t kSkipAhead = 16;

// The key and BER length (four bytes) of a D-10 picture element, which
// D-10 frames carry in QuickTime movies before their MPEG-2 data.
const uint8_t kD10PictureKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                    0x0d, 0x01, 0x03, 0x01, 0x05, 0x01, 0x01, 0x01};
// The 16 key bytes, the byte 0x83 and the three length bytes that writeSample fills in.
constexpr size_t kD10Prefix = 20;

// FFmpeg's own lines go nowhere near a terminal: the last error is kept for
// the export's failure text.
std::mutex gLibraryMutex;
// One text for the whole process, as av_log has one callback for its users. Codec threads may log
// at any moment, hence the mutex.
std::string gLibraryError;

void libraryLog(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int prefix = 1;
  va_list copy;
  va_copy(copy, args);
  av_log_format_line(object, level, format, copy, line, sizeof line, &prefix);
  va_end(copy);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::lock_guard<std::mutex> lock(gLibraryMutex);
  // A later line replaces an earlier one, so takeLibraryError returns the last error logged before
  // it.
  gLibraryError = text;
}

// Loads the libraries (on first use) and sends their lines to libraryLog:
// false, with the library that could not be loaded, when they are missing.
bool quietLibraries(std::string* failure = nullptr) {
  if (!FfmpegLibraries::load(failure)) return false;
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(libraryLog); });
  return true;
}

// Empties the text as it hands it out, so that one failure's line does not turn up in the report
// of the next.
std::string takeLibraryError() {
  std::lock_guard<std::mutex> lock(gLibraryMutex);
  std::string text;
  text.swap(gLibraryError);
  return text;
}

// A four-char code as FFmpeg holds codec tags: its first character in the
// lowest byte.
uint32_t ffmpegTag(uint32_t code) {
  // 'jpeg' arrives as 0x6A706567 and leaves as 0x6765706A.
  return (code >> 24) | ((code >> 8) & 0xFF00u) | ((code << 8) & 0xFF0000u) | (code << 24);
}

std::string codeText(uint32_t code) {
  char text[5];
  return qtFourCCText(code, text);
}

std::string errorText(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  return text;
}

enum class Order { Progressive, Top, Bottom };

// What the settings ask for.
struct Plan {
  uint32_t tag = qtFourCC("jpeg");
  std::string encoder = "mjpeg";
  // Handed to avcodec_open2 by openEncoder, which fails on an option the encoder does not take up.
  std::vector<std::pair<std::string, std::string>> options;  // the encoder's own
  // While this is AV_PIX_FMT_NONE, openEncoder takes the first format the encoder lists, or 4:2:2
  // when it lists none.
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  // openEncoder writes the size it settled on back here, and convert and encodePicture rely on
  // that.
  int width = 0, height = 0;  // the picture; 0: the source's
  // Black lines above and below the picture within the stored raster.
  int padTop = 0, padBottom = 0;
  int storeWidth = 0, storeHeight = 0;  // the coded raster, when the codec has its own
  Order order = Order::Progressive;
  // Each field is coded as a picture of its own, and drainEncoder joins two of them into one
  // sample.
  bool fields = false;
  // Black lines above the picture in each field.
  int fieldPad = 0;
  // The fixed size of a sample, any D-10 prefix not counted; 0 leaves the size the encoder gives.
  int64_t frameBytes = 0;
  bool d10Prefix = false;
  // 1 to 31 sets a fixed quality scale; 0 leaves the matter to the encoder's own options.
  int qscale = 0;
  // RGB sources already hold video levels, so convert must not squeeze them again.
  bool rgbVideoLevels = false;
  int matrix = 0;  // 601, 709, or 0 by the raster
};

// The text has to end where the number ends: "12x", an empty text and "-1" fail, and so does a
// value above 1000000000, so that the result fits an int. On failure *out keeps its value.
bool number(const std::string& text, int64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != 0 || v < 0 || v > 1000000000) return false;
  *out = v;
  return true;
}

// The plan of the settings: 0, or -50 with the reason.
int32_t readPlan(const QtAtomContainer& settings, bool has, Plan* plan, std::string* why) {
  if (!has) {
    plan->pixelFormat = AV_PIX_FMT_YUVJ420P;
    plan->qscale = 3;
    return qtNoErr;
  }
  QtAtomContainer::Atom video = settings.findChildByIndex(settings.root(), qtFourCC("vide"), 1);
  QtAtomContainer::Atom spatial = video ? settings.findChildByIndex(video, qtFourCC("sptl"), 1) : 0;
  // Two bytes are skipped and four are read, hence the 6 bytes asked for.
  if (spatial && settings.dataSize(spatial) >= 6) plan->tag = qtBe32(settings.data(spatial) + 2);
  QtAtomContainer::Atom size = settings.findChildByIndex(settings.root(), qtFourCC("isiz"), 1);
  if (size) {
    QtAtomContainer::Atom w = settings.findChildByIndex(size, qtFourCC("iwdt"), 1);
    QtAtomContainer::Atom h = settings.findChildByIndex(size, qtFourCC("ihgt"), 1);
    if (w && settings.dataSize(w) >= 4) plan->width = static_cast<int>(qtBe32(settings.data(w)));
    if (h && settings.dataSize(h) >= 4) plan->height = static_cast<int>(qtBe32(settings.data(h)));
    // A stored size with its top bit set turns negative in the cast and is refused here as well.
    if (plan->width < 0 || plan->width > 16384 || plan->height < 0 || plan->height > 16384) {
      *why = "picture size out of range";
      return qtParamErr;
    }
  }
  QtAtomContainer::Atom encoder = video ? settings.findChildByIndex(video, qtFourCC("VTen"), 1) : 0;
  if (!encoder) {
    plan->pixelFormat = AV_PIX_FMT_YUVJ420P;
    plan->qscale = 3;
    return qtNoErr;
  }
  std::string text(reinterpret_cast<const char*>(settings.data(encoder)), settings.dataSize(encoder));
  std::istringstream words(text);
  std::string word;
  if (!(words >> plan->encoder)) {
    *why = "no encoder named";
    return qtParamErr;
  }
  while (words >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) {
      *why = "option without a value: " + word;
      return qtParamErr;
    }
    std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    int64_t n = 0;
    bool ok = true;
    if (key == "order") {
      if (value == "tff") plan->order = Order::Top;
      else if (value == "bff") plan->order = Order::Bottom;
      else if (value == "progressive") plan->order = Order::Progressive;
      else ok = false;
    } else if (key == "pad_top") {
      ok = number(value, &n) && n <= 4096;
      plan->padTop = static_cast<int>(n);
    } else if (key == "pad_bottom") {
      ok = number(value, &n) && n <= 4096;
      plan->padBottom = static_cast<int>(n);
    } else if (key == "store") {
      size_t x = value.find('x');
      int64_t w = 0, h = 0;
      // store=720x512 splits at the x. Zero is refused, since a stored size of 0 stands for a
      // codec without a raster of its own.
      ok = x != std::string::npos && number(value.substr(0, x), &w) && number(value.substr(x + 1), &h) && w > 0 &&
           h > 0 && w <= 16384 && h <= 16384;
      plan->storeWidth = static_cast<int>(w);
      plan->storeHeight = static_cast<int>(h);
    } else if (key == "layout") {
      ok = value == "fields";
      plan->fields = ok;
    } else if (key == "field_pad") {
      ok = number(value, &n) && n <= 4096;
      plan->fieldPad = static_cast<int>(n);
    } else if (key == "frame_bytes") {
      ok = number(value, &n);
      plan->frameBytes = n;
    } else if (key == "prefix") {
      ok = value == "d10";
      plan->d10Prefix = ok;
    } else if (key == "qscale") {
      ok = number(value, &n) && n >= 1 && n <= 31;
      plan->qscale = static_cast<int>(n);
    } else if (key == "rgb") {
      ok = value == "video" || value == "full";
      plan->rgbVideoLevels = value == "video";
    } else if (key == "matrix") {
      ok = value == "601" || value == "709";
      plan->matrix = value == "601" ? 601 : 709;
    } else if (key == "pix_fmt") {
      // Needs the libraries loaded, which go sees to before it calls readPlan.
      plan->pixelFormat = av_get_pix_fmt(value.c_str());
      ok = plan->pixelFormat != AV_PIX_FMT_NONE;
    } else {
      plan->options.emplace_back(key, value);
    }
    if (!ok) {
      *why = "bad option " + word;
      return qtParamErr;
    }
  }
  return qtNoErr;
}

bool isRgb(AVPixelFormat format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

// The YUVJ formats say full range by the format itself, whatever the frame's color_range holds.
bool isFullRangeFormat(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// The extension atoms of an image description that a decoder takes as its
// parameters, and its field order.
struct DescriptionFacts {
  std::vector<uint8_t> extradata;
  int fields = 0;  // 1 progressive, 2 interlaced, 0 not said
  bool topFirst = true;
  int depth = 0;
};

// Extension atoms follow the 86 fixed bytes one after the other. A size below 8 or beyond the data
// ends the walk, so a zero-filled or cut-off tail leaves what was found before it. A description
// shorter than 86 bytes gives the defaults.
DescriptionFacts readDescription(const std::vector<uint8_t>& d) {
  DescriptionFacts facts;
  if (d.size() < kDescriptionFixed) return facts;
  facts.depth = static_cast<int16_t>(qtBe16(&d[82]));
  size_t at = kDescriptionFixed;
  while (at + 8 <= d.size()) {
    uint32_t size = qtBe32(&d[at]);
    uint32_t type = qtBe32(&d[at + 4]);
    if (size < 8 || size > d.size() - at) break;
    const uint8_t* body = &d[at + 8];
    size_t length = size - 8;
    if (type == qtFourCC("avcC") || type == qtFourCC("hvcC") || type == qtFourCC("glbl")) {
      // A later atom of these types replaces an earlier one.
      facts.extradata.assign(body, body + length);
    } else if (type == qtFourCC("fiel") && length >= 2) {
      facts.fields = body[0];
      // Field details: 1 and 9 put the top field first, 6 and 14 the
      // bottom one.
      facts.topFirst = !(body[1] == 6 || body[1] == 14);
    }
    at += size;
  }
  return facts;
}

// The frames of the data a writer is handed: a D-10 key and length before
// the MPEG-2 data, zero bytes after it up to the frame size.
struct AvioTarget {
  // Lent by the caller of the export; nothing here closes it.
  int fd = -1;
  // writeToFile leaves the errno of a failed write here, so that a full disk can be told from
  // other failures even when the error surfaces in a later muxer call.
  int error = 0;
};

// A picture converter whose output lines are shared out among the cores
// (libswscale's slice threads), made again when what it converts changes.
class Scaler {
 public:
  Scaler() = default;
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  ~Scaler() { sws_freeContext(ctx_); }

  bool prepare(int sw, int sh, AVPixelFormat from, int dw, int dh, AVPixelFormat to, int srcMatrix, int srcRange,
               int dstMatrix, int dstRange) {
    // The order matters: scale reads sizes and formats back from key_ by index, 0 to 2 for the
    // source and 3 to 5 for the target.
    const int key[10] = {sw, sh, from, dw, dh, to, srcMatrix, srcRange, dstMatrix, dstRange};
    if (ctx_ && std::equal(key, key + 10, key_)) return true;
    sws_freeContext(ctx_);
    ctx_ = sws_alloc_context();
    if (!ctx_) return false;
    av_opt_set_int(ctx_, "srcw", sw, 0);
    av_opt_set_int(ctx_, "srch", sh, 0);
    av_opt_set_int(ctx_, "src_format", from, 0);
    av_opt_set_int(ctx_, "dstw", dw, 0);
    av_opt_set_int(ctx_, "dsth", dh, 0);
    av_opt_set_int(ctx_, "dst_format", to, 0);
    av_opt_set_int(ctx_, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(ctx_, "threads", 0, 0);  // one per core
    if (sws_init_context(ctx_, nullptr, nullptr) < 0) {
      sws_freeContext(ctx_);
      // With ctx_ null the next prepare cannot match the old key and builds a new context.
      ctx_ = nullptr;
      return false;
    }
    // Brightness 0, contrast and saturation 1.0 in 16.16 fixed point, so that the colours change
    // by matrix and range alone.
    sws_setColorspaceDetails(ctx_, sws_getCoefficients(srcMatrix), srcRange, sws_getCoefficients(dstMatrix),
                             dstRange, 0, 1 << 16, 1 << 16);
    std::copy(key, key + 10, key_);
    return true;
  }

  // Converts planes lying in the buffers of the two frames (with lines of
  // their own strides: a field is every other line of its frame).
  bool scale(const AVFrame* sourceFrame, const uint8_t* const src[4], const int srcLines[4], const AVFrame* targetFrame,
             uint8_t* const dst[4], const int dstLines[4]) {
    // The temporary frames below need a reference to the buffers they point into; planes without
    // one go through the plain call.
    if (!sourceFrame->buf[0] || !targetFrame->buf[0]) {
      return sws_scale(ctx_, src, srcLines, 0, key_[1], dst, dstLines) >= 0;
    }
    AVFrame* in = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    bool ok = in && out && (in->buf[0] = av_buffer_ref(sourceFrame->buf[0])) &&
              (out->buf[0] = av_buffer_ref(targetFrame->buf[0]));
    if (ok) {
      for (int p = 0; p < 4; ++p) {
        // The plane pointers may start inside the buffer and the strides may be doubled, which is
        // how convert has a single field scaled in place.
        in->data[p] = const_cast<uint8_t*>(src[p]);
        in->linesize[p] = srcLines[p];
        out->data[p] = dst[p];
        out->linesize[p] = dstLines[p];
      }
      in->format = key_[2];
      in->width = key_[0];
      in->height = key_[1];
      out->format = key_[5];
      out->width = key_[3];
      out->height = key_[4];
      ok = sws_scale_frame(ctx_, out, in) >= 0;
    }
    av_frame_free(&in);
    av_frame_free(&out);
    return ok;
  }

 private:
  SwsContext* ctx_ = nullptr;
  int key_[10] = {};
};

// write may take just a part of the buffer, so the loop goes on until the whole is out; the
// muxer's I/O layer counts on that.
int writeToFile(void* opaque, uint8_t* buffer, int size) {
  AvioTarget* target = static_cast<AvioTarget*>(opaque);
  int done = 0;
  while (done < size) {
    ssize_t n = ::write(target->fd, buffer + done, static_cast<size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      target->error = errno;
      return AVERROR(errno);
    }
    done += static_cast<int>(n);
  }
  return size;
}

int64_t seekInFile(void* opaque, int64_t offset, int whence) {
  AvioTarget* target = static_cast<AvioTarget*>(opaque);
  if (whence == AVSEEK_SIZE) {
    // A size query must not move the position, so it is put back after the seek to the end.
    off_t here = ::lseek(target->fd, 0, SEEK_CUR);
    off_t end = ::lseek(target->fd, 0, SEEK_END);
    ::lseek(target->fd, here, SEEK_SET);
    return end;
  }
  // AVSEEK_FORCE is a flag on top of whence that lseek does not know.
  off_t at = ::lseek(target->fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

// One export: the decoder of the source, the conversion, the encoder and
// the muxer, with the state of the frame stream.
class QtMovieExporter::Run {
 public:
  Run(QtMovieExporter& owner, const QtMovie& movie, const QtTrack& track, int fd)
      : owner_(owner), movie_(movie), track_(track), media_(track.media()) {
    target_.fd = fd;
  }
  ~Run();
  int32_t go(double start, double duration);

 private:
  int32_t fail(int32_t code, const std::string& text);
  int32_t libraryFailure(int32_t code, const std::string& what, int err);
  int32_t openDecoder();
  int32_t openEncoder();
  int32_t openMuxer();
  // The media time that plays at a track time; -1 in an empty edit, -2 past
  // the track's end.
  double mediaTimeAt(double trackTime);
  int64_t sampleShownAt(double mediaTime) const;
  // The decoded frame shown at the media time (held_), or false when no
  // frame could be had; result is set when the decoder failed outright.
  bool frameAt(double mediaTime, int32_t* result);
  bool seekFor(double mediaTime);
  int32_t feed();
  int64_t framePts(const AVFrame* f) const {
    return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  }
  // The picture of the frame in the encoder's raster (picture_).
  int32_t convert(const AVFrame* source);
  int32_t blackPicture();
  bool writablePicture(AVFrame* frame, int height);
  int32_t encodePicture();
  int32_t encodeFrame(AVFrame* frame);
  int32_t drainEncoder(bool flush);
  int32_t writeSample(const uint8_t* data, size_t size, bool key);
  int32_t writeFailure(int err);
  bool progress(int16_t message, double fraction);

  QtMovieExporter& owner_;
  const QtMovie& movie_;
  const QtTrack& track_;
  const QtMedia& media_;
  Plan plan_;
  AvioTarget target_;
  // Frames per second as numerator and denominator, 30000 and 1001 for example.
  uint32_t rate_[2] = {0, 1};

  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  // The last decoded frame at or before the wanted time; ahead_ keeps the one that follows it.
  AVFrame* held_ = nullptr;
  AVFrame* ahead_ = nullptr;
  bool haveHeld_ = false, haveAhead_ = false;
  // In the media's time scale, like the times frameAt is asked for.
  int64_t heldPts_ = 0, aheadPts_ = 0;
  int64_t nextFeed_ = 0;  // next sample to decode, from 1; 0 before the first seek
  bool flushSent_ = false, drained_ = false;
  bool sourceInterlaced_ = false, sourceTopFirst_ = true;
  int sourceWidth_ = 0, sourceHeight_ = 0;

  AVCodecContext* encoder_ = nullptr;
  AVFrame* picture_ = nullptr;  // the frame's raster, pads included
  AVFrame* shifted_ = nullptr;  // the picture before a field-order shift
  AVFrame* field_[2] = {nullptr, nullptr};
  Scaler scaler_;
  // Kept apart from scaler_, so that a source mixing interlaced and progressive frames does not
  // rebuild a context at each change.
  Scaler fieldScaler_;
  int storedHeight_ = 0;
  int visibleLines_ = 0;  // of the picture, within the stored raster
  int fieldHeight_ = 0;
  int64_t encoded_ = 0;  // pictures handed to the encoder
  std::vector<std::vector<uint8_t>> pendingFields_;

  AVFormatContext* muxer_ = nullptr;
  AVStream* stream_ = nullptr;
  // Samples written so far, which is also the next sample's time in frames. With separate fields
  // encoded_ runs twice as fast, so the two cannot stand in for each other.
  int64_t written_ = 0;
  bool headerWritten_ = false;
  // The progress proc got the open message and not yet the close one.
  bool progressOpen_ = false;
};

QtMovieExporter::Run::~Run() {
  // An export that ends early still owes the progress proc its close message; after a finished one
  // the flag is already down.
  if (progressOpen_) progress(qtMovieProgressClose, 1.0);
  avcodec_free_context(&decoder_);
  avcodec_free_context(&encoder_);
  av_packet_free(&packet_);
  av_frame_free(&held_);
  av_frame_free(&ahead_);
  av_frame_free(&picture_);
  av_frame_free(&shifted_);
  av_frame_free(&field_[0]);
  av_frame_free(&field_[1]);
  if (muxer_) {
    if (muxer_->pb) {
      // The library may have replaced the buffer it was given, so the current one is freed, and
      // before the context that points to it. avformat_free_context leaves a custom pb to its
      // owner.
      av_freep(&muxer_->pb->buffer);
      avio_context_free(&muxer_->pb);
    }
    avformat_free_context(muxer_);
  }
}

int32_t QtMovieExporter::Run::fail(int32_t code, const std::string& text) {
  owner_.failure_ = text;
  return code;
}

// The logged line is taken first, so that it goes with this failure. ENOMEM overrides the caller's
// code with -108.
int32_t QtMovieExporter::Run::libraryFailure(int32_t code, const std::string& what, int err) {
  std::string detail = takeLibraryError();
  std::string text = what + ": " + errorText(err);
  if (!detail.empty()) text += " (" + detail + ")";
  return fail(err == AVERROR(ENOMEM) ? qtMemFullErr : code, text);
}

// True means go on, which is also the answer without a proc. A non-zero result from the proc gives
// false, and go then ends the export with -128; for the close message the answer is ignored.
bool QtMovieExporter::Run::progress(int16_t message, double fraction) {
  if (!owner_.progress_) return true;
  if (message == qtMovieProgressOpen) progressOpen_ = true;
  if (message == qtMovieProgressClose) progressOpen_ = false;
  // 16.16 fixed point: 0.5 gives 32768, and the clamp keeps the value between 0 and 65536.
  int32_t fixed = static_cast<int32_t>(std::min(1.0, std::max(0.0, fraction)) * 65536.0);
  return owner_.progress_(&movie_, message, 0, fixed, owner_.progressReference_) == 0;
}

// Chooses the decoder by the codec type in the first sample description, through FFmpeg's table of
// QuickTime tags, and sets it up with the size, depth and extension atoms stored there. The source
// size found here has to be known before openEncoder, which falls back on it.
int32_t QtMovieExporter::Run::openDecoder() {
  const std::vector<uint8_t>* description = media_.description(1);
  if (!description || description->size() < kDescriptionFixed) {
    return fail(kMissingCodec, "the track has no image description");
  }
  uint32_t type = qtBe32(description->data() + 4);
  const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
  AVCodecID id = av_codec_get_id(tables, ffmpegTag(type));
  const AVCodec* codec = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
  if (!codec) return fail(kMissingCodec, "no decoder reads '" + codeText(type) + "'");
  DescriptionFacts facts = readDescription(*description);
  sourceWidth_ = qtBe16(description->data() + 32);
  sourceHeight_ = qtBe16(description->data() + 34);
  // Without this mark the source counts as progressive, unless a decoded frame says otherwise in
  // convert.
  if (facts.fields == 2) {
    sourceInterlaced_ = true;
    sourceTopFirst_ = facts.topFirst;
  }

  decoder_ = avcodec_alloc_context3(codec);
  packet_ = av_packet_alloc();
  held_ = av_frame_alloc();
  ahead_ = av_frame_alloc();
  if (!decoder_ || !packet_ || !held_ || !ahead_) return fail(qtMemFullErr, "no memory for the decoder");
  decoder_->codec_tag = ffmpegTag(type);
  decoder_->width = sourceWidth_;
  decoder_->height = sourceHeight_;
  decoder_->bits_per_coded_sample = facts.depth;
  // Packets carry times in the media's time scale, so the timestamps of decoded frames can be
  // compared with media times directly.
  decoder_->pkt_timebase = AVRational{1, static_cast<int>(std::min<uint32_t>(media_.timeScale(), 0x7FFFFFFF))};
  // Frames (or slices of each frame) on every core: the few frames each
  // thread holds are all the decoder keeps, whatever the length.
  decoder_->thread_count = 0;
  decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (!facts.extradata.empty()) {
    // libavcodec may read beyond the end of extradata, hence the zeroed padding.
    // avcodec_free_context frees the block along with the context.
    decoder_->extradata = static_cast<uint8_t*>(av_mallocz(facts.extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!decoder_->extradata) return fail(qtMemFullErr, "no memory for the decoder");
    std::memcpy(decoder_->extradata, facts.extradata.data(), facts.extradata.size());
    decoder_->extradata_size = static_cast<int>(facts.extradata.size());
  }
  int err = avcodec_open2(decoder_, codec, nullptr);
  if (err < 0) return libraryFailure(kMissingCodec, std::string("the ") + codec->name + " decoder does not open", err);
  return qtNoErr;
}

int32_t QtMovieExporter::Run::openEncoder() {
  const AVCodec* codec = avcodec_find_encoder_by_name(plan_.encoder.c_str());
  if (!codec) return fail(kMissingCodec, "no encoder '" + plan_.encoder + "'");
  encoder_ = avcodec_alloc_context3(codec);
  if (!encoder_) return fail(qtMemFullErr, "no memory for the encoder");
  int width = plan_.width > 0 ? plan_.width : sourceWidth_;
  int height = plan_.height > 0 ? plan_.height : sourceHeight_;
  if (width < 1 || height < 1) return fail(qtParamErr, "no picture size");
  // A codec of its own raster takes the picture scaled to its width and
  // the lines that fit below the pads.
  if (plan_.storeWidth) width = plan_.storeWidth;
  plan_.width = width;
  plan_.height = height;
  // Take a picture of 486 lines. With pad_top=26 and no store height the raster has 512 lines and
  // the whole picture is visible; with a store height of 480 and no pads, visibleLines_ is 480 and
  // convert leaves out the last 6 lines.
  storedHeight_ = plan_.storeHeight ? plan_.storeHeight : plan_.padTop + height + plan_.padBottom;
  visibleLines_ = std::min(height, storedHeight_ - plan_.padTop);
  // Separate fields get their raster from fieldHeight_, so a store height cannot be combined with
  // them.
  if (visibleLines_ < 1 || (plan_.fields && plan_.storeHeight)) return fail(qtParamErr, "the picture does not fit");
  // 486 lines with field_pad=5 give two coded pictures of 248 lines.
  fieldHeight_ = height / 2 + plan_.fieldPad;
  encoder_->width = width;
  encoder_->height = plan_.fields ? fieldHeight_ : storedHeight_;
  // One tick is one frame: a rate of 30000/1001 gives a time base of 1001/30000, so that a pts can
  // simply count pictures.
  encoder_->time_base = AVRational{static_cast<int>(rate_[1]), static_cast<int>(rate_[0])};
  encoder_->framerate = AVRational{static_cast<int>(rate_[0]), static_cast<int>(rate_[1])};
  encoder_->sample_aspect_ratio = AVRational{1, 1};
  AVPixelFormat format = plan_.pixelFormat;
  if (format == AV_PIX_FMT_NONE) format = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV422P;
  encoder_->pix_fmt = format;
  bool full = isFullRangeFormat(format);
  encoder_->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  // Unless the settings name the matrix, pictures of 720 lines and more take BT.709 and smaller
  // ones BT.601.
  int matrix = plan_.matrix ? plan_.matrix : (height >= 720 ? 709 : 601);
  encoder_->colorspace = matrix == 709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  encoder_->field_order = plan_.order == Order::Top      ? AV_FIELD_TT
                          : plan_.order == Order::Bottom ? AV_FIELD_BB
                                                         : AV_FIELD_PROGRESSIVE;
  // Video-range Y'CbCr in a JPEG is the form these compressions take.
  encoder_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  // Four frames at once where the encoder can (each thread holds a copy of
  // the encoder's tables: some 70 MB at 1080 lines), else slices of each
  // frame on every core.
  if (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS) {
    encoder_->thread_count = 4;
    encoder_->thread_type = FF_THREAD_FRAME;
  } else {
    encoder_->thread_count = 0;
    encoder_->thread_type = FF_THREAD_SLICE;
  }
  if (plan_.qscale) {
    encoder_->flags |= AV_CODEC_FLAG_QSCALE;
    encoder_->global_quality = plan_.qscale * FF_QP2LAMBDA;
  }
  AVDictionary* options = nullptr;
  for (const auto& o : plan_.options) av_dict_set(&options, o.first.c_str(), o.second.c_str(), 0);
  int err = avcodec_open2(encoder_, codec, &options);
  std::string unused;
  // avcodec_open2 takes the options it knows out of the dictionary. One that stays is reported as
  // a failure, or the export would quietly run without it. The key is copied because av_dict_free
  // releases its text.
  const AVDictionaryEntry* left = av_dict_get(options, "", nullptr, AV_DICT_IGNORE_SUFFIX);
  if (left) unused = left->key;
  av_dict_free(&options);
  if (err < 0) return libraryFailure(kMissingCodec, "the " + plan_.encoder + " encoder does not take the settings", err);
  if (!unused.empty()) return fail(kMissingCodec, "the " + plan_.encoder + " encoder has no option '" + unused + "'");
  picture_ = av_frame_alloc();
  if (!picture_) return fail(qtMemFullErr, "no memory for the picture");
  return qtNoErr;
}

// Needs the opened encoder, whose parameters are copied to the track before the header is written.
// Writing the header already sends bytes towards the descriptor, so a write error can show up
// here.
int32_t QtMovieExporter::Run::openMuxer() {
  int err = avformat_alloc_output_context2(&muxer_, nullptr, "mov", nullptr);
  if (err < 0 || !muxer_) return libraryFailure(qtMemFullErr, "no movie writer", err);
  // The codec tag is the compression's own, whatever FFmpeg would call it.
  muxer_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(1 << 16));
  if (!buffer) return fail(qtMemFullErr, "no memory for the movie writer");
  muxer_->pb = avio_alloc_context(buffer, 1 << 16, 1, &target_, nullptr, writeToFile, seekInFile);
  if (!muxer_->pb) {
    // No context took the buffer over, so it is freed here.
    av_free(buffer);
    return fail(qtMemFullErr, "no memory for the movie writer");
  }
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  stream_ = avformat_new_stream(muxer_, nullptr);
  if (!stream_) return fail(qtMemFullErr, "no memory for the movie writer");
  err = avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (err < 0) return libraryFailure(qtMemFullErr, "no track parameters", err);
  AVCodecParameters* p = stream_->codecpar;
  p->codec_tag = ffmpegTag(plan_.tag);
  // A tag that QuickTime files give another codec (the Avid packed
  // formats are raw video to FFmpeg) is written as that codec: the bytes
  // are the encoder's all the same.
  const AVCodecTag* const tables[] = {avformat_get_mov_video_tags(), nullptr};
  AVCodecID named = av_codec_get_id(tables, ffmpegTag(plan_.tag));
  if (named != AV_CODEC_ID_NONE && named != p->codec_id) {
    p->codec_id = named;
    if (named == AV_CODEC_ID_RAWVIDEO) p->bits_per_coded_sample = 24;
  }
  // The encoder's height is that of one field, while a sample holds both: 2 * 248 = 496 lines.
  if (plan_.fields) p->height = 2 * fieldHeight_;
  // A proposal: avformat_write_header may settle on another time base, so writeSample rescales its
  // times to the one the stream has by then.
  stream_->time_base = encoder_->time_base;
  stream_->avg_frame_rate = encoder_->framerate;
  err = avformat_write_header(muxer_, nullptr);
  if (err < 0) {
    // The errno of a failed write says more than the library's code, so it is looked at first.
    if (target_.error) return writeFailure(target_.error);
    return libraryFailure(kMissingCodec, "the movie writer takes no '" + codeText(plan_.tag) + "' track", err);
  }
  headerWritten_ = true;
  return qtNoErr;
}

int32_t QtMovieExporter::Run::writeFailure(int err) {
  return fail(err == ENOSPC || err == EDQUOT ? kDiskFull : qtIoErr,
              std::string("the movie cannot be written: ") + std::strerror(err));
}

// Edits lie in the movie's time scale and cover [start, start + duration). With a movie scale of
// 600, a media scale of 30000 and an edit from 0 with mediaTime 1000 and rate 65536 (1.0), t = 300
// gives 1000 + 300 * 30000 / 600 = 16000.
double QtMovieExporter::Run::mediaTimeAt(double t) {
  if (t < 0) return -1;
  double movieScale = movie_.timeScale() ? movie_.timeScale() : 1;
  for (const QtTrack::Edit& e : track_.edits()) {
    if (t < static_cast<double>(e.start) || t >= static_cast<double>(e.start + e.duration)) continue;
    if (e.mediaTime < 0) return -1;
    double speed = e.rate / 65536.0;
    return static_cast<double>(e.mediaTime) + (t - static_cast<double>(e.start)) * media_.timeScale() / movieScale * speed;
  }
  return -2;
}

// Without composition offsets the sample decoded at the time is the one shown. With them, take
// four samples decoded at 0, 1, 2, 3 and shown at 0, 3, 1, 2: at time 1 the decode lookup gives
// sample 2, and the search among its neighbours finds sample 3, shown at 1. A time outside the
// media starts from the first or the last sample.
int64_t QtMovieExporter::Run::sampleShownAt(double m) const {
  int64_t time = static_cast<int64_t>(std::floor(m));
  int64_t n = media_.sampleAtDecodeTime(time);
  if (n == 0) n = time < 0 ? 1 : media_.sampleCount();
  if (!media_.hasCompositionOffsets()) return n;
  // The sample whose display time is the latest at or before the time,
  // among the samples decoded near it.
  int64_t best = 0, bestTime = -1;
  for (int64_t i = std::max<int64_t>(1, n - kSkipAhead); i <= std::min(media_.sampleCount(), n + kSkipAhead); ++i) {
    int64_t shown = media_.displayTimeOfSample(i);
    if (shown <= time && shown > bestTime) {
      best = i;
      bestTime = shown;
    }
  }
  return best ? best : n;
}

// Decides between decoding on and starting afresh at a sync sample. A fresh start comes on the
// first call, when the wanted time lies before the held frame, or when the sync sample for it is
// more than 16 samples beyond the next one to feed: with nextFeed_ at 10, sync sample 26 is
// reached by decoding on, 27 by a seek. A frame in ahead_ that is already due holds a forward seek
// back.
bool QtMovieExporter::Run::seekFor(double m) {
  int64_t wanted = sampleShownAt(m);
  int64_t sync = media_.syncSampleAtOrBefore(wanted);
  if (sync < 1) sync = 1;
  bool back = haveHeld_ && static_cast<double>(heldPts_) > m;
  bool far = sync > nextFeed_ + kSkipAhead && !(haveAhead_ && static_cast<double>(aheadPts_) <= m);
  if (nextFeed_ != 0 && !back && !far) return false;
  if (media_.hasCompositionOffsets() && sync > 1) {
    // Frames shown before a sync sample may be decoded from the one before.
    int64_t earlier = media_.syncSampleAtOrBefore(sync - 1);
    if (earlier >= 1) sync = earlier;
  }
  // The flush makes the decoder forget its reference frames and leave the drained state, so that
  // it takes packets again. Frames kept from the old position have to go with them, or frameAt
  // would compare their times with the new ones.
  avcodec_flush_buffers(decoder_);
  av_frame_unref(held_);
  av_frame_unref(ahead_);
  haveHeld_ = haveAhead_ = false;
  flushSent_ = drained_ = false;
  nextFeed_ = sync;
  return true;
}

// Hands the decoder the next sample in decode order, or the end-of-stream packet once the samples
// have run out. nextFeed_ moves on before anything can fail, so a sample that cannot be used is
// skipped rather than tried again. A result of 0 lets frameAt ask for a frame once more.
int32_t QtMovieExporter::Run::feed() {
  if (nextFeed_ > media_.sampleCount()) {
    flushSent_ = true;
    int err = avcodec_send_packet(decoder_, nullptr);
    return err < 0 && err != AVERROR_EOF ? err : 0;
  }
  int64_t n = nextFeed_++;
  uint32_t size = media_.sizeOfSample(n);
  av_packet_unref(packet_);
  int err = av_new_packet(packet_, static_cast<int>(size));
  if (err < 0) return err;
  size_t got = 0;
  if (size == 0 || media_.readSample(n, packet_->data, size, &got) != qtNoErr) {
    // A sample the file does not hold whole: the frame before stands for it.
    return 0;
  }
  // The decoder hands the display time back on the frame, and frameAt picks frames by it.
  packet_->pts = media_.displayTimeOfSample(n);
  packet_->dts = media_.decodeTimeOfSample(n);
  packet_->duration = media_.durationOfSample(n);
  if (media_.isSyncSample(n)) packet_->flags |= AV_PKT_FLAG_KEY;
  err = avcodec_send_packet(decoder_, packet_);
  // A sample the decoder refuses is left out the same way.
  if (err == AVERROR_INVALIDDATA) return 0;
  return err == AVERROR(EAGAIN) ? 0 : err;
}

// Works with a window of two frames. held_ is known to be the last one at or before m once ahead_
// holds a later one or the decoder has run dry. With frames at 0, 1001 and 2002 and m = 1501, the
// loop ends with 1001 held and 2002 ahead, and a later call goes on from there. *result is set
// only when decoding failed outright.
bool QtMovieExporter::Run::frameAt(double m, int32_t* result) {
  seekFor(m);
  while (true) {
    if (haveAhead_ && static_cast<double>(aheadPts_) <= m) {
      av_frame_unref(held_);
      av_frame_move_ref(held_, ahead_);
      heldPts_ = aheadPts_;
      haveHeld_ = true;
      haveAhead_ = false;
      continue;
    }
    if (haveAhead_ || drained_) break;
    int err = avcodec_receive_frame(decoder_, ahead_);
    if (err == 0) {
      aheadPts_ = framePts(ahead_);
      // A frame without a time is placed one tick after the held one, so that the order is kept.
      if (aheadPts_ == AV_NOPTS_VALUE) aheadPts_ = haveHeld_ ? heldPts_ + 1 : 0;
      haveAhead_ = true;
      continue;
    }
    if (err == AVERROR_EOF) {
      drained_ = true;
      break;
    }
    // The decoder wants input. After the end-of-stream packet there is none left to give, so the
    // same answer then means that it is empty.
    if (err == AVERROR(EAGAIN)) {
      if (flushSent_) {
        drained_ = true;
        break;
      }
      err = feed();
      if (err < 0) {
        *result = libraryFailure(err == AVERROR(ENOMEM) ? qtMemFullErr : qtCodecErr, "decoding failed", err);
        return false;
      }
      continue;
    }
    if (err == AVERROR(ENOMEM)) {
      *result = fail(qtMemFullErr, "no memory for decoding");
      return false;
    }
    // A frame the decoder could not make: the frame before stands for it.
  }
  if (haveHeld_) return true;
  if (haveAhead_) {
    // Nothing is shown before the first frame: it stands for the time.
    av_frame_unref(held_);
    av_frame_move_ref(held_, ahead_);
    heldPts_ = aheadPts_;
    haveHeld_ = true;
    haveAhead_ = false;
    return true;
  }
  return false;
}

// The encoder may still hold references to the last picture, and writing into it would change
// frames not yet coded; in that case the frame gets new buffers. These start out black, which is
// where the pads come from, as the picture is copied or scaled between them.
bool QtMovieExporter::Run::writablePicture(AVFrame* frame, int height) {
  if (frame->buf[0] && av_frame_is_writable(frame)) return true;
  av_frame_unref(frame);
  frame->format = encoder_->pix_fmt;
  frame->width = plan_.width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) return false;
  ptrdiff_t lines[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2], frame->linesize[3]};
  av_image_fill_black(frame->data, lines, encoder_->pix_fmt, encoder_->color_range, frame->width, frame->height);
  return true;
}

// A writable picture may still show the last frame, so it is filled again even when
// writablePicture kept its buffers.
int32_t QtMovieExporter::Run::blackPicture() {
  if (!writablePicture(picture_, storedHeight_)) return fail(qtMemFullErr, "no memory for the picture");
  ptrdiff_t lines[4] = {picture_->linesize[0], picture_->linesize[1], picture_->linesize[2], picture_->linesize[3]};
  av_image_fill_black(picture_->data, lines, encoder_->pix_fmt, encoder_->color_range, picture_->width,
                      picture_->height);
  return qtNoErr;
}

// Brings a decoded frame to the encoder's size, format, matrix and range in picture_, below the
// top pad. Two questions decide the path: whether the fields have to be scaled apart (both sides
// interlaced and the heights differ), and whether the field order has to change, which is done by
// moving the picture down one line.
int32_t QtMovieExporter::Run::convert(const AVFrame* source) {
  if (!writablePicture(picture_, storedHeight_)) return fail(qtMemFullErr, "no memory for the picture");
  AVPixelFormat from = static_cast<AVPixelFormat>(source->format);
  AVPixelFormat to = encoder_->pix_fmt;
  bool interlaced = source->interlaced_frame || sourceInterlaced_;
  bool topFirst = source->interlaced_frame ? source->top_field_first != 0 : sourceTopFirst_;
  bool targetInterlaced = plan_.order != Order::Progressive;
  // The field that comes first in time lies on the picture's even lines
  // when the frame is top field first and the pads above it are even.
  bool pictureTopFirst = (plan_.order == Order::Top) == (plan_.padTop % 2 == 0);
  bool swapFields = interlaced && targetInterlaced && topFirst != pictureTopFirst;
  bool byField = interlaced && targetInterlaced && source->height != plan_.height && source->height >= 2;

  int srcRange = isRgb(from) ? 1 : (source->color_range == AVCOL_RANGE_JPEG || isFullRangeFormat(from)) ? 1 : 0;
  // For RGB already at video levels, a full-range target keeps the values as they are: grey 16
  // stays luma 16, where the squeeze from full range would make it about 30.
  int dstRange = isFullRangeFormat(to) ? 1 : (isRgb(from) && plan_.rgbVideoLevels) ? 1 : 0;
  // A frame that does not name one of these matrices is judged by its lines: 720 and more as
  // BT.709, fewer as BT.601.
  int srcMatrix = source->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709
                  : (source->colorspace == AVCOL_SPC_BT470BG || source->colorspace == AVCOL_SPC_SMPTE170M)
                      ? SWS_CS_ITU601
                  : source->height >= 720 ? SWS_CS_ITU709
                                          : SWS_CS_ITU601;
  int dstMatrix = encoder_->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;

  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(to);
  int planes = av_pix_fmt_count_planes(to);
  auto rowsOf = [&](int plane, int rows) {
    // Chroma planes have fewer rows in vertically subsampled formats, rounded up: 243 luma rows go
    // with 122 in 4:2:0.
    return (plane == 1 || plane == 2) ? AV_CEIL_RSHIFT(rows, d->log2_chroma_h) : rows;
  };
  // The picture's first line, below the pads.
  uint8_t* area[4] = {};
  for (int p = 0; p < planes; ++p) area[p] = picture_->data[p] + rowsOf(p, plan_.padTop) * picture_->linesize[p];

  auto prepare = [&](Scaler* scaler, int sw, int sh, int dw, int dh) {
    return scaler->prepare(sw, sh, from, dw, dh, to, srcMatrix, srcRange, dstMatrix, dstRange);
  };

  // The picture goes straight into the frame, unless it is to be moved
  // down a line (the other field first) or cut at the stored raster's end:
  // then through a scratch picture.
  bool direct = !swapFields && visibleLines_ == plan_.height;
  uint8_t* canvas[4] = {};
  int canvasLines[4] = {};
  if (direct) {
    for (int p = 0; p < planes; ++p) {
      canvas[p] = area[p];
      canvasLines[p] = picture_->linesize[p];
    }
  } else {
    if (!shifted_) shifted_ = av_frame_alloc();
    if (!shifted_) return fail(qtMemFullErr, "no memory for the picture");
    // Allocated once and kept between frames, as it never goes to the encoder.
    if (!shifted_->buf[0]) {
      shifted_->format = to;
      shifted_->width = plan_.width;
      shifted_->height = plan_.height;
      if (av_frame_get_buffer(shifted_, 0) < 0) return fail(qtMemFullErr, "no memory for the picture");
    }
    for (int p = 0; p < planes; ++p) {
      canvas[p] = shifted_->data[p];
      canvasLines[p] = shifted_->linesize[p];
    }
  }
  if (byField) {
    // Each field scaled on its own, so that the lines of one never blend
    // into the other's.
    int sh = source->height / 2, dh = plan_.height / 2;
    if (!prepare(&fieldScaler_, source->width, sh, plan_.width, dh)) {
      return fail(kMissingCodec, "no conversion to " + std::string(av_get_pix_fmt_name(to)));
    }
    for (int f = 0; f < 2; ++f) {
      const uint8_t* src[4] = {};
      int srcLines[4] = {};
      for (int p = 0; p < 4 && source->data[p]; ++p) {
        // Field f starts at line f and owns every second line from there, so a doubled stride
        // makes it look like a picture of half the height.
        src[p] = source->data[p] + f * source->linesize[p];
        srcLines[p] = source->linesize[p] * 2;
      }
      uint8_t* dst[4] = {};
      int dstLines[4] = {};
      for (int p = 0; p < planes; ++p) {
        dst[p] = canvas[p] + f * canvasLines[p];
        dstLines[p] = canvasLines[p] * 2;
      }
      if (!fieldScaler_.scale(source, src, srcLines, direct ? picture_ : shifted_, dst, dstLines)) {
        return fail(qtCodecErr, "the picture could not be converted");
      }
    }
  } else {
    if (!prepare(&scaler_, source->width, source->height, plan_.width, plan_.height)) {
      return fail(kMissingCodec, "no conversion to " + std::string(av_get_pix_fmt_name(to)));
    }
    if (!scaler_.scale(source, source->data, source->linesize, direct ? picture_ : shifted_, canvas, canvasLines)) {
      return fail(qtCodecErr, "the picture could not be converted");
    }
  }
  if (direct) return qtNoErr;
  // Moved down a line, the first line doubled; what lies past the stored
  // raster left out.
  int down = swapFields ? 1 : 0;
  for (int p = 0; p < planes; ++p) {
    int rows = rowsOf(p, visibleLines_);
    int bytes = av_image_get_linesize(to, plan_.width, p);
    if (down) std::memcpy(area[p], canvas[p], static_cast<size_t>(bytes));
    av_image_copy_plane(area[p] + down * picture_->linesize[p], picture_->linesize[p], canvas[p], canvasLines[p],
                        bytes, rows - down);
  }
  return qtNoErr;
}

// pts counts coded pictures, so with separate fields it moves on by two for each movie frame. A
// field coded alone is a progressive picture to the encoder, hence no interlaced flag in that
// case.
int32_t QtMovieExporter::Run::encodeFrame(AVFrame* frame) {
  frame->pts = encoded_;
  // The field order the encoders write into their pictures' headers.
  frame->interlaced_frame = plan_.order != Order::Progressive && !plan_.fields;
  frame->top_field_first = plan_.order == Order::Top;
  int err = avcodec_send_frame(encoder_, frame);
  if (err < 0) return libraryFailure(qtCodecErr, "encoding failed", err);
  return drainEncoder(false);
}

int32_t QtMovieExporter::Run::encodePicture() {
  if (!plan_.fields) {
    // The clone shares the pixels but has its own pts and flags, so picture_ can be sent again for
    // a repeated frame. The reference the encoder keeps is what makes writablePicture choose new
    // buffers later.
    AVFrame* ref = av_frame_clone(picture_);
    if (!ref) return fail(qtMemFullErr, "no memory for encoding");
    int32_t r = encodeFrame(ref);
    av_frame_free(&ref);
    ++encoded_;
    return r;
  }
  // Two pictures, one per field, the first in time first; black lines
  // above each.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(encoder_->pix_fmt);
  int planes = av_pix_fmt_count_planes(encoder_->pix_fmt);
  // Anything but bottom field first counts as top first, and an odd pad above the picture turns
  // the parity round, as in convert.
  bool topFirst = (plan_.order != Order::Bottom) == (plan_.padTop % 2 == 0);
  for (int f = 0; f < 2; ++f) {
    if (!field_[f]) field_[f] = av_frame_alloc();
    if (!field_[f] || !writablePicture(field_[f], fieldHeight_)) return fail(qtMemFullErr, "no memory for a field");
    int parity = (f == 0) == topFirst ? 0 : 1;
    for (int p = 0; p < planes; ++p) {
      int shift = (p == 1 || p == 2) ? d->log2_chroma_h : 0;
      int pad = plan_.fieldPad >> shift;
      int rows = (plan_.height / 2) >> shift;
      int bytes = av_image_get_linesize(encoder_->pix_fmt, plan_.width, p);
      const uint8_t* from = picture_->data[p] + ((plan_.padTop >> shift) + parity) * picture_->linesize[p];
      av_image_copy_plane(field_[f]->data[p] + pad * field_[f]->linesize[p], field_[f]->linesize[p], from,
                          picture_->linesize[p] * 2, bytes, rows);
    }
    AVFrame* ref = av_frame_clone(field_[f]);
    if (!ref) return fail(qtMemFullErr, "no memory for encoding");
    int32_t r = encodeFrame(ref);
    av_frame_free(&ref);
    ++encoded_;
    if (r != qtNoErr) return r;
  }
  return qtNoErr;
}

// With flush, a null frame tells the encoder that no more pictures come, and it gives up those it
// still holds. Without it, EAGAIN just means that the encoder wants more input before the next
// packet.
int32_t QtMovieExporter::Run::drainEncoder(bool flush) {
  if (flush) {
    int err = avcodec_send_frame(encoder_, nullptr);
    if (err < 0 && err != AVERROR_EOF) return libraryFailure(qtCodecErr, "encoding failed", err);
  }
  AVPacket* out = av_packet_alloc();
  if (!out) return fail(qtMemFullErr, "no memory for encoding");
  int32_t result = qtNoErr;
  while (true) {
    int err = avcodec_receive_packet(encoder_, out);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) break;
    if (err < 0) {
      result = libraryFailure(qtCodecErr, "encoding failed", err);
      break;
    }
    if (plan_.fields) {
      // The two fields of a frame may come out in different calls, so the first waits in this
      // member until the second arrives.
      pendingFields_.emplace_back(out->data, out->data + out->size);
      if (pendingFields_.size() == 2) {
        std::vector<uint8_t> both = std::move(pendingFields_[0]);
        both.insert(both.end(), pendingFields_[1].begin(), pendingFields_[1].end());
        pendingFields_.clear();
        result = writeSample(both.data(), both.size(), true);
      }
    } else {
      result = writeSample(out->data, static_cast<size_t>(out->size), (out->flags & AV_PKT_FLAG_KEY) != 0);
    }
    av_packet_unref(out);
    if (result != qtNoErr) break;
  }
  av_packet_free(&out);
  return result;
}

// Lays out one movie sample: the D-10 prefix if asked for, the coded data, and zeros up to
// frame_bytes. With frame_bytes=150000 and 140000 coded bytes, 10000 zeros follow the data.
int32_t QtMovieExporter::Run::writeSample(const uint8_t* data, size_t size, bool key) {
  size_t body = size;
  if (plan_.frameBytes > 0) {
    // Frames of one size: a larger one would not be the compression's.
    if (body > static_cast<size_t>(plan_.frameBytes)) {
      return fail(qtCodecErr, "a frame of " + std::to_string(body) + " bytes, more than the " +
                                  std::to_string(plan_.frameBytes) + " of the compression");
    }
    body = static_cast<size_t>(plan_.frameBytes);
  }
  size_t prefix = plan_.d10Prefix ? kD10Prefix : 0;
  if (body > 0xFFFFFF && prefix) return fail(qtParamErr, "a D-10 frame larger than its length can say");
  AVPacket* packet = av_packet_alloc();
  if (!packet || av_new_packet(packet, static_cast<int>(prefix + body)) < 0) {
    av_packet_free(&packet);
    return fail(qtMemFullErr, "no memory for a frame");
  }
  uint8_t* at = packet->data;
  if (prefix) {
    std::memcpy(at, kD10PictureKey, sizeof kD10PictureKey);
    // 0x83 announces three length bytes, highest first. They count the padded body: 150000 is
    // 0x0249F0, so 02 49 F0.
    at[16] = 0x83;
    at[17] = static_cast<uint8_t>(body >> 16);
    at[18] = static_cast<uint8_t>(body >> 8);
    at[19] = static_cast<uint8_t>(body);
    at += prefix;
  }
  std::memcpy(at, data, size);
  std::memset(at + size, 0, body - size);
  packet->pts = packet->dts = written_;
  packet->duration = 1;
  if (key) packet->flags |= AV_PKT_FLAG_KEY;
  packet->stream_index = 0;
  av_packet_rescale_ts(packet, encoder_->time_base, stream_->time_base);
  int err = av_write_frame(muxer_, packet);
  av_packet_free(&packet);
  if (err < 0) {
    if (target_.error) return writeFailure(target_.error);
    return libraryFailure(qtIoErr, "the movie cannot be written", err);
  }
  ++written_;
  return qtNoErr;
}

// start and duration are in the movie's time scale. The libraries come first because readPlan
// already looks up pixel formats in them. After the three open steps one picture is encoded for
// each output frame, and at the end encoder, muxer and write buffer are emptied in that order.
int32_t QtMovieExporter::Run::go(double start, double duration) {
  std::string why;
  if (!quietLibraries(&why)) return fail(kComponentNotFound, why);
  // Drops a line left by an earlier use of the libraries, so that it is not reported as the cause
  // of a failure here.
  takeLibraryError();
  int32_t err = readPlan(owner_.settings_, owner_.hasSettings_, &plan_, &why);
  if (err != qtNoErr) return fail(err, "settings: " + why);
  if (media_.sampleCount() < 1 || media_.timeScale() == 0) return fail(qtParamErr, "the track has no media");

  // The frame rate: the one set, else the media's own.
  if (owner_.rate_[0] && owner_.rate_[1]) {
    rate_[0] = owner_.rate_[0];
    rate_[1] = owner_.rate_[1];
  } else {
    // A media scale of 30000 and a first sample of 1001 give 30000/1001; without a duration the
    // rate is 25.
    int64_t length = media_.durationOfSample(1);
    AVRational r = av_d2q(length > 0 ? static_cast<double>(media_.timeScale()) / static_cast<double>(length) : 25.0,
                          1000000);
    rate_[0] = static_cast<uint32_t>(std::max(1, r.num));
    rate_[1] = static_cast<uint32_t>(std::max(1, r.den));
  }
  if (rate_[0] > 0x7FFFFFFF || rate_[1] > 0x7FFFFFFF) return fail(qtParamErr, "frame rate out of range");
  double movieScale = movie_.timeScale() ? movie_.timeScale() : 1;
  double frame = movieScale * rate_[1] / rate_[0];
  // Rounded to whole frames: at a movie scale of 600 and 30000/1001 frames a second, a frame lasts
  // 20.02 units, so 6000 units make 299.7, that is 300 frames.
  int64_t frames = static_cast<int64_t>(std::llround(duration / frame));
  if (frames < 0) frames = 0;

  if ((err = openDecoder()) != qtNoErr) return err;
  if ((err = openEncoder()) != qtNoErr) return err;
  if ((err = openMuxer()) != qtNoErr) return err;

  if (!progress(qtMovieProgressOpen, 0.0)) return fail(kCancelled, "cancelled");
  int64_t shownPts = -1;
  bool shownBlack = false;
  for (int64_t k = 0; k < frames; ++k) {
    // Looks at the middle of the frame's span, so that rounding at its edges cannot pick a
    // neighbour: frame 0 of 20 units asks for time 10.
    double m = mediaTimeAt(start + (static_cast<double>(k) + 0.5) * frame);
    // -1 stands for an empty edit and goes out black; -2, past the last edit, does not.
    bool black = m == -1;
    bool got = false;
    if (!black) {
      // Past the track's end the last frame stays.
      double want = m >= 0 ? m : static_cast<double>(media_.duration());
      got = frameAt(want, &err);
      if (err != qtNoErr) return err;
      if (got && m >= 0) {
        // The sample that should show here was not read or decoded.
        int64_t shown = sampleShownAt(m);
        // The wanted sample is due by m, yet the held frame is an older one, so the older picture
        // is shown again and counted.
        if (media_.displayTimeOfSample(shown) > heldPts_ &&
            static_cast<double>(media_.displayTimeOfSample(shown)) <= m) {
          ++owner_.framesRepeated_;
        }
      }
    }
    if (!got) {
      // The black picture stays in picture_ through a run of empty frames and is encoded again
      // without being redrawn.
      if (!shownBlack) {
        if ((err = blackPicture()) != qtNoErr) return err;
      }
      shownBlack = true;
      shownPts = -1;
    } else if (shownBlack || heldPts_ != shownPts) {
      // Reached when the frame changed or black came between. Otherwise picture_ still holds the
      // right image, as when a source of 24 frames a second goes out at 30.
      if ((err = convert(held_)) != qtNoErr) return err;
      shownBlack = false;
      shownPts = heldPts_;
    }
    if ((err = encodePicture()) != qtNoErr) return err;
    if (!progress(qtMovieProgressUpdatePercent, static_cast<double>(k + 1) / static_cast<double>(frames))) {
      return fail(kCancelled, "cancelled");
    }
  }
  // The encoder may still hold pictures, and they have to reach the muxer before the trailer,
  // which closes the sample tables.
  if ((err = drainEncoder(true)) != qtNoErr) return err;
  int e = av_write_trailer(muxer_);
  if (e < 0) {
    if (target_.error) return writeFailure(target_.error);
    return libraryFailure(qtIoErr, "the movie cannot be finished", e);
  }
  // The last bytes may still sit in the I/O buffer, so a write that fails now shows in target_
  // after the flush.
  avio_flush(muxer_->pb);
  if (target_.error) return writeFailure(target_.error);
  // Set on success alone: after a failed or cancelled export it stays 0.
  owner_.framesWritten_ = written_;
  progress(qtMovieProgressClose, 1.0);
  return qtNoErr;
}

QtMovieExporter::QtMovieExporter() = default;
QtMovieExporter::~QtMovieExporter() = default;

// Knows one kind of component, 'spit' / 'MooV' / 'appl'. Libraries that cannot be loaded do not
// fail this call; go asks for them again and reports the failure with its text.
int32_t QtMovieExporter::open(uint32_t type, uint32_t subtype, uint32_t manufacturer,
                              std::unique_ptr<QtMovieExporter>* exporter) {
  if (!exporter) return qtParamErr;
  exporter->reset();
  if (type != qtFourCC("spit") || subtype != qtFourCC("MooV") || manufacturer != qtFourCC("appl")) {
    return kComponentNotFound;
  }
  quietLibraries();
  exporter->reset(new QtMovieExporter());
  return qtNoErr;
}

int32_t QtMovieExporter::setSettingsFromAtomContainer(const QtAtomContainer& settings) {
  settings_ = settings;
  // While this is false, readPlan uses its defaults and does not look at settings_.
  hasSettings_ = true;
  return qtNoErr;
}

void QtMovieExporter::setProgressProc(QtMovieProgressProc proc, void* reference) {
  progress_ = proc;
  progressReference_ = reference;
}

// Looked at when the export starts: if either number is 0, go takes the rate from the media.
void QtMovieExporter::setFrameRate(uint32_t numerator, uint32_t denominator) {
  rate_[0] = numerator;
  rate_[1] = denominator;
}

// A null track or a negative fd is refused before a Run exists, and failure_ then stays empty. The
// Run lives for this call: its destructor frees the libraries' objects and leaves fd open.
int32_t QtMovieExporter::exportTrackRange(const QtMovie& movie, const QtTrack* track, double start, double duration,
                                          int fd) {
  framesWritten_ = framesRepeated_ = 0;
  failure_.clear();
  if (!track || fd < 0) return qtParamErr;
  Run run(*this, movie, *track, fd);
  return run.go(start, duration);
}
