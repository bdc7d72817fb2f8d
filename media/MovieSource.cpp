/*
 * Opens a media file into a MovieSource record, then reads sound blocks or single video frames
 * through it. Opening picks one track, fills in its format, rate and timing, and leaves the movie
 * owned by the record until closeMovieSource. Sound reads run on from position, which each
 * successful read moves forward; video reads are addressed by startSample and frameIndex instead.
 * Failures go through keepError, so lastError keeps the first cause while later ones only show in
 * the return value.
 */
#include "media/MovieSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "media/SoundDescriptions.h"
#include "model/FcpMediaRoots.h"
#include "platform/media/QtBytes.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtMovie.h"
#include "share/DFile.h"
#include "share/Plog.h"
#include "share/Rates.h"

namespace {

constexpr int32_t kOpenFailed = 1100;
constexpr size_t kReadLimit = 10000000;

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647. The lower bound is
// -0x7FFFFFFF, so a result can always be negated.
int32_t clamp32(int64_t v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int32_t>(v);
}

// A later error never replaces an earlier one. The field has 16 bits, so lower codes are pinned:
// -50000 is kept as -32768.
void keepError(MovieSource* source, int32_t err) {
  if (source->lastError == 0 && err != 0) source->lastError = static_cast<int16_t>(err < -32768 ? -32768 : err);
}

int32_t failWith(MovieSource* source, int32_t err) {
  keepError(source, err);
  return kOpenFailed;
}

// Euclid's method; with b zero it returns a, so it is 0 only when both are 0.
uint32_t gcd(uint32_t a, uint32_t b) {
  while (b) {
    uint32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The rest of the track's data: durations, counts, where its media starts
// to play and the length of its samples.
void readTrackData(MovieSource* source, const QtTrack* track, FILE* log) {
  const QtMedia& media = track->media();
  source->track = const_cast<QtTrack*>(track);
  source->media = const_cast<QtMedia*>(&media);
  source->trackDuration = clamp32(track->duration());
  if (source->trackDuration < 1) plog(log, "** trk %d bad duration %d\n", source->trackIndex, source->trackDuration);
  source->mediaDuration = clamp32(media.duration());
  source->sampleCount = clamp32(media.sampleCount());
  source->singleSample = media.sampleCount() == 1 ? 1 : 0;

  int64_t first = 0, firstLength = 0;
  int64_t mediaTime = -1;
  // When no interesting time is found, mediaTime stays -1 and takes the same path as a failed
  // mapping: a log line and a start at 0.
  if (track->firstInterestingTime(&first, &firstLength)) mediaTime = track->trackTimeToMediaTime(first);
  source->trackSampleDuration = clamp32(firstLength);
  if (mediaTime < 0) {
    plog(log, "** track time to media failed; %d\n", clamp32(mediaTime));
    mediaTime = 0;
  }
  source->startTime = clamp32(mediaTime);
  source->position = source->startTime;
  // Samples are numbered from 1. When the first has no usable length, the duration found on the
  // track side stands in for it.
  int64_t length = media.durationOfSample(1);
  if (length <= 0) {
    plog(log, "** 1st media sample time failed %d\n", wholeInt(qtBadSampleNumber));
    length = source->trackSampleDuration;
  }
  source->sampleDuration = clamp32(length);
  // Counts whole samples before the start, taking them all to be as long as the first: start 2002
  // with duration 1001 gives 2. The test avoids a division by zero.
  source->startSample = source->sampleDuration > 0 ? source->startTime / source->sampleDuration : 0;
}

}  // namespace

// The flag bit counts for 'lpcm' alone, and the sample size is not looked at; callers apply the
// answer to 32-bit samples.
bool soundFormatIsFloat(const SoundFormat& format) {
  if (format.format == fourCharCode("fl32")) return true;
  return format.format == fourCharCode("lpcm") && (format.formatFlags & 0x1) != 0;
}

int32_t openMovieSource(DFile* file, MovieSource* source, int32_t channel, int32_t kind, FILE* log) {
  if (!source) return kOpenFailed;
  if (!file) return failWith(source, qtFileNotFound);
  std::string path = file->posixPath();
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    // An empty path never reaches stat, so errno would be stale there. Otherwise errno is read at
    // once, before the log call could change it.
    int32_t err = path.empty() ? qtFileNotFound : qtErrorFromErrno(errno);
    keepError(source, err);
    plog(log, "** failed to find mov %d\n", err);
    return kOpenFailed;
  }
  // A sound file that is not a movie (WAV, AIFF) is imported as one; the
  // movie reader tells them by their headers.
  std::unique_ptr<QtMovie> movie;
  int32_t err = QtMovie::open(path.c_str(), &movie);
  if (err != qtNoErr) {
    keepError(source, err);
    // This only picks the wording of the log line; the kept error and the answer are the same
    // either way.
    bool fileError = err == qtFileNotFound || err == qtAccessDenied || (err > -100 && err < 0);
    plog(log, fileError ? "** failed to open mov %d\n" : "** mov open failed %d\n", err);
    return kOpenFailed;
  }
  // From here the record owns the movie, even if a later step fails, so closeMovieSource is needed
  // after a failed open too. The record must not already hold a movie, as its pointer is
  // overwritten.
  source->movie = movie.release();
  source->trackCount = source->movie->trackCount();
  source->timeScale = static_cast<int32_t>(source->movie->timeScale() > 0x7FFFFFFF ? 0x7FFFFFFF : source->movie->timeScale());

  if (kind == MovieSourceVideo) {
    source->channels = 1;
    source->trackIndex = 1;
    const QtTrack* track = source->movie->indTrackOfType(1, qtFourCC("vide"));
    // A file without video still counts as opened. On a new record media stays null, which makes a
    // later readVideoFrame answer qtParamErr.
    if (!track) return 0;
    const QtMedia& media = track->media();
    copySampleDescription(&media, source->imageDescription.bytes);
    // A rate the caller has already filled in is kept; it is derived only when either half is 0.
    if (source->rate[0] == 0 || source->rate[1] == 0) {
      // The media's own time scale over the length of one of its frames.
      int64_t frames = media.sampleCount();
      // The average frame length in whole units, at least 1 so that the denominator is never 0.
      // With time scale 600, 100 frames and duration 2500, the length is 25, the common divisor 25
      // and the rate 24/1.
      int64_t length = frames > 0 ? media.duration() / frames : 0;
      if (length < 1) length = 1;
      uint32_t scale = media.timeScale();
      uint32_t unit = static_cast<uint32_t>(std::min<int64_t>(length, 0xFFFFFFFFll));
      uint32_t common = gcd(scale, unit);
      source->rate[0] = common ? scale / common : scale;
      source->rate[1] = common ? unit / common : 1;
    }
    readTrackData(source, track, log);
    return 0;
  }

  // Sound: the channels of every sound track, counted in track order.
  int32_t firstChannel = 1;
  int32_t index = 1;
  const QtTrack* track = nullptr;
  // Each track covers the channels from firstChannel on. With a stereo track followed by a mono
  // one, channel 3 skips the first track and gives trackIndex 2, channelIndex 0. A format that
  // can't be read fails the open, even if the wanted channel lies in a later track.
  for (;; ++index) {
    const QtTrack* candidate = source->movie->indTrackOfType(index, qtFourCC("soun"));
    if (!candidate) break;
    SoundFormat format;
    Handle wave;
    err = readSoundFormat(&candidate->media(), &wave, &format);
    if (err != 0) {
      plog(log, "** failed to find desc %d\n", err);
      return failWith(source, err);
    }
    // A negative count is taken as 0, so it can't move firstChannel back.
    int32_t channels = format.channels > 0 ? format.channels : 0;
    if (channel >= firstChannel && channel < firstChannel + channels) {
      track = candidate;
      source->trackIndex = index;
      source->channels = channels;
      source->channelIndex = channel - firstChannel;
      source->rate[0] = format.sampleRate[0];
      source->rate[1] = format.sampleRate[1];
      source->bits = format.sampleSize;
      source->needsSwap = format.needsSwap;
      source->soundFormat = format;
      // The break passes over the dispose below, which is for skipped tracks; this handle is
      // disposed by closeMovieSource.
      source->waveAtom = wave;
      break;
    }
    wave.dispose();
    firstChannel += channels;
  }
  if (!track) {
    err = qtInvalidTrack;
    keepError(source, err);
    plog(log, "** failed chan[%d], last chan[%d]  %d\n", channel, index - 1, err);
    return kOpenFailed;
  }
  readTrackData(source, track, log);
  return 0;
}

int32_t openMovieSourceAtPath(const char* path, MovieSource* source, int32_t channel, int32_t kind, FILE* log) {
  // The DFile may end with this call, because opening takes only its path.
  DFile file = resolvedMediaFile(path);
  return openMovieSource(&file, source, channel, kind, log);
}

// Track and media are cleared along with the movie they came from. lastError and the numeric
// fields stay, so the cause of a failure can still be read after closing.
int32_t closeMovieSource(MovieSource* source) {
  if (!source) return 0;
  delete source->movie;
  source->movie = nullptr;
  source->track = nullptr;
  source->media = nullptr;
  source->dataHandle.dispose();
  source->dataHandle = Handle();
  source->waveAtom.dispose();
  source->waveAtom = Handle();
  return 0;
}

// The counts are zeroed before any check, so bytes and samples must not be null even when the
// source is.
int32_t readAudioSamples(MovieSource* source, int32_t count, Handle* data, int32_t* bytes, int32_t* samples,
                         FILE* log) {
  *bytes = 0;
  *samples = 0;
  if (!source || !source->media || !data) return qtParamErr;
  const QtMedia& media = *source->media;
  int32_t err = qtNoErr;
  if (count <= 0) {
    err = qtParamErr;
  } else {
    int64_t start = 0, length = 0;
    int64_t n = media.sampleAtDecodeTime(source->position, &start, &length);
    if (n == 0) {
      err = qtNoMoreSamples;
    } else {
      // The byte limit wins over count: 3,000,000 samples of 4 bytes ask for 12,000,000 and get
      // 10,000,000. A Handle that is already larger is not shrunk, so use bytes, not its size, for
      // the length of the data.
      size_t want = std::min<size_t>(static_cast<size_t>(count) * media.sizeOfSample(n), kReadLimit);
      if (data->size() < want && !data->setSize(want)) err = qtMemFullErr;
      if (err == qtNoErr) {
        size_t got = 0;
        int64_t read = 0, firstTime = 0, duration = 0;
        err = media.readSamples(source->position, std::min(data->size(), kReadLimit), count, data->bytes(), &got,
                                &read, &firstTime, &duration);
        if (err == qtNoErr) {
          *bytes = static_cast<int32_t>(got);
          *samples = static_cast<int32_t>(read);
          source->sampleTime = clamp32(firstTime);
          // Moves on by what was read, not by what was asked: 512 samples of duration 1 read from
          // time 1000 give 1512. After an error the position is unchanged.
          source->position = clamp32(firstTime + read * duration);
          return 0;
        }
      }
    }
  }
  keepError(source, err);
  // Reaching the end is normal and is not logged, though lastError records it if it was still 0.
  if (err != qtNoMoreSamples) plog(log, "** qt read err:%d\n", err);
  return err;
}

// The count is ignored and frameIndex is not advanced here; until the caller changes it, the same
// frame is read again.
int32_t readVideoFrame(MovieSource* source, int32_t, Handle* data, int32_t* bytes, int32_t* frames, FILE* log) {
  *bytes = 0;
  *frames = 0;
  if (!source || !source->media || !data) return qtParamErr;
  const QtMedia& media = *source->media;
  // The start sample counts from 0 and media samples from 1, hence the added 1: startSample 2 and
  // frameIndex 0 read sample 3.
  int64_t number = static_cast<int64_t>(source->startSample) + source->frameIndex + 1;
  int64_t decodeTime = media.decodeTimeOfSample(number);
  int32_t err = qtNoErr;
  int64_t sample = 0;
  if (decodeTime < 0) {
    err = qtBadSampleNumber;
  } else {
    sample = media.sampleAtDecodeTime(decodeTime);
    if (sample == 0) err = qtNoMoreSamples;
  }
  if (err == qtNoErr) {
    // The sample's size first, then the Handle made to fit it.
    size_t size = media.sizeOfSample(sample);
    // A null Handle gets at least one byte even for an empty sample; the next test then brings it
    // to the exact size.
    if (data->isNull()) *data = Handle::allocate(size ? size : 1, false);
    if (!data->valid() || (data->size() != size && !data->setSize(size))) err = qtMemFullErr;
    size_t got = 0;
    if (err == qtNoErr) err = media.readSample(sample, data->bytes(), data->size(), &got);
    if (err == qtNoErr) {
      *bytes = static_cast<int32_t>(got);
      *frames = 1;
      source->sampleTime = clamp32(decodeTime);
      // Kept up to date for the record only; the next frame is not chosen by it.
      source->position = clamp32(decodeTime + source->sampleDuration);
      return 0;
    }
  }
  keepError(source, err);
  if (err != qtBadSampleNumber && err != qtNoMoreSamples) {
    plog(log, "** qt read err:%d (%d, %d)\n", err, clamp32(number), clamp32(decodeTime));
  }
  return err;
}
