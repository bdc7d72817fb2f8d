#pragma once

#include "sdk/omf/qtmd/QtmdCodec.h"

// The QTMD codec's movie reader: the movie reader of platform/media opens
// the file (a movie file, or a sound file imported as one) and answers its
// box (the largest picture of its video tracks, from 0, 0), time scale,
// duration and the counts of its video and sound tracks. 0, or the movie
// reader's error (-43 for a missing file, -2048 for a file that holds no
// movie, ...).
int qtmdMovieFacts(const char* path, QtmdMovieFacts* facts);
