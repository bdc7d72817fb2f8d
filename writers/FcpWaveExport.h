#pragma once

#include <cstdint>

#include "model/FcpBaseExport.h"
#include "model/FcpTimecode.h"
#include "share/DFile.h"
#include "writers/FcpMediaFileStream.h"

class FcpExportContext;
class FcpFileInfo;

// Writes one new mono audio media file in Broadcast WAV form (".wav"): a
// 4096-byte header of "fmt ", "bext", "fill" and "data" chunks, then the
// samples as they come (little-endian, no swap). With the setting
// "mediaconvertomfenable" the close leaves the file ready for an OMF 1.x
// media container: a "fill" chunk up to the next 4096-byte boundary and an
// "omfi" chunk header there; PatchAfterEmbeddedOmf then makes the RIFF and
// "omfi" sizes cover the container appended to the file.
//
// The media export of a record makes one per channel and runs the media
// job into it: OpenAudioMedia, WriteAudioSamples, CloseAudioMedia. A file
// that cannot be created or written answers a Mac result code from every
// later operation, and is removed: no half-written file is left.
class FcpWaveExport : public FcpBaseExport {
 public:
  // The 4096 bytes before the samples.
  static const uint32_t kHeaderSize = 4096;
  static const uint32_t kBextSize = 602;

  // record: the media-file record the file is made for (its path names the
  // file in the description, its timecode gives the time reference); not
  // owned. options: the writer's option word.
  FcpWaveExport(FcpExportContext* context, DFile* path, FcpFileInfo* record, int32_t unused, uint32_t options);
  // An unfinished file is removed.
  ~FcpWaveExport() override;

  const char* GetFormatName() override { return "WAVE"; }
  bool IsBigEndianAudio() override { return false; }

  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t reserved,
                         FcpMediaBlock** block) override;
  int32_t CloseAudioMedia() override;

  // After an OMF container was appended to the closed file at path: the
  // RIFF size and the "omfi" chunk's size are set to reach the end of the
  // file. 0, or a Mac result code (no "omfi" chunk, the file cannot be
  // opened, a file past the 32-bit RIFF sizes is refused unchanged).
  int32_t PatchAfterEmbeddedOmf(DFile* path);

  // The time reference of the bext chunk: ceil(start frame x sample rate /
  // edit rate), both rates in canonical form, exactly.
  static uint64_t timeReference(double startFrame, Rational editRate, Rational sampleRate);
  // The header as the open writes it (sizes zero) into out[4096].
  void buildHeader(uint8_t* out);
  // The header's chunks without the bext texts (all zero): RIFF size 4088,
  // "fmt " (PCM, channels, rate, byte rate and block align of
  // bytesPerSample, bits), "bext" of 602 bytes, "fill" up to 4088, "data"
  // of dataSize bytes; into out[4096]. A sound descriptor's WAVE summary is
  // this header.
  static void headerLayout(uint8_t* out, uint16_t channels, uint32_t rate, uint32_t bytesPerSample, uint16_t bits,
                           uint32_t dataSize);

  DFile file;
  FcpFileInfo* record = nullptr;
  uint32_t editRate[2] = {0, 0};
  uint32_t sampleRate[2] = {0, 0};
  int32_t bytesPerSample = 0;
  uint32_t channels = 0;
  int64_t samplesWritten = 0;
  FcpTimecode timecode;
  uint8_t header[kHeaderSize] = {};
  // The file position just after the "omfi" chunk header; 0 when none.
  uint32_t omfiDataStart = 0;

 private:
  int32_t fail(int32_t status, const char* what);

  FcpMediaFileStream stream_;
  bool opened_ = false;
  bool closed_ = false;
  bool omfRoom_ = false;
  // Data bytes the file can take with its close still within the 32-bit
  // RIFF size.
  uint64_t maxDataBytes_ = 0;
};
