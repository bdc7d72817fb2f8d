/*
 * Opens the FFmpeg shared libraries at run time and defines, under FFmpeg's own names, the
 * functions the program calls, each passing its call on to the library. One macro list drives
 * everything: it is expanded once into an index enum, once into a lookup table and once into the
 * forwarding functions, so the three stay in step. The first forwarded call, or an explicit load,
 * opens the libraries and fills a table of addresses; later calls only check an atomic state and
 * read that table. A failure is remembered with its message, and forwards then return an empty
 * value instead of calling through a null pointer.
 */
#include "platform/media/FfmpegLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The FFmpeg functions the program calls: the library that defines each,
// its result, name, parameters and the arguments it passes on. The program
// does not link the libraries, so these definitions are the ones its calls
// reach; each forwards to the library's own. The headers' declarations
// make the compiler check every prototype. A function the program starts
// to call must be added here (the link fails until it is); FFmpeg's
// variadic functions (av_log and the like) cannot be forwarded this way
// and are not called: their va_list forms are.
#define VANTREL_FFMPEG_FUNCTIONS(F) \
  F(Util, AVBufferRef *, av_buffer_ref, (const AVBufferRef *a0), (a0)) \
  F(Util, int, av_channel_layout_compare, (const AVChannelLayout *a0, const AVChannelLayout *a1), (a0, a1)) \
  F(Util, int, av_channel_layout_copy, (AVChannelLayout *a0, const AVChannelLayout *a1), (a0, a1)) \
  F(Util, void, av_channel_layout_default, (AVChannelLayout *a0, int a1), (a0, a1)) \
  F(Util, void, av_channel_layout_uninit, (AVChannelLayout *a0), (a0)) \
  F(Util, AVRational, av_d2q, (double a0, int a1), (a0, a1)) \
  F(Util, void, av_dict_free, (AVDictionary **a0), (a0)) \
  F(Util, AVDictionaryEntry *, av_dict_get, (const AVDictionary *a0, const char *a1, const AVDictionaryEntry *a2, int a3), (a0, a1, a2, a3)) \
  F(Util, int, av_dict_set, (AVDictionary **a0, const char *a1, const char *a2, int a3), (a0, a1, a2, a3)) \
  F(Util, AVFrame *, av_frame_alloc, (), ()) \
  F(Util, AVFrame *, av_frame_clone, (const AVFrame *a0), (a0)) \
  F(Util, void, av_frame_free, (AVFrame **a0), (a0)) \
  F(Util, int, av_frame_get_buffer, (AVFrame *a0, int a1), (a0, a1)) \
  F(Util, int, av_frame_is_writable, (AVFrame *a0), (a0)) \
  F(Util, void, av_frame_move_ref, (AVFrame *a0, AVFrame *a1), (a0, a1)) \
  F(Util, void, av_frame_unref, (AVFrame *a0), (a0)) \
  F(Util, void, av_free, (void *a0), (a0)) \
  F(Util, void, av_freep, (void *a0), (a0)) \
  F(Util, int, av_get_bytes_per_sample, (enum AVSampleFormat a0), (a0)) \
  F(Util, enum AVPixelFormat, av_get_pix_fmt, (const char *a0), (a0)) \
  F(Util, const char *, av_get_pix_fmt_name, (enum AVPixelFormat a0), (a0)) \
  F(Util, void, av_image_copy_plane, (uint8_t *a0, int a1, const uint8_t *a2, int a3, int a4, int a5), (a0, a1, a2, a3, a4, a5)) \
  F(Util, int, av_image_fill_black, (uint8_t **a0, const ptrdiff_t *a1, enum AVPixelFormat a2, enum AVColorRange a3, int a4, int a5), (a0, a1, a2, a3, a4, a5)) \
  F(Util, int, av_image_get_linesize, (enum AVPixelFormat a0, int a1, int a2), (a0, a1, a2)) \
  F(Util, void, av_log_format_line, (void *a0, int a1, const char *a2, va_list a3, char *a4, int a5, int *a6), (a0, a1, a2, a3, a4, a5, a6)) \
  F(Util, void, av_log_set_callback, (void (*a0) (void *, int, const char *, va_list)), (a0)) \
  F(Util, void *, av_malloc, (size_t a0), (a0)) \
  F(Util, void *, av_mallocz, (size_t a0), (a0)) \
  F(Util, int, av_opt_set_chlayout, (void *a0, const char *a1, const AVChannelLayout *a2, int a3), (a0, a1, a2, a3)) \
  F(Util, int, av_opt_set_int, (void *a0, const char *a1, int64_t a2, int a3), (a0, a1, a2, a3)) \
  F(Util, int, av_pix_fmt_count_planes, (enum AVPixelFormat a0), (a0)) \
  F(Util, const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat a0), (a0)) \
  F(Util, int, av_sample_fmt_is_planar, (enum AVSampleFormat a0), (a0)) \
  F(Util, int, av_samples_alloc_array_and_samples, (uint8_t ***a0, int *a1, int a2, int a3, enum AVSampleFormat a4, int a5), (a0, a1, a2, a3, a4, a5)) \
  F(Util, int, av_samples_set_silence, (uint8_t **a0, int a1, int a2, int a3, enum AVSampleFormat a4), (a0, a1, a2, a3, a4)) \
  F(Util, int, av_strerror, (int a0, char *a1, size_t a2), (a0, a1, a2)) \
  F(Resample, int, swr_alloc_set_opts2, (struct SwrContext **a0, AVChannelLayout *a1, enum AVSampleFormat a2, int a3, AVChannelLayout *a4, enum AVSampleFormat a5, int a6, int a7, void *a8), (a0, a1, a2, a3, a4, a5, a6, a7, a8)) \
  F(Resample, int, swr_convert, (struct SwrContext *a0, uint8_t **a1, int a2, const uint8_t **a3, int a4), (a0, a1, a2, a3, a4)) \
  F(Resample, void, swr_free, (struct SwrContext **a0), (a0)) \
  F(Resample, int, swr_get_out_samples, (struct SwrContext *a0, int a1), (a0, a1)) \
  F(Resample, int, swr_init, (struct SwrContext *a0), (a0)) \
  F(Resample, int, swr_set_matrix, (struct SwrContext *a0, const double *a1, int a2), (a0, a1, a2)) \
  F(Scale, struct SwsContext *, sws_alloc_context, (), ()) \
  F(Scale, void, sws_freeContext, (struct SwsContext *a0), (a0)) \
  F(Scale, const int *, sws_getCoefficients, (int a0), (a0)) \
  F(Scale, int, sws_init_context, (struct SwsContext *a0, SwsFilter *a1, SwsFilter *a2), (a0, a1, a2)) \
  F(Scale, int, sws_scale, (struct SwsContext *a0, const uint8_t *const *a1, const int *a2, int a3, int a4, uint8_t *const *a5, const int *a6), (a0, a1, a2, a3, a4, a5, a6)) \
  F(Scale, int, sws_scale_frame, (struct SwsContext *a0, AVFrame *a1, const AVFrame *a2), (a0, a1, a2)) \
  F(Scale, int, sws_setColorspaceDetails, (struct SwsContext *a0, const int *a1, int a2, const int *a3, int a4, int a5, int a6, int a7), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  F(Codec, int, av_new_packet, (AVPacket *a0, int a1), (a0, a1)) \
  F(Codec, AVPacket *, av_packet_alloc, (), ()) \
  F(Codec, void, av_packet_free, (AVPacket **a0), (a0)) \
  F(Codec, void, av_packet_rescale_ts, (AVPacket *a0, AVRational a1, AVRational a2), (a0, a1, a2)) \
  F(Codec, void, av_packet_unref, (AVPacket *a0), (a0)) \
  F(Codec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *a0), (a0)) \
  F(Codec, const AVCodecDescriptor *, avcodec_descriptor_get, (enum AVCodecID a0), (a0)) \
  F(Codec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID a0), (a0)) \
  F(Codec, const AVCodec *, avcodec_find_encoder_by_name, (const char *a0), (a0)) \
  F(Codec, void, avcodec_flush_buffers, (AVCodecContext *a0), (a0)) \
  F(Codec, void, avcodec_free_context, (AVCodecContext **a0), (a0)) \
  F(Codec, const char *, avcodec_get_name, (enum AVCodecID a0), (a0)) \
  F(Codec, int, avcodec_open2, (AVCodecContext *a0, const AVCodec *a1, AVDictionary **a2), (a0, a1, a2)) \
  F(Codec, int, avcodec_parameters_from_context, (AVCodecParameters *a0, const AVCodecContext *a1), (a0, a1)) \
  F(Codec, int, avcodec_receive_frame, (AVCodecContext *a0, AVFrame *a1), (a0, a1)) \
  F(Codec, int, avcodec_receive_packet, (AVCodecContext *a0, AVPacket *a1), (a0, a1)) \
  F(Codec, int, avcodec_send_frame, (AVCodecContext *a0, const AVFrame *a1), (a0, a1)) \
  F(Codec, int, avcodec_send_packet, (AVCodecContext *a0, const AVPacket *a1), (a0, a1)) \
  F(Format, enum AVCodecID, av_codec_get_id, (const struct AVCodecTag *const *a0, unsigned int a1), (a0, a1)) \
  F(Format, int, av_write_frame, (AVFormatContext *a0, AVPacket *a1), (a0, a1)) \
  F(Format, int, av_write_trailer, (AVFormatContext *a0), (a0)) \
  F(Format, int, avformat_alloc_output_context2, (AVFormatContext **a0, const AVOutputFormat *a1, const char *a2, const char *a3), (a0, a1, a2, a3)) \
  F(Format, void, avformat_free_context, (AVFormatContext *a0), (a0)) \
  F(Format, const struct AVCodecTag *, avformat_get_mov_video_tags, (), ()) \
  F(Format, AVStream *, avformat_new_stream, (AVFormatContext *a0, const AVCodec *a1), (a0, a1)) \
  F(Format, int, avformat_write_header, (AVFormatContext *a0, AVDictionary **a1), (a0, a1)) \
  F(Format, AVIOContext *, avio_alloc_context, (unsigned char *a0, int a1, int a2, void *a3, int (*a4) (void *, uint8_t *, int), int (*a5) (void *, uint8_t *, int), int64_t (*a6) (void *, int64_t, int)), (a0, a1, a2, a3, a4, a5, a6)) \
  F(Format, void, avio_context_free, (AVIOContext **a0), (a0)) \
  F(Format, void, avio_flush, (AVIOContext *a0), (a0))

namespace {

// The values index kSonames and the handles in loadAll, and their order is also the order of
// loading. A library has to come after those it depends on, and kSonames must be kept in the same
// order.
enum Library { Util, Resample, Scale, Codec, Format, kLibraries };

// Two steps are needed because # does not expand its argument. VANTREL_STR expands the version
// macro first, so a major of 59 gives "libavutil.so.59"; with VANTREL_STR2 alone the macro's name
// would end up in the soname.
#define VANTREL_STR2(x) #x
#define VANTREL_STR(x) VANTREL_STR2(x)

// The sonames of the major versions the program was built against.
const char* const kSonames[kLibraries] = {
    "libavutil.so." VANTREL_STR(LIBAVUTIL_VERSION_MAJOR),
    "libswresample.so." VANTREL_STR(LIBSWRESAMPLE_VERSION_MAJOR),
    "libswscale.so." VANTREL_STR(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." VANTREL_STR(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." VANTREL_STR(LIBAVFORMAT_VERSION_MAJOR),
};

// One index per listed function, in list order: k_av_buffer_ref is 0, k_av_channel_layout_compare
// is 1, and kFunctions, coming last, is their number and sizes both tables.
enum Function {
#define VANTREL_FFMPEG_INDEX(lib, ret, name, params, args) k_##name,
  VANTREL_FFMPEG_FUNCTIONS(VANTREL_FFMPEG_INDEX)
#undef VANTREL_FFMPEG_INDEX
  kFunctions
};

// What loadAll needs to find one function: the library whose handle is searched, and the symbol's
// name, which also appears in the failure message.
struct Entry {
  Library library;
  const char* name;
};

// Expanded from the same list as Function, so kEntries[k_x] describes function x without any
// matching by hand.
const Entry kEntries[kFunctions] = {
#define VANTREL_FFMPEG_ENTRY(lib, ret, name, params, args) {lib, #name},
    VANTREL_FFMPEG_FUNCTIONS(VANTREL_FFMPEG_ENTRY)
#undef VANTREL_FFMPEG_ENTRY
};

// NotTried becomes Loaded or Failed on the first load. Both outcomes last, so a failed load is not
// tried again on every call; only refuseForTest goes back to NotTried.
enum State { NotTried, Loaded, Failed };

// The state is read without the lock once loading is over; the addresses
// are written before it says so.
std::atomic<int> gState{NotTried};
// Guards gFailure, gRefused and the filling of gAddresses. It is not recursive, so code holding it
// must not call load or refuseForTest.
std::mutex gMutex;
std::string gFailure;
std::string gRefused;
// Indexed by Function. A failed load can leave it partly filled, which does no harm because
// address reads it only after a successful load.
void* gAddresses[kFunctions];

// Opens the libraries in the order they depend on each other and finds
// every function; the failure names what is missing. Under gMutex.
bool loadAll(std::string* failure) {
  void* handles[kLibraries] = {};
  for (int l = 0; l < kLibraries; ++l) {
    // The whole soname is compared, version included, so a test has to name the library exactly as
    // kSonames spells it.
    if (gRefused == kSonames[l]) {
      *failure = std::string("the media library ") + kSonames[l] + " could not be loaded: refused for a test";
      return false;
    }
    // Clears an error left by earlier dl calls, so that the text read below belongs to this
    // dlopen.
    dlerror();
    // The libraries stay loaded for the life of the process.
    handles[l] = dlopen(kSonames[l], RTLD_LAZY | RTLD_LOCAL);
    if (!handles[l]) {
      // dlerror hands out its message once and then returns null, so the result is kept in a
      // variable instead of calling it twice.
      const char* why = dlerror();
      *failure = std::string("the media library ") + kSonames[l] + " could not be loaded: " +
                 (why ? why : "unknown error");
      return false;
    }
  }
  // Every function is looked up now, not at its first call, so a library lacking one is reported
  // by load and not in the middle of media work.
  for (int f = 0; f < kFunctions; ++f) {
    const Entry& e = kEntries[f];
    // The search goes through the library's own handle. A search of the global scope could find
    // the forward of the same name in this program, which would then call itself without end.
    gAddresses[f] = dlsym(handles[e.library], e.name);
    if (!gAddresses[f]) {
      *failure = std::string("the media library ") + kSonames[e.library] + " has no function " + e.name;
      return false;
    }
  }
  return true;
}

// The library function's address, loading the libraries on first use;
// null when they could not be loaded.
void* address(Function f) {
  // When loading has failed before, load returns false at once from the stored state, so repeated
  // calls do not open the libraries again.
  if (gState.load(std::memory_order_acquire) != Loaded && !FfmpegLibraries::load()) return nullptr;
  return gAddresses[f];
}

// What a forward answers when the libraries could not be loaded: the media
// services have ended with an error before calling it, so this is only a
// guard against a crash (null pointers, zero, nothing).
template <typename R>
R unloaded() {
  // Value initialization suits each result type in the list: a pointer becomes null, an AVRational
  // has both members zero, and for void the expression is simply empty.
  return R();
}

}  // namespace

// Checks the state without the lock, then again under it, so threads arriving together run loadAll
// once and the others wait for its result. Later callers take no lock when the libraries are
// loaded. The failure text is optional and is written only when the result is false.
bool FfmpegLibraries::load(std::string* failure) {
  int state = gState.load(std::memory_order_acquire);
  if (state == NotTried) {
    std::lock_guard<std::mutex> lock(gMutex);
    // Another thread may have finished loading while this one waited. Relaxed order is enough
    // here, since taking the mutex already makes that thread's writes visible.
    state = gState.load(std::memory_order_relaxed);
    if (state == NotTried) {
      gFailure.clear();
      state = loadAll(&gFailure) ? Loaded : Failed;
      // Stored only after loadAll has returned: the release pairs with the acquire loads here and
      // in address, so whoever sees Loaded also sees the filled gAddresses.
      gState.store(state, std::memory_order_release);
    }
  }
  if (state == Loaded) return true;
  if (failure) {
    // The first lock ended with its block, so taking the mutex again cannot deadlock. It is needed
    // because a load following refuseForTest may rewrite gFailure.
    std::lock_guard<std::mutex> lock(gMutex);
    *failure = gFailure;
  }
  return false;
}

// Going back to NotTried makes the next load, or the next forwarded call, run loadAll again with
// the new refusal in place, even if the libraries were loaded before.
void FfmpegLibraries::refuseForTest(const char* soname) {
  std::lock_guard<std::mutex> lock(gMutex);
  gRefused = soname ? soname : "";
  gState.store(NotTried, std::memory_order_release);
}

// The pointer type comes from the header's declaration through decltype, so no signature is
// repeated. The args already carry their parentheses: for av_free, "fn args" becomes fn(a0).
// Returning a void expression is allowed in a void function, so one body serves every entry.
#define VANTREL_FFMPEG_FORWARD(lib, ret, name, params, args)                 \
  extern "C" ret name params {                                               \
    auto* fn = reinterpret_cast<decltype(&name)>(address(k_##name));          \
    if (!fn) return unloaded<ret>();                                          \
    return fn args;                                                           \
  }
// Expanded outside the unnamed namespace, because the definitions need external linkage for the
// program's other calls to link to them.
VANTREL_FFMPEG_FUNCTIONS(VANTREL_FFMPEG_FORWARD)
#undef VANTREL_FFMPEG_FORWARD
