#pragma once

#include <cstdint>

// The results of the movie services, as the media readers expect them from
// QuickTime: 0 is success, file errors are the Mac OS codes, the rest are
// the movie toolbox's and the sound converter's codes.
enum QtResult : int32_t {
  qtNoErr = 0,
  qtEofErr = -39,             // the file ends before the data it names
  qtIoErr = -36,              // any other read error
  qtFileNotFound = -43,
  qtParamErr = -50,           // a bad argument, or a buffer too small for one sample
  qtMemFullErr = -108,
  qtBadFormat = -206,         // a sound format no decoder here reads
  qtInvalidTrack = -2009,     // no track of the kind asked for
  qtBadMovie = -2010,         // a movie whose tables contradict themselves
  qtNoMoreSamples = -2015,    // a time at or past the end of the media
  qtBadSampleNumber = -2037,  // a sample number outside the media
  qtNotAMovie = -2048,        // neither a movie nor a sound file the importers know
  qtAccessDenied = -5000,
  qtCodecErr = -8960,         // the decoder failed
};

// The result of a failed open(2) or read: -43 for a missing file, -5000 for
// one that may not be read, else the Mac OS code of the error.
int32_t qtErrorFromErrno(int err);
