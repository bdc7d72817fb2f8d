/*
 * Holds an open container as two adjoining ranges: bytes below _flushed are on disk, and those
 * from there to _end are in _buf, so _end equals _flushed plus the buffer's size. Appends grow the
 * buffer, while reads and patches split their range at _flushed. A caller opens with createNew or
 * openAppend, adds its data, calls alignForToc and then finish with nothing appended in between.
 * Until finish succeeds, abandon can undo the work, and the destructor calls it too.
 */
#include "sdk/omf/bento/BentoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 1 << 20;
const uint8_t kMagic[8] = {0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};

// Shared by all BentoFile objects in the process; below 0 the hook is off.
int64_t gFailAfter = -1;

// Writes all bytes at an offset; false on failure (or when the test hook says so).
bool writeAll(int fd, const uint8_t* p, uint64_t size, uint64_t offset) {
  if (gFailAfter >= 0) {
    // With 100 bytes left, a write of 60 leaves 40, and the next write of 60 fails before putting
    // any byte on disk. The count then stays at 0, so later non-empty writes fail too.
    if (static_cast<uint64_t>(gFailAfter) < size) {
      gFailAfter = 0;
      errno = EIO;
      return false;
    }
    gFailAfter -= static_cast<int64_t>(size);
  }
  while (size > 0) {
    // A call asks for at most 1 GiB and may write less, so the loop moves on by the count
    // returned.
    ssize_t n = ::pwrite(fd, p, size > (1u << 30) ? (1u << 30) : size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this, a call that writes nothing would repeat forever.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<uint64_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

void bentoTestFailWritesAfter(int64_t bytes) { gFailAfter = bytes; }

int BentoFile::createNew(const std::string& path, int* err) {
  abandon();
  _part.reset(new PartFile(path));
  int rc = _part->open();
  if (rc != 0) {
    if (err) *err = rc;
    _part.reset();
    return BentoOpenFailed;
  }
  _rfd = ::open(_part->path().c_str(), O_RDONLY | O_CLOEXEC);
  if (_rfd < 0) {
    if (err) *err = errno;
    _part->discard();
    _part.reset();
    return BentoOpenFailed;
  }
  _path = path;
  // The descriptor belongs to _part. For a new container this class closes only _rfd and leaves
  // _fd to the PartFile.
  _fd = _part->fd();
  _append = false;
  _original = _end = _flushed = 0;
  _buf.clear();
  _buf.reserve(kBufferSize);
  return BentoOk;
}

int BentoFile::openAppend(const std::string& path, int* err) {
  abandon();
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A failed fstat or something that is not a regular file is reported as EINVAL.
    int e = fd < 0 ? errno : EINVAL;
    if (fd >= 0) ::close(fd);
    if (err) *err = e;
    return BentoOpenFailed;
  }
  if (static_cast<uint64_t>(st.st_size) > kLimit) {
    ::close(fd);
    if (err) *err = EFBIG;
    return BentoTooBig;
  }
  _path = path;
  // One descriptor serves reading and writing here, so it must be closed only once.
  _fd = _rfd = fd;
  _append = true;
  _original = _end = _flushed = static_cast<uint64_t>(st.st_size);
  _buf.clear();
  _buf.reserve(kBufferSize);
  return BentoOk;
}

int BentoFile::flush() {
  if (_buf.empty()) return BentoOk;
  // On failure the buffer and _flushed keep their values, so the ranges still match and the same
  // bytes can be written again.
  if (!writeAll(_fd, _buf.data(), _buf.size(), _flushed)) return BentoWriteFailed;
  _flushed += _buf.size();
  _buf.clear();
  return BentoOk;
}

int BentoFile::append(const void* data, uint64_t size, uint64_t* offset) {
  if (_fd < 0) return BentoWriteFailed;
  // Testing size alone first keeps the sum from wrapping around.
  if (size > kLimit || _end + size > kLimit) return BentoTooBig;
  if (offset) *offset = _end;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // A block of 1 MiB or more bypasses the buffer. What is buffered must go out first, since it
  // comes earlier in the file.
  if (size >= kBufferSize) {
    int rc = flush();
    if (rc != BentoOk) return rc;
    if (!writeAll(_fd, p, size, _flushed)) return BentoWriteFailed;
    _flushed += size;
    _end += size;
    return BentoOk;
  }
  if (_buf.size() + size > kBufferSize) {
    int rc = flush();
    if (rc != BentoOk) return rc;
  }
  _buf.insert(_buf.end(), p, p + size);
  _end += size;
  return BentoOk;
}

int BentoFile::writeAt(uint64_t offset, const void* data, uint64_t size) {
  if (_fd < 0) return BentoWriteFailed;
  if (offset + size > _end) return BentoBadRange;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The part still in the buffer is changed there, the rest on disk.
  if (offset + size > _flushed) {
    // With _flushed at 100 and _end at 150, 20 bytes at offset 90 split at 100: the last 10 go to
    // the start of the buffer, and size becomes 10 for the disk write. A range wholly in the
    // buffer leaves size 0.
    uint64_t from = offset > _flushed ? offset : _flushed;
    std::memcpy(_buf.data() + (from - _flushed), p + (from - offset), offset + size - from);
    size = from - offset;
  }
  if (size > 0 && !writeAll(_fd, p, size, offset)) return BentoWriteFailed;
  return BentoOk;
}

int BentoFile::readAt(uint64_t offset, void* data, uint64_t size) {
  if (_fd < 0) return BentoReadFailed;
  if (offset + size > _end) return BentoBadRange;
  uint8_t* p = static_cast<uint8_t*>(data);
  // The same split for reading: 20 bytes at 90 with _flushed at 100 give 10 from disk and 10 from
  // the buffer.
  uint64_t onDisk = offset < _flushed ? (offset + size < _flushed ? size : _flushed - offset) : 0;
  uint64_t done = 0;
  while (done < onDisk) {
    ssize_t n = ::pread(_rfd, p + done, onDisk - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return BentoReadFailed;
    done += static_cast<uint64_t>(n);
  }
  if (onDisk < size) std::memcpy(p + onDisk, _buf.data() + (offset + onDisk - _flushed), size - onDisk);
  return BentoOk;
}

int BentoFile::alignForToc(uint64_t* tocOffset) {
  static const uint8_t pad[3] = {0xFF, 0xFF, 0xFF};
  // An end of 10 needs 2 pad bytes and becomes 12; a multiple of 4 needs none.
  uint64_t n = (4 - (_end & 3)) & 3;
  if (n) {
    int rc = append(pad, n);
    if (rc != BentoOk) return rc;
  }
  *tocOffset = _end;
  return BentoOk;
}

int BentoFile::finish(const std::vector<uint8_t>& toc, uint64_t tocOffset, bool rev1) {
  if (_fd < 0) return BentoWriteFailed;
  // Fails if anything was appended after alignForToc.
  if (tocOffset != _end) return BentoBadRange;
  if (_end + toc.size() + 24 > kLimit) return BentoTooBig;
  int rc = append(toc.data(), toc.size());
  if (rc != BentoOk) return rc;
  uint8_t label[24];
  std::memcpy(label, kMagic, 8);
  put16(label + 8, rev1 ? 0x0000 : 0x0101);  // little-endian metadata in 2.x; 1.x says none
  put16(label + 10, 1);                        // TOC blocks of 1024 bytes
  put16(label + 12, rev1 ? 1 : 2);
  put16(label + 14, 0);
  put32(label + 16, static_cast<uint32_t>(tocOffset));
  put32(label + 20, static_cast<uint32_t>(toc.size()));
  rc = append(label, sizeof label);
  if (rc == BentoOk) rc = flush();
  // Up to here an error leaves the file open, so abandon() can still restore or discard it.
  if (rc != BentoOk) return rc;
  if (_append) {
    bool synced = ::fsync(_fd) == 0;
    // The close runs even when the sync failed, so the descriptor is not leaked.
    bool closed = ::close(_fd) == 0;
    _fd = _rfd = -1;
    if (!synced || !closed) return BentoWriteFailed;
    _path.clear();
    return BentoOk;
  }
  ::close(_rfd);
  _fd = _rfd = -1;
  int err = _part->commit();
  _part.reset();
  _path.clear();
  return err == 0 ? BentoOk : BentoWriteFailed;
}

// After a successful finish the descriptors are -1 and _part is empty, so the destructor's call
// leaves the finished file alone.
void BentoFile::abandon() {
  if (_append && _fd >= 0) {
    // The file gets its old bytes back; what the container added goes.
    if (::ftruncate(_fd, static_cast<off_t>(_original)) == 0) ::fsync(_fd);
    ::close(_fd);
  } else if (_rfd >= 0) {
    ::close(_rfd);
  }
  _fd = _rfd = -1;
  if (_part) _part->discard();
  _part.reset();
  _buf.clear();
  _path.clear();
  _append = false;
}
