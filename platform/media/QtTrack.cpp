/*
 * Maps times on a track to times in its media through the edit list, or straight from 0 when that
 * list is empty. finishEdits() must run before the lookups, which read the starts it sums up.
 * Movie and media count in their own time scales, so times cross between them through rescale().
 */
#include "platform/media/QtTrack.h"

int64_t QtTrack::rescale(int64_t time, uint32_t from, uint32_t to) {
  if (from == 0) return 0;
  if (from == to) return time;
  __int128 scaled = static_cast<__int128>(time) * to;
  __int128 q = scaled / from;
  // Integer division truncates toward zero, so a negative inexact result goes one lower: -1 from
  // scale 3 to scale 1 gives 0, then -1.
  if (scaled % from != 0 && scaled < 0) --q;  // toward minus infinity
  return static_cast<int64_t>(q);
}

void QtTrack::finishEdits() {
  int64_t at = 0;
  for (Edit& edit : edits_) {
    edit.start = at;
    if (edit.duration > 0) at += edit.duration;
  }
}

int64_t QtTrack::trackTimeToMediaTime(int64_t time) const {
  if (time < 0) return -1;
  if (edits_.empty()) {
    if (time >= duration_ && duration_ > 0) return -1;
    int64_t media = rescale(time, movieTimeScale_, media_.timeScale());
    return media < media_.duration() ? media : -1;
  }
  for (const Edit& edit : edits_) {
    if (edit.duration <= 0 || time < edit.start || time >= edit.start + edit.duration) continue;
    if (edit.mediaTime < 0) return -1;
    // Edits at a rate of their own (a slowed or frozen segment) are read at
    // the rate of the media: the readers move through media time.
    return edit.mediaTime + rescale(time - edit.start, movieTimeScale_, media_.timeScale());
  }
  return -1;
}

bool QtTrack::firstInterestingTime(int64_t* time, int64_t* sampleDuration) const {
  int64_t start = 0, mediaTime = 0;
  bool found = false;
  if (edits_.empty()) {
    found = media_.sampleCount() > 0;
  } else {
    for (const Edit& edit : edits_) {
      if (edit.duration <= 0 || edit.mediaTime < 0) continue;
      start = edit.start;
      mediaTime = edit.mediaTime;
      found = true;
      break;
    }
  }
  if (!found) return false;
  int64_t sampleStart = 0, length = 0;
  if (!media_.sampleAtDecodeTime(mediaTime, &sampleStart, &length)) return false;
  *time = start;
  *sampleDuration = rescale(length, media_.timeScale(), movieTimeScale_);
  // A short sample can round down to 0: 1 tick at 44100 becomes 0 at 600 and is reported as 1.
  if (*sampleDuration < 1) *sampleDuration = 1;
  return true;
}
