/*
 * Streams PCM samples behind a fixed 4096-byte header and settles the chunk sizes at the end,
 * since they are unknown while samples arrive. OpenAudioMedia fixes the format, the size limit and
 * the OMF choice and writes the header; WriteAudioSamples appends blocks and counts them in
 * samplesWritten; CloseAudioMedia turns that count into sizes and patches them in. Failures go
 * through fail into stream_, whose status the write and close calls test before they touch the
 * file. PatchAfterEmbeddedOmf reopens the file by path and depends on omfiDataStart, which a
 * successful close with OMF room sets.
 */
#include "writers/FcpWaveExport.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "model/FcpDumpText.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpVersionInfo.h"
#include "platform/MacErrors.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/WallClock.h"
#include "writers/FcpMediaFileText.h"
#include "writers/MediaBytes.h"
#include "share/TextConvert.h"

namespace {

// Packs the first character into the top byte, so "WAVE" becomes 0x57415645. The uint8_t casts
// keep a negative char from spreading its sign over the other bytes.
constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// Offsets in the header.
const uint32_t kBextData = 44;
// 44 + kBextSize = 646, directly after the bext data. These offsets depend on each other and on
// kHeaderSize, so they have to change together.
const uint32_t kFillChunk = 646;
const uint32_t kDataChunk = 4088;

// The close adds at most a pad byte, a "fill" chunk of 4096 + 7 bytes and
// the "omfi" chunk header after the samples.
const uint64_t kCloseRoom = 1 + 4103 + 8;
const uint64_t kMaxRiffSize = 0xFFFFFFFFull;

}  // namespace

// Copies the path and the record's timecode, so later changes to either do not reach the header;
// record stays a borrowed pointer that buildHeader still reads at the open.
FcpWaveExport::FcpWaveExport(FcpExportContext* ctx, DFile* path, FcpFileInfo* r, int32_t, uint32_t opts)
    : FcpBaseExport(ctx, nullptr, opts), record(r) {
  if (path) file = *path;
  FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
  if (c.progress) setProgressDetail(c.progress, "WAVE");
  if (record) {
    if (const FcpTimecode* tc = record->timecode()) timecode = *tc;
  }
}

FcpWaveExport::~FcpWaveExport() = default;

// Logs the failure and hands it to stream_, so one bad call ends the export: later writes return
// the stream's status and the close takes its failure path.
int32_t FcpWaveExport::fail(int32_t status, const char* what) {
  FILE* log = context ? context->log : FcpExportContext::instance().log;
  plog(log, "** WAVE '%s' %s failed %d\n", file.hfsPath(), what, status);
  return stream_.fail(status);
}

uint64_t FcpWaveExport::timeReference(double startFrame, Rational edit, Rational sample) {
  Rational e = canonicalRate(edit.numerator, edit.denominator);
  Rational s = canonicalRate(sample.numerator, sample.denominator);
  // The negated test also catches NaN, and the checks on the rates keep den from being zero.
  if (!(startFrame > 0) || e.numerator <= 0 || e.denominator <= 0 || s.numerator <= 0 || s.denominator <= 0) {
    return 0;
  }
  // start x (sn / sd) / (en / ed) = start x sn x ed / (sd x en).
  using Wide = unsigned __int128;
  Wide den = Wide(uint32_t(s.denominator)) * uint32_t(e.numerator);
  // Whole starts stay in integers: the product is below 2^53 x 2^31 x 2^31 = 2^115, so it fits 128
  // bits, and adding den - 1 rounds up. Frame 1 at 30000/1001 and 48000/1 gives num 48048000 and
  // den 30000, hence 1602 for 1601.6.
  if (startFrame == std::floor(startFrame) && startFrame < 9.0e15) {
    Wide num = Wide(uint64_t(startFrame)) * uint32_t(s.numerator) * uint32_t(e.denominator);
    return uint64_t((num + den - 1) / den);
  }
  long double x = static_cast<long double>(startFrame) * s.numerator * e.denominator / static_cast<long double>(den);
  return uint64_t(std::ceil(x));
}

void FcpWaveExport::headerLayout(uint8_t* h, uint16_t channels, uint32_t rate, uint32_t bytesPerSample,
                                 uint16_t bits, uint32_t dataSize) {
  // Has to come first: the bext data and the fill payload get their zeros from here.
  std::memset(h, 0, kHeaderSize);
  uint32_t blockAlign = bytesPerSample * channels;
  std::memcpy(h, "RIFF", 4);
  put32le(h + 4, kDataChunk);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put32le(h + 16, 16);
  put16le(h + 20, 1);
  put16le(h + 22, channels);
  put32le(h + 24, rate);
  // Frames per second times bytes per frame: 48000 Hz mono at 3 bytes gives 144000.
  put32le(h + 28, uint32_t(uint64_t(rate) * blockAlign));
  put16le(h + 32, blockAlign);
  put16le(h + 34, bits);
  std::memcpy(h + 36, "bext", 4);
  put32le(h + 40, kBextSize);
  std::memcpy(h + kFillChunk, "fill", 4);
  // A chunk size leaves out its own 8-byte header: 4088 - 646 - 8 = 3434.
  put32le(h + kFillChunk + 4, kDataChunk - kFillChunk - 8);
  std::memcpy(h + kDataChunk, "data", 4);
  put32le(h + kDataChunk + 4, dataSize);
}

void FcpWaveExport::buildHeader(uint8_t* h) {
  // Whole hertz only: 48000000/1001 becomes 47952. The zero test covers a call made before the
  // open has set the rate.
  uint32_t rate = sampleRate[1] ? sampleRate[0] / sampleRate[1] : 0;
  headerLayout(h, uint16_t(channels), rate, uint32_t(bytesPerSample), uint16_t(uint32_t(bytesPerSample) * 8), 0);

  // The bext data. Each text stays within its field, cut at a whole
  // character; a shorter text ends with a zero byte.
  uint8_t* bext = h + kBextData;
  FcpExportContext& c = context ? *context : FcpExportContext::instance();
  const char* shortVersion = c.versionInfo ? c.versionInfo->shortVersion() : "";
  std::string version = std::string("sSWVER=") + shortVersion + "\r\n";
  // Serves only to count the label and line end around the file name. The file name is what gets
  // cut, so the version line after it survives: a 12-byte version line leaves room for 255 - 12 -
  // 12 = 231 bytes.
  std::string name = "sFILENAME=\r\n";
  const char* leaf = leafName(record ? record->getPath() : "");
  size_t room = 255 > version.size() + name.size() ? 255 - version.size() - name.size() : 0;
  std::string description = "sFILENAME=" + utf8Prefix(leaf, room) + "\r\n" + version;
  copyTextField(bext, 256, description.c_str());
  std::string originator = std::string("FCP") + c.hostVersion.getString() + " TW VTFCP";
  copyTextField(bext + 256, 32, originator.c_str());

  time_t now = wallClockNow();
  struct tm local;
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%4d-%d-%d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  copyTextField(bext + 320, 10, text);
  std::snprintf(text, sizeof text, "%2d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec);
  copyTextField(bext + 330, 8, text);
  // Casting back to signed restores a negative edit rate, which timeReference answers with 0.
  Rational edit{int32_t(editRate[0]), int32_t(editRate[1])};
  Rational sample{int32_t(sampleRate[0]), int32_t(sampleRate[1])};
  put64le(bext + 338, timeReference(timecode.startFrame, edit, sample));
  put16le(bext + 346, 0);
}

int32_t FcpWaveExport::OpenAudioMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, uint32_t channelCount,
                                      int32_t editNumerator, int32_t editDenominator, int32_t rateNumerator,
                                      int32_t rateDenominator, uint32_t bytes) {
  if (opened_) return fail(macParamErr, "second open");
  // Set before the arguments are checked, so a refused open cannot be retried on the same object.
  opened_ = true;
  if (channelCount < 1 || channelCount > 0xFFFF || bytes < 1 || bytes > 4 || rateNumerator <= 0 ||
      rateDenominator <= 0 || uint64_t(rateNumerator) / uint64_t(rateDenominator) < 1) {
    return fail(macParamErr, "open");
  }
  editRate[0] = uint32_t(editNumerator);
  editRate[1] = uint32_t(editDenominator);
  sampleRate[0] = uint32_t(rateNumerator);
  sampleRate[1] = uint32_t(rateDenominator);
  bytesPerSample = int32_t(bytes);
  channels = channelCount;
  samplesWritten = 0;
  // Read once, so the limit below and the layout at the close agree even if the setting changes in
  // between.
  omfRoom_ = getSettingMediaConvertOmfEnable();
  // The RIFF size leaves out the file's first 8 bytes, hence the + 8. Without OMF room only a pad
  // byte is reserved, which allows 4294963206 data bytes.
  maxDataBytes_ = kMaxRiffSize + 8 - kHeaderSize - (omfRoom_ ? kCloseRoom : 1);

  int32_t status = stream_.create(&file, fourCC("WAVE"), fourCC("RimQ"));
  if (status != 0) return fail(status, "create");
  buildHeader(header);
  status = stream_.write(header, kHeaderSize);
  if (status != 0) return fail(status, "write");
  return 0;
}

int32_t FcpWaveExport::WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) {
  if (!opened_ || closed_) return macParamErr;
  if (stream_.status() != 0) return stream_.status();
  uint64_t frameBytes = uint64_t(bytesPerSample) * channels;
  uint64_t size = uint64_t(count) * frameBytes;
  // An empty write succeeds before block is looked at, so block may be null here.
  if (size == 0) return 0;
  if (!block || !block->bytes || block->size < size) return fail(macParamErr, "write (short block)");
  // Tested before writing, so a block that would pass the limit is refused whole.
  if (uint64_t(samplesWritten) * frameBytes + size > maxDataBytes_) {
    return fail(FcpMediaFileStream::kTooLarge, "write past the 4 GiB of a RIFF file:");
  }
  int32_t status = stream_.write(block->bytes, size_t(size));
  if (status != 0) return fail(status, "write");
  samplesWritten += count;
  return 0;
}

int32_t FcpWaveExport::WriteMediaData(uintptr_t, uint32_t, uintptr_t, FcpMediaBlock**) { return 0; }

int32_t FcpWaveExport::CloseAudioMedia() {
  if (closed_) return macParamErr;
  // Set first, so a second close returns macParamErr instead of appending the closing chunks
  // again.
  closed_ = true;
  if (!opened_) return macParamErr;
  if (stream_.status() != 0) return stream_.finish(0);

  uint64_t dataSize = uint64_t(samplesWritten) * uint64_t(bytesPerSample) * channels;
  // The data chunk holds the samples only; an odd one is followed by a pad
  // byte that the RIFF size counts.
  if (dataSize & 1) stream_.writeZeros(1);
  int64_t p = stream_.position();
  uint32_t riffSize = 0;
  if (omfRoom_) {
    // A "fill" chunk reaches the next 4096-byte boundary (the one after it
    // when less than a chunk header is left), where the "omfi" chunk of the
    // OMF media container starts.
    uint32_t pad = uint32_t(4096 - p % 4096);
    // With 1001 one-byte samples and a pad byte, p is 5098 and pad 3094: the "omfi" header starts
    // at 8192 and omfiDataStart is 8200. At p % 4096 = 4092 the gap of 4 grows to 4100; a p
    // already on a boundary gets a full 4096.
    if (pad < 8) pad += 4096;
    uint8_t chunk[8];
    std::memcpy(chunk, "fill", 4);
    put32le(chunk + 4, pad - 8);
    stream_.write(chunk, 8);
    stream_.writeZeros(pad - 8);
    std::memcpy(chunk, "omfi", 4);
    put32le(chunk + 4, 0);
    stream_.write(chunk, 8);
    // Fits 32 bits: it lies 8 past a multiple of 4096, and maxDataBytes_ keeps it from passing
    // 2^32 + 7.
    omfiDataStart = uint32_t(stream_.position());
    riffSize = omfiDataStart - 8;
  } else {
    riffSize = uint32_t(p - 8);
  }
  uint8_t word[4];
  put32le(word, riffSize);
  stream_.patch(4, word, 4);
  put32le(word, uint32_t(dataSize));
  stream_.patch(kDataChunk + 4, word, 4);
  put32le(header + 4, riffSize);
  put32le(header + kDataChunk + 4, uint32_t(dataSize));
  // The writes and patches above are not checked one by one; this result decides whether the close
  // succeeded.
  int32_t status = stream_.finish(getSettingOmfColorLabel());
  if (status != 0) {
    // Zero makes PatchAfterEmbeddedOmf refuse the file.
    omfiDataStart = 0;
    return fail(status, "close");
  }
  stream_.noteFinderInfo(context ? context->log : FcpExportContext::instance().log, file.hfsPath());
  return 0;
}

int32_t FcpWaveExport::PatchAfterEmbeddedOmf(DFile* path) {
  DFile target = path ? *path : file;
  if (omfiDataStart == 0) return macParamErr;
  FILE* log = context ? context->log : FcpExportContext::instance().log;
  // "r+b" updates in place and fails on a missing file instead of creating one.
  FILE* f = std::fopen(target.posixPath(), "r+b");
  if (!f) {
    int32_t status = macErrorFromErrno(errno);
    plog(log, "** WAVE '%s' patch failed %d\n", target.hfsPath(), status);
    return status != 0 ? status : macIoErr;
  }
  int32_t status = 0;
  // A failed seek or tell gives -1, which the next test turns into macIoErr. Passing that test
  // also means length is over 8, so the subtractions below cannot wrap.
  off_t length = (fseeko(f, 0, SEEK_END) == 0) ? ftello(f) : -1;
  if (length < off_t(omfiDataStart)) {
    status = macIoErr;
  } else if (uint64_t(length) - 8 > kMaxRiffSize) {
    status = FcpMediaFileStream::kTooLarge;
  } else {
    uint8_t word[4];
    put32le(word, uint32_t(uint64_t(length) - 8));
    if (fseeko(f, 4, SEEK_SET) != 0 || std::fwrite(word, 1, 4, f) != 4) status = macIoErr;
    // The size field is the last 4 bytes of the "omfi" header. With omfiDataStart 8200 and a
    // length of 20000, RIFF gets 19992 and "omfi" 11800.
    put32le(word, uint32_t(uint64_t(length) - omfiDataStart));
    if (status == 0 && (fseeko(f, off_t(omfiDataStart) - 4, SEEK_SET) != 0 || std::fwrite(word, 1, 4, f) != 4)) {
      status = macIoErr;
    }
  }
  // Closing flushes buffered writes, so a full disk may show up only here.
  if (std::fclose(f) != 0 && status == 0) status = macIoErr;
  if (status != 0) plog(log, "** WAVE '%s' patch failed %d\n", target.hfsPath(), status);
  return status;
}
