#include "writers/FcpAiffExport.h"

#include <cstring>

#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "platform/MacErrors.h"
#include "share/Plog.h"
#include "share/Settings.h"
#include "writers/FcpMediaFileText.h"
#include "writers/MediaBytes.h"

namespace {

constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// Offsets in the header.
const uint32_t kFormSize = 4;
const uint32_t kCommChunk = 624;
const uint32_t kSampleFrames = 634;
const uint32_t kSoundChunk = 670;
// The sound data's offset field: the zero bytes between the block size
// field and the first sample at 4096.
const uint32_t kSoundOffset = 3410;

// The close adds at most a pad byte and a filler chunk of 4096 + 7 bytes.
const uint64_t kCloseRoom = 1 + 4103;
const uint64_t kMaxFormSize = 0xFFFFFFFFull;

// 32-bit samples have their four bytes reversed; 16- and 24-bit ones are
// swapped by the writer interface's own routine.
void swapSamples(int bytes, uint64_t count, uint8_t* p) {
  if (bytes == 4) {
    for (uint64_t i = 0; i < count; ++i, p += 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
    }
  } else {
    FcpBaseExport::SwapAudioBytes(bytes * 8, uint32_t(count), p);
  }
}

}  // namespace

FcpAiffExport::FcpAiffExport(FcpExportContext* ctx, DFile* path, FcpFileInfo* record, int32_t, uint32_t opts)
    : FcpBaseExport(ctx, nullptr, opts) {
  if (path) file = *path;
  FcpExportContext& c = ctx ? *ctx : FcpExportContext::instance();
  if (c.progress) setProgressDetail(c.progress, "AIF");
  if (record) {
    if (const FcpTimecode* tc = record->timecode()) timecode = *tc;
  }
}

FcpAiffExport::~FcpAiffExport() = default;

int32_t FcpAiffExport::fail(int32_t status, const char* what) {
  FILE* log = context ? context->log : FcpExportContext::instance().log;
  plog(log, "** AIFC '%s' %s failed %d\n", file.hfsPath(), what, status);
  return stream_.fail(status);
}

void FcpAiffExport::buildHeader(uint8_t* h) {
  std::memset(h, 0, kHeaderSize);
  std::memcpy(h, "FORM", 4);
  put32be(h + kFormSize, 0);
  std::memcpy(h + 8, "AIFC", 4);
  // A bext chunk as Broadcast WAV files carry it: empty, its originator
  // field all '0' characters.
  std::memcpy(h + 12, "bext", 4);
  put32be(h + 16, kBextSize);
  std::memset(h + 20 + 256, '0', 32);
  std::memcpy(h + kCommChunk, "COMM", 4);
  put32be(h + kCommChunk + 4, 38);
  put16be(h + 632, channels);
  put32be(h + kSampleFrames, 0);
  put16be(h + 638, uint32_t(bytesPerSample) * 8);
  putExtended(h + 640, Rational{int32_t(sampleRate[0]), int32_t(sampleRate[1])});
  std::memcpy(h + 650, "NONE", 4);
  h[654] = 14;
  std::memcpy(h + 655, "Not Compressed", 14);
  h[669] = 0;
  std::memcpy(h + kSoundChunk, "SSND", 4);
  put32be(h + kSoundChunk + 4, 0);
  put32be(h + 678, kSoundOffset);
  put32be(h + 682, 4096);
}

int32_t FcpAiffExport::OpenAudioMedia(uintptr_t, uintptr_t, uintptr_t, uint32_t, uint32_t channelCount,
                                      int32_t editNumerator, int32_t editDenominator, int32_t rateNumerator,
                                      int32_t rateDenominator, uint32_t bytes) {
  if (opened_) return fail(macParamErr, "second open");
  opened_ = true;
  if (channelCount < 1 || channelCount > 0x7FFF || bytes < 1 || bytes > 4 || rateNumerator <= 0 ||
      rateDenominator <= 0) {
    return fail(macParamErr, "open");
  }
  editRate[0] = uint32_t(editNumerator);
  editRate[1] = uint32_t(editDenominator);
  sampleRate[0] = uint32_t(rateNumerator);
  sampleRate[1] = uint32_t(rateDenominator);
  bytesPerSample = int32_t(bytes);
  channels = channelCount;
  samplesWritten = 0;

  int32_t status = stream_.create(&file, fourCC("AIFF"), fourCC("RimQ"));
  if (status != 0) return fail(status, "create");
  buildHeader(header);
  status = stream_.write(header, kHeaderSize);
  if (status != 0) return fail(status, "write");
  return 0;
}

int32_t FcpAiffExport::WriteAudioSamples(uintptr_t, uint32_t count, FcpMediaBlock* block) {
  if (!opened_ || closed_) return macParamErr;
  if (stream_.status() != 0) return stream_.status();
  uint64_t frameBytes = uint64_t(bytesPerSample) * channels;
  uint64_t size = uint64_t(count) * frameBytes;
  if (size == 0) return 0;
  if (!block || !block->bytes || block->size < size) return fail(macParamErr, "write (short block)");
  if (uint64_t(samplesWritten) * frameBytes + size + kHeaderSize + kCloseRoom - 8 > kMaxFormSize) {
    return fail(FcpMediaFileStream::kTooLarge, "write past the 4 GiB of an AIFF file:");
  }
  swapSamples(bytesPerSample, uint64_t(count) * channels, block->bytes);
  int32_t status = stream_.write(block->bytes, size_t(size));
  if (status != 0) return fail(status, "write");
  samplesWritten += count;
  return 0;
}

int32_t FcpAiffExport::WriteMediaData(uintptr_t, uint32_t, uintptr_t, FcpMediaBlock**) { return 0; }

int32_t FcpAiffExport::CloseAudioMedia() {
  if (closed_) return macParamErr;
  closed_ = true;
  if (!opened_) return macParamErr;
  if (stream_.status() != 0) return stream_.finish(0);

  // The sound data chunk holds its offset and block size fields, the
  // offset's zero bytes and the samples; an odd one is followed by a pad
  // byte.
  uint32_t soundSize = uint32_t(stream_.position() - (kSoundChunk + 8));
  if (soundSize & 1) stream_.writeZeros(1);
  // A filler chunk (at least a chunk header) makes the FORM size a
  // multiple of 4096.
  int64_t p = stream_.position();
  uint32_t pad = uint32_t(4096 - (p - 8) % 4096);
  if (pad < 8) pad += 4096;
  uint8_t chunk[8];
  std::memcpy(chunk, "FLLR", 4);
  put32be(chunk + 4, pad - 8);
  stream_.write(chunk, 8);
  stream_.writeZeros(pad - 8);
  int64_t length = stream_.position();

  put32be(header + kFormSize, uint32_t(length - 8));
  put32be(header + kSampleFrames, uint32_t(samplesWritten));
  put32be(header + kSoundChunk + 4, soundSize);
  stream_.patch(kFormSize, header + kFormSize, 4);
  stream_.patch(kSampleFrames, header + kSampleFrames, 4);
  stream_.patch(kSoundChunk + 4, header + kSoundChunk + 4, 4);
  int32_t status = stream_.finish(getSettingOmfColorLabel());
  if (status != 0) return fail(status, "close");
  stream_.noteFinderInfo(context ? context->log : FcpExportContext::instance().log, file.hfsPath());
  return 0;
}
