#pragma once

#include <cstdint>

#include "model/FcpBaseExport.h"
#include "model/FcpTimecode.h"
#include "share/DFile.h"
#include "writers/FcpMediaFileStream.h"

class FcpExportContext;
class FcpFileInfo;

// Writes one new mono audio media file in AIFF-C form (".aif"): a
// 4096-byte header of "bext", "COMM" and "SSND" chunks (the sound data's
// offset field puts the first sample at byte 4096), then the samples
// big-endian. The close ends the file with a "FLLR" chunk that makes the
// FORM size a multiple of 4096; an OMF 1.x media container may follow the
// FORM afterwards.
//
// The media export of a record makes one per channel and runs the media
// job into it: OpenAudioMedia, WriteAudioSamples, CloseAudioMedia. A file
// that cannot be created or written answers a Mac result code from every
// later operation, and is removed: no half-written file is left.
class FcpAiffExport : public FcpBaseExport {
 public:
  static const uint32_t kHeaderSize = 4096;
  static const uint32_t kBextSize = 604;

  // record: the media-file record the file is made for (only its timecode
  // is kept); not owned. options: the writer's option word.
  FcpAiffExport(FcpExportContext* context, DFile* path, FcpFileInfo* record, int32_t unused, uint32_t options);
  // An unfinished file is removed.
  ~FcpAiffExport() override;

  const char* GetFormatName() override { return "AIF"; }
  bool IsBigEndianAudio() override { return true; }

  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  // The samples come little-endian and are swapped in the caller's block
  // before they are written.
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t WriteMediaData(uintptr_t masterMob, uint32_t sampleCount, uintptr_t reserved,
                         FcpMediaBlock** block) override;
  int32_t CloseAudioMedia() override;

  // The header as the open writes it (sizes zero) into out[4096].
  void buildHeader(uint8_t* out);

  DFile file;
  uint32_t editRate[2] = {0, 0};
  uint32_t sampleRate[2] = {0, 0};
  int32_t bytesPerSample = 0;
  uint32_t channels = 0;
  int64_t samplesWritten = 0;
  FcpTimecode timecode;
  uint8_t header[kHeaderSize] = {};

 private:
  int32_t fail(int32_t status, const char* what);

  FcpMediaFileStream stream_;
  bool opened_ = false;
  bool closed_ = false;
};
