#pragma once

// A media writer for tests that keeps what a media chain hands it: the
// arguments of the open call, every sound byte and video frame in order,
// the size of each write, and the close calls. Any of its media operations
// can be made to refuse (failOn).

#include <cstdint>
#include <string>
#include <vector>

#include "model/FcpBaseExport.h"

class SampleKeepingExport : public FcpBaseExport {
 public:
  SampleKeepingExport();
  ~SampleKeepingExport() override;

  // The nth call (from 1; 0 for every call) of the named media operation
  // ("OpenAudioMedia", "WriteAudioSamples", "CloseAudioMedia",
  // "OpenVideoMedia", "WriteVideoSamples", "CloseVideoMedia") answers code
  // and is not kept.
  void failOn(const std::string& operation, int nth, int32_t code);

  int32_t OpenAudioMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         uint32_t channelCount, int32_t editRateNumerator, int32_t editRateDenominator,
                         int32_t sampleRateNumerator, int32_t sampleRateDenominator, uint32_t bytesPerSample) override;
  int32_t WriteAudioSamples(uintptr_t masterMob, uint32_t sampleCount, FcpMediaBlock* block) override;
  int32_t CloseAudioMedia() override;
  int32_t OpenVideoMedia(uintptr_t masterMob, uintptr_t trackMob, uintptr_t sourceMob, uint32_t masterSlotId,
                         int32_t rateNumerator, int32_t rateDenominator, const FcpVideoSourceDesc* source) override;
  int32_t WriteVideoSamples(uintptr_t masterMob, uint32_t frameCount, FcpMediaBlock* block) override;
  int32_t CloseVideoMedia() override;

  // The sound as signed integers (16- or 24-bit, as opened).
  std::vector<int32_t> samples() const;
  uint64_t sampleCount() const { return samples_; }

  // The open call's arguments (0 until opened).
  uintptr_t masterMob = 0, trackMob = 0, sourceMob = 0;
  uint32_t slot = 0, channels = 0, bytesPerSample = 0;
  int32_t editRate[2] = {0, 0};
  int32_t sampleRate[2] = {0, 0};
  FcpVideoSourceDesc video;
  int opens = 0, closes = 0;
  // The sample (or frame) count and byte size of every accepted write.
  std::vector<uint32_t> writeCounts;
  std::vector<size_t> writeBytes;
  // The sound bytes, or the frames one after another.
  std::vector<uint8_t> bytes;

 private:
  int32_t begin(const char* operation);
  struct Failure {
    std::string operation;
    int nth;
    int32_t code;
  };
  std::vector<Failure> failures_;
  std::vector<std::pair<std::string, int>> calls_;
  uint64_t samples_ = 0;
};
