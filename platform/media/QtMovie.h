#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/QtDataFile.h"
#include "platform/media/QtTrack.h"

// A movie opened from a file: its time scale and duration, its tracks in
// file order, and the file its samples are read from. A QuickTime or MPEG-4
// file (.mov, .qt, .mp4, .m4a) is read by its atoms; a WAV, AIFF or AIFF-C
// file is imported as a movie of one sound track (known by its "RIFF" or
// "FORM" header, whatever its name).
class QtMovie {
 public:
  // Opens the file read-only: 0 and the movie, or -43 (missing), -5000 (not
  // readable), -2048 (neither a movie nor a sound file known here), -2010
  // (a movie whose tables contradict themselves), or another file error.
  static int32_t open(const char* posixPath, std::unique_ptr<QtMovie>* movie);
  ~QtMovie();
  QtMovie(const QtMovie&) = delete;
  QtMovie& operator=(const QtMovie&) = delete;

  uint32_t timeScale() const { return timeScale_; }
  int64_t duration() const { return duration_; }
  int32_t trackCount() const { return static_cast<int32_t>(tracks_.size()); }
  // Tracks from 1, in file order; null beyond the count.
  const QtTrack* track(int32_t index) const;
  // The index-th (from 1) track of a media type ('soun', 'vide'); null when
  // there are fewer.
  const QtTrack* indTrackOfType(int32_t index, uint32_t type) const;
  int32_t trackCountOfType(uint32_t type) const;
  // The movie's box: the largest picture of its video tracks.
  int32_t boxWidth() const;
  int32_t boxHeight() const;
  // A sound file imported as a movie (not a movie file).
  bool imported() const { return imported_; }
  const QtDataFile& file() const { return file_; }

 private:
  friend class QtAtomReader;
  friend class QtSoundFileImporter;
  QtMovie();

  QtDataFile file_;
  uint32_t timeScale_ = 0;
  int64_t duration_ = 0;
  bool imported_ = false;
  std::vector<std::unique_ptr<QtTrack>> tracks_;
};
