#pragma once

#include <cstdint>
#include <vector>

#include "platform/media/QtMedia.h"

// One track of a movie: its type, duration in the movie's time scale, its
// picture size, the edit list that places its media on the movie's time
// line, and its media.
class QtTrack {
 public:
  struct Edit {
    int64_t duration;   // in the movie's time scale
    int64_t mediaTime;  // in the media's time scale; -1 for an empty edit
    int32_t rate;       // 16.16; 0x10000 plays at normal speed
    int64_t start;      // where the edit starts in the movie
  };

  uint32_t id() const { return id_; }
  uint32_t type() const { return media_.handlerType(); }  // 'soun', 'vide', ...
  bool enabled() const { return enabled_; }
  int64_t duration() const { return duration_; }
  // The picture size (whole pixels); 0 for sound.
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<Edit>& edits() const { return edits_; }
  const QtMedia& media() const { return media_; }

  // The media time that plays at a time of the track (movie time scale); -1
  // inside an empty edit, before 0 or at and after the track's end.
  int64_t trackTimeToMediaTime(int64_t time) const;
  // The first time of the track at which a media sample plays (an edit's
  // start counts, so a track that plays from 0 answers 0), with the length
  // of that sample in the movie's time scale; false when no media plays.
  bool firstInterestingTime(int64_t* time, int64_t* sampleDuration) const;

 private:
  friend class QtAtomReader;
  friend class QtSoundFileImporter;

  // Edits as read: their starts added; without an edit list the media plays
  // once from the track's start.
  void finishEdits();
  // The time scaled from one time scale to another, rounded down.
  static int64_t rescale(int64_t time, uint32_t from, uint32_t to);

  uint32_t id_ = 0;
  bool enabled_ = true;
  int64_t duration_ = 0;
  int32_t width_ = 0, height_ = 0;
  uint32_t movieTimeScale_ = 0;
  std::vector<Edit> edits_;
  QtMedia media_;
};
