#pragma once

#include <cstdint>
#include <cstdio>

class DFile;

// The readers of sound-file headers that the media-file records use to
// check referenced sound files in the mob phase: AIFF and AIFF-C by their
// "FORM" header and "COMM" chunk, WAV by its "RIFF" header and "fmt " and
// "data" chunks. The media layer installs the real probes; tests install
// fakes. Results are Mac OS codes: 0, -50 (wrong extension, unreadable),
// -43 (cannot be opened).
class FcpSoundFileProbe {
 public:
  virtual ~FcpSoundFileProbe();

  // isAiff: "FORM" with "AIFF" or "AIFC"; notIff: no "FORM".
  virtual int32_t probeAiff(DFile* file, bool* isAiff, bool* notIff);
  virtual int32_t readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames);
  // isWave: "RIFF" with "WAVE"; notRiff: no "RIFF".
  virtual int32_t isWave(DFile* file, bool* isWave, bool* notRiff);
  // frames stays 0 when the file has no "data" chunk.
  virtual int32_t readWaveInfo(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames, FILE* log);

  // The probe in use: the installed one, else one that recognises no file
  // (every call answers -50 and sets nothing).
  static FcpSoundFileProbe& installed();
  // Installs a probe (null: back to the built-in one); returns the previous
  // one. The probe is not owned.
  static FcpSoundFileProbe* install(FcpSoundFileProbe* probe);
};
