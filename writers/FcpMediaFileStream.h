#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/PartFile.h"
#include "share/DFile.h"

// The file under a Broadcast WAV or AIFC writer: created, written front to
// back through a large buffer, its header sizes patched in place, closed.
// The first failure (the file cannot be created, a write or the close
// fails) is kept: later writes do nothing and answer it, and the file is
// removed, so that no half-written media file is left to be named or
// located. Results are Mac result codes (0 success).
class FcpMediaFileStream {
 public:
  // A file bigger than the format's 32-bit sizes can describe.
  static const int32_t kTooLarge = -1309;  // fileBoundsErr

  FcpMediaFileStream() = default;
  // Removes a file that was never finished.
  ~FcpMediaFileStream();
  FcpMediaFileStream(const FcpMediaFileStream&) = delete;
  FcpMediaFileStream& operator=(const FcpMediaFileStream&) = delete;

  // Creates the file for writing (an existing file is replaced) with its
  // Finder type and creator.
  int32_t create(DFile* path, uint32_t type, uint32_t creator);
  int32_t write(const void* bytes, size_t size);
  int32_t writeZeros(size_t size);
  // Overwrites bytes already written (a header's sizes); the position
  // stays at the end.
  int32_t patch(int64_t offset, const void* bytes, size_t size);
  // Closes the file and gives it the Finder label; a failed file is
  // removed instead. Answers the first failure.
  int32_t finish(int label);
  // Records a failure the caller found (the first one stays).
  int32_t fail(int32_t status);

  bool isOpen() const { return file_ != nullptr; }
  bool created() const { return created_; }
  // Whether the file took its Finder type, creator and label (a file
  // system without extended attributes keeps none).
  bool finderInfoSet() const { return finderInfoSet_; }
  // Says in the log when the file named `name` kept no Finder information.
  void noteFinderInfo(FILE* log, const char* name) const;
  int32_t status() const { return status_; }
  // Bytes written so far: the position at the end of the file.
  int64_t position() const { return position_; }
  DFile& path() { return path_; }

 private:
  // Closes and removes the file.
  void discard();

  DFile path_;
  // Until the stream goes (its writer, and an OMF conversion after it, are
  // done with the file), a signal that stops the process removes the file.
  std::unique_ptr<WatchedFile> watch_;
  FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  bool created_ = false;
  bool finderInfoSet_ = false;
  int32_t status_ = 0;
  int64_t position_ = 0;
};
