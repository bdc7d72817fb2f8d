#pragma once
// The bytes of one data-stream property (essence), kept in an anonymous
// temporary file so that memory does not grow with their size. Sizes and
// positions are 64-bit. The file is created on the first write, in the
// folder given (the output's folder) or else in the temporary folder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/aaf/AAFTypes.h"

class OmStream {
 public:
  explicit OmStream(const std::string& folder);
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
  AAFRESULT ensureOpen();

  std::string _folder;
  int _fd = -1;
  uint64_t _size = 0;
  uint64_t _position = 0;
  unsigned _refs = 0;
};
