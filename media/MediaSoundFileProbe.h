#pragma once

#include "model/FcpSoundFileProbe.h"

// The media-file records' probes of referenced sound files, on the AIFF
// readers (SoundFileProbes.h) and DFile's WAV readers.
class MediaSoundFileProbe : public FcpSoundFileProbe {
 public:
  int32_t probeAiff(DFile* file, bool* isAiff, bool* notIff) override;
  int32_t readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames) override;
  int32_t isWave(DFile* file, bool* isWave, bool* notRiff) override;
  int32_t readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log) override;
};
