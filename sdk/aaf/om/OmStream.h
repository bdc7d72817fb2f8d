#pragma once
// The bytes of one data-stream property (essence, a sample index), kept in
// the file's spool (OmSpool) so that memory does not grow with their size.
// Sizes and positions are 64-bit. The stream is a list of pieces of the
// spool, in stream order: a stream written alone is one piece; streams
// written in turns take turns in the spool.
//
// A write that fails leaves the stream as it was: its size counts only the
// bytes written whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "sdk/aaf/om/OmRef.h"

class OmSpool;

class OmStream {
 public:
  explicit OmStream(OmSpool* spool);
  OmStream(const OmStream&) = delete;
  OmStream& operator=(const OmStream&) = delete;

  void AddRef() { ++_refs; }
  void Release() {
    if (--_refs == 0) delete this;
  }

  // At the current position, which then moves past the bytes.
  AAFRESULT write(const void* bytes, size_t size);
  AAFRESULT read(void* bytes, size_t size, size_t* got);
  // At an offset inside the stream or at its end; the position stays.
  AAFRESULT writeAt(uint64_t offset, const void* bytes, size_t size);
  AAFRESULT readAt(uint64_t offset, void* bytes, size_t size) const;
  AAFRESULT setPosition(uint64_t position);
  uint64_t position() const { return _position; }
  uint64_t size() const { return _size; }

 private:
  ~OmStream();
  struct Piece {
    uint64_t start;  // offset in the stream
    uint64_t at;     // offset in the spool
    uint64_t length;
  };
  // Visits the pieces covering [offset, offset + size) of the stream.
  template <class F>
  AAFRESULT eachPiece(uint64_t offset, size_t size, F&& f) const;

  OmRef<OmSpool> _spool;
  std::vector<Piece> _pieces;
  uint64_t _size = 0;
  uint64_t _position = 0;
  unsigned _refs = 0;
};
