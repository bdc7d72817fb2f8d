/*
 * Holds one read-only descriptor and the file size taken at opening, and serves positioned reads
 * from them. read checks the range against that size and relies on readSome, which repeats pread
 * until the request is met or the file ends. open drops an earlier file first, and the destructor
 * closes the last one.
 */
#include "platform/media/QtDataFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/QtErrors.h"

QtDataFile::~QtDataFile() { close(); }

int32_t QtDataFile::open(const char* posixPath) {
  close();
  if (!posixPath || !*posixPath) return qtFileNotFound;
  int fd = ::open(posixPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return qtErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    // ::close may change errno, so the reason is saved first.
    int err = errno;
    ::close(fd);
    return qtErrorFromErrno(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return qtParamErr;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  path_ = posixPath;
  return qtNoErr;
}

void QtDataFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

int64_t QtDataFile::readSome(uint64_t offset, void* out, size_t length) const {
  if (fd_ < 0) return -1;
  size_t done = 0;
  uint8_t* p = static_cast<uint8_t*>(out);
  while (done < length) {
    ssize_t got = pread(fd_, p + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int32_t QtDataFile::read(uint64_t offset, void* out, size_t length) const {
  if (length == 0) return qtNoErr;
  // length is compared with what is left after offset, as offset + length could wrap. A closed
  // file has size 0 and ends here too.
  if (offset > size_ || length > size_ - offset) return qtEofErr;
  int64_t got = readSome(offset, out, length);
  if (got < 0) return qtErrorFromErrno(errno);
  return static_cast<size_t>(got) == length ? qtNoErr : qtEofErr;
}
