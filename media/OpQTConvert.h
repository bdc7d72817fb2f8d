#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "media/OpQTRead.h"
#include "platform/media/QtSoundConverter.h"

// The sound reader that decodes: compressed sound (and, when forced, sound
// whose rate the job changes up to 48 kHz) goes through the sound
// converter and comes out as 16-bit samples (8-bit for an 8-bit target) at
// the target rate, 48 kHz at most; sound the reader can take as it is
// stored (uncompressed integers and floats) is read as OpQTRead reads it.
class OpQTConvert : public OpQTRead {
 public:
  OpQTConvert(OpJob* job, bool force, FILE* log);
  ~OpQTConvert() override;

  bool open(OpStack* stack) override;
  bool execute(OpStack* stack) override;
  bool close(OpStack* stack) override;
  // The operation's rate; 48000/1 above 48 kHz.
  Rational rate() override;
  // 8 for an 8-bit target, else 16.
  int32_t bits() override;

  // True when the source's format is decoded rather than read as stored.
  static bool needsConversion(const SoundFormat& format, bool force);

  // The converter's input procedure: the media's samples from the current
  // time, at most the source buffer's size (one packet at a time for
  // variably sized packets).
  static bool fillBufferDataProc(void* state, const uint8_t** data, size_t* bytes, int64_t* frames);

  uint8_t force = 0;
  uint8_t converting = 0;
  std::unique_ptr<QtSoundConverter> converter;
  double outputRate = 0.0;
  // The fill state.
  Handle sourceBuffer;
  const QtMedia* fillMedia = nullptr;
  int64_t currentTime = 0;
  int64_t mediaDuration = 0;
  uint8_t moreData = 0;
  uint8_t variableCompression = 0;
  size_t maxBytes = 0;
  int32_t bytesProduced = 0;
  uint8_t conversionEnded = 0;

 private:
  bool openConverter();
  void padConverted(OpStack* stack, bool fatal);
};
