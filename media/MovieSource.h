#pragma once

#include <cstdint>
#include <cstdio>

#include "media/Handle.h"

class DFile;

// The four-char code of a text ('fl32', 'twos'), high byte first.
constexpr uint32_t fourCharCode(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The objects of the platform's movie reader that an opened source holds;
// the readers define them.
class QtMovie;
class QtTrack;
class QtMedia;

// The sound format of a track, as its sound description gives it.
struct SoundFormat {
  uint32_t descriptionSize = 0;
  uint32_t format = 0;  // four-char code: 'twos', 'sowt', 'in24', 'fl32', 'lpcm' ...
  int16_t version = 0;
  int16_t compressionId = 0;
  int16_t channels = 0;
  int16_t sampleSize = 0;
  uint32_t sampleRate[2] = {0, 0};
  int16_t bitsInUse = 0;
  uint8_t needsSwap = 0;  // big-endian samples, to be swapped to native
  // The format-specific flags of a version-2 description (bit 0x1: the
  // samples are floating point, as for 'lpcm' floats); 0 otherwise.
  uint32_t formatFlags = 0;
};

// True when 32-bit samples of this format are floats: 'fl32', or 'lpcm'
// with the float flag of its description. Every other 32-bit format holds
// signed integers.
bool soundFormatIsFloat(const SoundFormat& format);

// The first image description of a video track: 86 bytes as the file
// stores them (big-endian), read through the accessors below.
struct ImageDescription {
  uint8_t bytes[86] = {};

  uint32_t codec() const { return be32(4); }  // cType
  int32_t width() const { return be16(32); }
  int32_t height() const { return be16(34); }
  int32_t dataSize() const { return static_cast<int32_t>(be32(44)); }  // 0 when frames vary
  int32_t depth() const { return static_cast<int16_t>(be16(82)); }

 private:
  uint32_t be32(int at) const {
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
  }
  uint16_t be16(int at) const { return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]); }
};

// An opened media file as the readers share it: the movie, the chosen track
// and media, the rate, size and position of its samples, its sound or image
// description and the first error met. Every packet of a chain points at
// one (the start packet at the runner's scratch record, which the first
// operation fills when it opens). A new record is zeroed.
struct MovieSource {
  QtMovie* movie = nullptr;
  QtTrack* track = nullptr;
  QtMedia* media = nullptr;
  // Sound: the sample rate; video: the frame rate.
  uint32_t rate[2] = {0, 0};
  int32_t bits = 0;  // 0 for video
  int32_t sampleCount = 0;  // media samples; readers keep the count still to deliver
  uint8_t singleSample = 0;  // a still
  int32_t mediaDuration = 0;
  int32_t trackDuration = 0;
  int32_t timeScale = 0;
  int32_t trackCount = 0;
  int32_t channels = 0;      // of the chosen sound track (1 for video)
  int32_t channelIndex = 0;  // the wanted channel within that track, from 0
  int32_t trackIndex = 0;    // from 1, among the tracks of its type
  int32_t frameIndex = 0;    // video: current frame relative to the start sample
  int32_t startSample = 0;
  int32_t position = 0;  // media time of the next read
  int32_t startTime = 0;
  int32_t sampleTime = 0;
  int32_t sampleDuration = 0;
  int32_t trackSampleDuration = 0;
  Handle dataHandle;  // in-memory data of an imported sound file
  uint8_t needsSwap = 0;
  SoundFormat soundFormat;
  ImageDescription imageDescription;
  Handle waveAtom;  // the sound description's 'wave' extension, or null
  int16_t lastError = 0;
};

// What openMovieSource opens a file for.
enum MovieSourceKind : int32_t {
  MovieSourceVideo = 1,
  MovieSourceSound = 2,
};

// Opens a media file for a reader: the movie (a movie file, or a WAV or
// AIFF file imported as one), the track of the wanted channel (sound:
// channels count from 1 across every sound track in order; video: the first
// video track) and its media, with their rate, size, durations, position
// and description. 0, or 1100 with lastError set: -43 for a missing file,
// -5000 for one that may not be read, else the movie toolbox's error. A
// video file without video opens with no track.
int32_t openMovieSource(DFile* file, MovieSource* source, int32_t channel, int32_t kind, FILE* log);
// The same for a media path as the host's XML gives it (a POSIX path or the
// Mac's colon form), found under the media roots when it is not there.
int32_t openMovieSourceAtPath(const char* path, MovieSource* source, int32_t channel, int32_t kind, FILE* log);
// Disposes the movie, the data handle and the 'wave' copy and clears them;
// 0.
int32_t closeMovieSource(MovieSource* source);
// Reads up to count samples (at most 10,000,000 bytes) from the position
// into the Handle (grown when it is too small for them) and moves the
// position past them: 0, or the error (-2015 at the end of the media) with
// bytes and samples 0. The first error is kept in lastError.
int32_t readAudioSamples(MovieSource* source, int32_t count, Handle* data, int32_t* bytes, int32_t* samples,
                         FILE* log);
// Reads the frame at startSample + frameIndex + 1 into the Handle, resized
// to fit it: 0 and one frame, or the error (-2037 or -2015 past the end)
// with bytes and frames 0.
int32_t readVideoFrame(MovieSource* source, int32_t count, Handle* data, int32_t* bytes, int32_t* frames, FILE* log);
