/*
 * Turns a file into a movie object. open looks at the first bytes, lets either the sound importer
 * or the atom reader build the movie from the file, and hands it over when that worked. Afterwards
 * tracks are found by number from 1, in file order, or by media type.
 */
#include "platform/media/QtMovie.h"

#include <algorithm>

#include "platform/media/QtAtomReader.h"
#include "platform/media/QtErrors.h"
#include "platform/media/QtSoundFileImporter.h"

QtMovie::QtMovie() = default;
QtMovie::~QtMovie() = default;

int32_t QtMovie::open(const char* posixPath, std::unique_ptr<QtMovie>* movie) {
  movie->reset();
  std::unique_ptr<QtMovie> made(new QtMovie());
  int32_t err = made->file_.open(posixPath);
  if (err != qtNoErr) return err;
  uint8_t head[12] = {};
  int64_t got = made->file_.readSome(0, head, sizeof head);
  if (got < 0) return qtIoErr;
  // A file shorter than 12 bytes passes just the bytes it has. What the importer does not
  // recognise goes to the atom reader, which then decides.
  if (QtSoundFileImporter::recognises(head, static_cast<size_t>(got))) {
    err = QtSoundFileImporter::import(made.get());
    made->imported_ = true;
  } else {
    err = QtAtomReader::read(made.get());
  }
  if (err != qtNoErr) return err;
  *movie = std::move(made);
  return qtNoErr;
}

const QtTrack* QtMovie::track(int32_t index) const {
  if (index < 1 || index > trackCount()) return nullptr;
  return tracks_[static_cast<size_t>(index - 1)].get();
}

const QtTrack* QtMovie::indTrackOfType(int32_t index, uint32_t type) const {
  if (index < 1) return nullptr;
  int32_t seen = 0;
  for (const auto& t : tracks_) {
    // seen grows on tracks of the wanted type alone, as && skips ++seen for the others.
    if (t->type() == type && ++seen == index) return t.get();
  }
  return nullptr;
}

int32_t QtMovie::trackCountOfType(uint32_t type) const {
  return static_cast<int32_t>(std::count_if(tracks_.begin(), tracks_.end(),
                                            [type](const std::unique_ptr<QtTrack>& t) { return t->type() == type; }));
}

int32_t QtMovie::boxWidth() const {
  int32_t w = 0;
  for (const auto& t : tracks_) w = std::max(w, t->width());
  return w;
}

int32_t QtMovie::boxHeight() const {
  int32_t h = 0;
  for (const auto& t : tracks_) h = std::max(h, t->height());
  return h;
}
