#pragma once
// The QTMD codec: the program's own codec of the OMF toolkit for picture media kept in
// QuickTime movies ("QTMD" descriptors, a class under "DIDD"). The composition writer
// registers it in every session; the toolkit then calls its entry and procedures when it
// registers, describes, opens, inspects or closes media of that class.
//
// What it needs of a movie (box, time scale, duration, track counts) comes from a movie
// reader set with qtmdSetMovieReader; without one no movie is made and only the file's
// Finder type is read.

#include <cstdint>

#include "sdk/omf/OMFCodec.h"

omfErr_t qtmdCodecEntry(omfCodecMessage_t message, void* parameters);

// What the codec reads of a movie.
struct QtmdMovieFacts {
  int32_t top, left, bottom, right;  // the movie's box
  int32_t timeScale;                 // units per second
  int64_t duration;                  // in the time scale
  int32_t videoTracks;
  int32_t soundTracks;
};

// Makes a movie of the file at the path: 0 and the facts, or a QuickTime error code when
// the file holds no movie.
typedef int (*QtmdMovieReader)(const char* path, QtmdMovieFacts* facts);
// The reader the codec uses (null: none); the one before is answered.
QtmdMovieReader qtmdSetMovieReader(QtmdMovieReader reader);

// The name the codec describes itself with (the misspelling is the codec's own).
extern const char* const kQtmdCodecName;
