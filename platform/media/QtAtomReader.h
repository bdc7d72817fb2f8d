#pragma once

#include <cstdint>

class QtMovie;

// Reads a QuickTime or MPEG-4 movie by its atoms: the movie header, and per
// track its header, edit list, media header, handler, sample descriptions
// (kept whole) and sample table (times, composition offsets, chunks, sizes,
// chunk offsets and sync samples). Every size and count is checked against
// the bytes that hold it, so a damaged file gives an error, never a read
// outside its atoms.
class QtAtomReader {
 public:
  // Fills the movie from its opened file: 0, -2048 when the file holds no
  // movie, -2010 when its movie atom is cut short or its tables are damaged,
  // or the read's error.
  static int32_t read(QtMovie* movie);

  // The most bytes of a movie atom read into memory.
  static constexpr uint64_t kMovieAtomLimit = uint64_t(256) << 20;

 private:
  class Reader;
};
