/*
 * Adapts a virtual interface to existing header readers, passing arguments and results through
 * unchanged and keeping no state.
 */
#include "media/MediaSoundFileProbe.h"

#include "media/SoundFileProbes.h"
#include "share/DFile.h"

// The leading :: reaches the free function; without it the method would call itself without end.
int32_t MediaSoundFileProbe::probeAiff(DFile* file, bool* isAiff, bool* notIff) {
  return ::probeAiff(file, isAiff, notIff);
}

int32_t MediaSoundFileProbe::readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames) {
  return ::readAiffFormat(file, rate, bits, frames);
}

int32_t MediaSoundFileProbe::isWave(DFile* file, bool* isWave, bool* notRiff) {
  return DFile::isWave(file, isWave, notRiff);
}

int32_t MediaSoundFileProbe::readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log) {
  return DFile::readWaveInfo(file, rate, bits, frames, log);
}
