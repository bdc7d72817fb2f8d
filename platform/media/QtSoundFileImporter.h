#pragma once

#include <cstddef>
#include <cstdint>

class QtMovie;

// Makes a WAV, AIFF or AIFF-C file a movie of one sound track, as the movie
// toolbox's importers do for system sound files: the sound data is one
// chunk of the file, described by a sound description of the format the
// file's header names.
//
// WAV (by its format tag, or its sub-format for 0xFFFE): integer samples as
// 'raw ' (8 bits, offset binary), 'sowt' (16), 'in24' (24) and 'in32' (32),
// floats as 'fl32' and 'fl64', the 24, 32-bit and float formats with a
// little-endian 'enda' atom; 'ulaw' and 'alaw'; any other tag as 'ms' and
// the tag, its blocks as packets and its format chunk kept in the
// description's 'wave' atom for the decoder. AIFF: 'twos'. AIFF-C: its
// compression type ('NONE' as 'twos').
class QtSoundFileImporter {
 public:
  // "RIFF" with "WAVE", or "FORM" with "AIFF" or "AIFC", in the first 12
  // bytes.
  static bool recognises(const uint8_t* head, size_t size);
  // Fills the movie from its opened file: 0, or -2048 when its header or
  // format cannot be described (no format chunk, no channels, no rate, a
  // compression type not known here).
  static int32_t import(QtMovie* movie);

  // The most chunks walked before the sound data is given up.
  static constexpr int kChunkLimit = 100000;

 private:
  struct Layout;
  static int32_t importWave(QtMovie* movie);
  static int32_t importAiff(QtMovie* movie);
  static int32_t makeTrack(QtMovie* movie, const Layout& layout);
};
