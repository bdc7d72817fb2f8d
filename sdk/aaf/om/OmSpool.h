#pragma once
// The one spool file of a file's session: every data stream of the file
// (essence, sample indexes) keeps its bytes in pieces of this anonymous
// temporary file, so that a file with thousands of embedded media holds one
// descriptor, not one per stream. The file is made on the first write, in
// the folder given (the output's folder) or else in the temporary folder,
// and goes with the last reference: nothing of it survives a failed,
// cancelled or unsaved file.
//
// Bytes are only appended at the end or rewritten where they already lie.
// A write that fails leaves the spool's end where it was.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/aaf/AAFTypes.h"

class OmSpool {
 public:
  explicit OmSpool(const std::string& folder);
  OmSpool(const OmSpool&) = delete;
  OmSpool& operator=(const OmSpool&) = delete;

  void AddRef() { ++_refs; }
  void Release() {
    if (--_refs == 0) delete this;
  }

  // The most bytes the spool takes (0: no limit) and the text of the
  // refusal when an append would pass it.
  void setLimit(uint64_t bytes, const std::string& why) {
    _limit = bytes;
    _limitText = why;
  }
  uint64_t limit() const { return _limit; }

  // Appends at the end; *at receives where the bytes lie. Past the limit:
  // AAFRESULT_FILE_SIZE_LIMIT; a failing write (a full disk):
  // AAFRESULT_STREAM_FULL; nothing is appended either way.
  AAFRESULT append(const void* bytes, size_t size, uint64_t* at);
  // Rewrites bytes that lie before the end.
  AAFRESULT writeAt(uint64_t at, const void* bytes, size_t size);
  AAFRESULT readAt(uint64_t at, void* bytes, size_t size) const;
  uint64_t end() const { return _end; }

 private:
  ~OmSpool();
  AAFRESULT ensureOpen();
  AAFRESULT put(uint64_t at, const void* bytes, size_t size);

  std::string _folder;
  int _fd = -1;
  uint64_t _end = 0;
  uint64_t _limit = 0;
  std::string _limitText;
  unsigned _refs = 0;
};
