#pragma once
// The bytes of one Bento container on disk: value data appended at the end (buffered),
// patched in place, read back; at the end the table of contents and the label, after
// which the file is committed. A new container is a part file beside its target, renamed
// over it only when whole; a container appended to an existing file keeps that file's
// bytes and is cut back to them when it is not finished.
//
// Offsets in the container are 32 bits: nothing is written that would take the file past
// 4 GiB - 1 (BentoTooBig).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/PartFile.h"

enum BentoResult : int {
  BentoOk = 0,
  BentoBadRange = 11,  // a range outside the bytes the file had before the container
  BentoReadFailed = 40,
  BentoWriteFailed = 50,
  BentoTooBig = 60,    // past the 32-bit offsets of the container
  BentoOpenFailed = 70,
};

class BentoFile {
 public:
  static constexpr uint64_t kLimit = 0xFFFFFFFFull;  // the last byte a 32-bit offset reaches

  BentoFile() = default;
  ~BentoFile() { abandon(); }
  BentoFile(const BentoFile&) = delete;
  BentoFile& operator=(const BentoFile&) = delete;

  // A new container to become `path` when committed; errno in *err on failure.
  int createNew(const std::string& path, int* err = nullptr);
  // A container after the bytes of the existing file `path`.
  int openAppend(const std::string& path, int* err = nullptr);

  bool isOpen() const { return _fd >= 0; }
  bool isAppend() const { return _append; }
  // Bytes the file had before the container (0 for a new file).
  uint64_t originalSize() const { return _original; }
  // Where the next appended byte goes.
  uint64_t end() const { return _end; }

  // Appends bytes at the end; their offset in *offset.
  int append(const void* data, uint64_t size, uint64_t* offset = nullptr);
  // Overwrites bytes already written (anywhere before end()).
  int writeAt(uint64_t offset, const void* data, uint64_t size);
  int readAt(uint64_t offset, void* data, uint64_t size);

  // Pads the data with 0xFF to a multiple of 4: the offset the TOC starts at.
  int alignForToc(uint64_t* tocOffset);
  // Appends the TOC and the 24-byte label and commits: the part file is renamed over the
  // target, an appended file synced. The TOC must start at the aligned end.
  int finish(const std::vector<uint8_t>& toc, uint64_t tocOffset, bool rev1);
  // Throws the container away (nothing of a new file stays; an appended file gets its old
  // length back).
  void abandon();

 private:
  int flush();

  std::unique_ptr<PartFile> _part;
  std::string _path;
  int _fd = -1;
  int _rfd = -1;  // reads: the part file is open for writing only
  bool _append = false;
  uint64_t _original = 0;
  uint64_t _end = 0;        // logical end (written + buffered)
  uint64_t _flushed = 0;    // bytes on disk
  std::vector<uint8_t> _buf;
};

// Test hook: the next writes fail once `bytes` more bytes have been written (any value
// below 0 turns it off).
void bentoTestFailWritesAfter(int64_t bytes);
