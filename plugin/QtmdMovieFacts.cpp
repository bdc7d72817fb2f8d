/*
 * Copies an open movie's box, clamped time scale, duration and track counts into the codec's
 * record; a failed open returns its error before the record is touched.
 */
#include "plugin/QtmdMovieFacts.h"

#include <memory>

#include "platform/media/QtBytes.h"
#include "platform/media/QtMovie.h"

int qtmdMovieFacts(const char* path, QtmdMovieFacts* facts) {
  std::unique_ptr<QtMovie> movie;
  int32_t err = QtMovie::open(path, &movie);
  if (err != 0) return err;
  *facts = QtmdMovieFacts{};
  facts->top = 0;
  facts->left = 0;
  facts->bottom = movie->boxHeight();
  facts->right = movie->boxWidth();
  // Clamps to the signed maximum, so 0x80000000 is stored as 0x7FFFFFFF.
  facts->timeScale = static_cast<int32_t>(movie->timeScale() > 0x7FFFFFFF ? 0x7FFFFFFF : movie->timeScale());
  facts->duration = movie->duration();
  facts->videoTracks = movie->trackCountOfType(qtFourCC("vide"));
  facts->soundTracks = movie->trackCountOfType(qtFourCC("soun"));
  return 0;
}
