/*
 * Appends bytes to a C stream and counts them in position_. Failures in create, write and patch go
 * through fail() into status_, which stops later writes and patches and makes finish() discard the
 * file. A successful finish() clears file_, so the destructor then leaves the file alone.
 */
#include "writers/FcpMediaFileStream.h"

#include <cerrno>
#include <cstring>

#include "platform/MacErrors.h"
#include "share/Plog.h"

namespace {

// Sound is written in large pieces; a big buffer keeps the calls few.
const size_t kBufferSize = 1 << 20;

// Callers zero errno first so that no stale code is read; a zero mapping becomes macIoErr, since 0
// would mean success.
int32_t lastError() {
  int32_t code = macErrorFromErrno(errno);
  return code != 0 ? code : macIoErr;
}

}  // namespace

FcpMediaFileStream::~FcpMediaFileStream() {
  if (file_) discard();
}

int32_t FcpMediaFileStream::create(DFile* path, uint32_t type, uint32_t creator) {
  if (file_ || created_) return fail(macParamErr);
  if (!path || path->isEmpty()) return fail(macFnfErr);
  path_ = *path;
  watch_.reset(new WatchedFile(path_.posixPath()));
  errno = 0;
  file_ = std::fopen(path_.posixPath(), "wb");
  if (!file_) {
    watch_.reset();
    return fail(lastError());
  }
  created_ = true;
  buffer_.reset(new char[kBufferSize]);
  // setvbuf must precede the first write, and buffer_ must outlive the open stream.
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
  finderInfoSet_ = path_.setTypeCreator(type, creator);
  return 0;
}

int32_t FcpMediaFileStream::write(const void* bytes, size_t size) {
  if (status_ != 0) return status_;
  if (!file_) return fail(macParamErr);
  if (size == 0) return 0;
  errno = 0;
  if (std::fwrite(bytes, 1, size, file_) != size) return fail(lastError());
  position_ += int64_t(size);
  return 0;
}

int32_t FcpMediaFileStream::writeZeros(size_t size) {
  static const uint8_t zeros[8192] = {};
  while (size > 0 && status_ == 0) {
    // 20000 bytes go out as 8192, 8192 and 3616.
    size_t n = size < sizeof zeros ? size : sizeof zeros;
    write(zeros, n);
    size -= n;
  }
  return status_;
}

int32_t FcpMediaFileStream::patch(int64_t offset, const void* bytes, size_t size) {
  if (status_ != 0) return status_;
  // With position_ 44, offset 40 and size 4 pass; size 5 would reach past the end.
  if (!file_ || offset < 0 || offset + int64_t(size) > position_) return fail(macParamErr);
  errno = 0;
  if (fseeko(file_, off_t(offset), SEEK_SET) != 0) return fail(lastError());
  if (std::fwrite(bytes, 1, size, file_) != size) return fail(lastError());
  if (fseeko(file_, 0, SEEK_END) != 0) return fail(lastError());
  return 0;
}

int32_t FcpMediaFileStream::finish(int label) {
  if (!file_) return status_ != 0 ? status_ : macParamErr;
  if (status_ == 0) {
    errno = 0;
    int closed = std::fclose(file_);
    // fclose ends the stream even when it fails, so the pointer is cleared at once to keep
    // discard() from closing it twice.
    file_ = nullptr;
    if (closed != 0) {
      fail(lastError());
    } else {
      // setLabel stands first so that the label is tried even when the type was refused.
      finderInfoSet_ = path_.setLabel(label) && finderInfoSet_;
      return 0;
    }
  }
  discard();
  return status_;
}

int32_t FcpMediaFileStream::fail(int32_t status) {
  if (status_ == 0) status_ = status;
  return status_;
}

void FcpMediaFileStream::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (created_) path_.remove();
  watch_.reset();
}

void FcpMediaFileStream::noteFinderInfo(FILE* log, const char* name) const {
  if (finderInfoSet_) return;
  plog(log, "** file '%s': no Finder type or label (the file system keeps no extended attributes)\n", name);
}
