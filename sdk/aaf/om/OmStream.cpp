#include "sdk/aaf/om/OmStream.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/om/OmLibrary.h"

namespace {

int openAnonymous(const std::string& folder) {
  std::string dir = folder.empty() ? "." : folder;
#ifdef O_TMPFILE
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string templ = dir + "/.aaf-essence-XXXXXX";
  fd = ::mkstemp(&templ[0]);
  if (fd >= 0) {
    ::unlink(templ.c_str());
    return fd;
  }
  const char* tmp = std::getenv("TMPDIR");
  templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/.aaf-essence-XXXXXX";
  fd = ::mkstemp(&templ[0]);
  if (fd >= 0) ::unlink(templ.c_str());
  return fd;
}

}  // namespace

OmStream::OmStream(const std::string& folder) : _folder(folder) {}

OmStream::~OmStream() {
  if (_fd >= 0) ::close(_fd);
}

AAFRESULT OmStream::ensureOpen() {
  if (_fd >= 0) return AAFRESULT_SUCCESS;
  _fd = openAnonymous(_folder);
  if (_fd < 0) {
    OmLibrary::instance().setError("cannot create the essence spool file");
    return AAFRESULT_NOT_WRITEABLE;
  }
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::writeAt(uint64_t offset, const void* bytes, size_t size) {
  if (offset > _size) return AAFRESULT_BADINDEX;
  if (!size) return AAFRESULT_SUCCESS;
  AAFRESULT r = ensureOpen();
  if (r) return r;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(_fd, p + done, size - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      OmLibrary::instance().setError("essence spool write failed");
      return AAFRESULT_STREAM_FULL;
    }
    done += size_t(n);
  }
  if (offset + size > _size) _size = offset + size;
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::write(const void* bytes, size_t size) {
  AAFRESULT r = writeAt(_position, bytes, size);
  if (!r) _position += size;
  return r;
}

AAFRESULT OmStream::readAt(uint64_t offset, void* bytes, size_t size) const {
  if (offset + size > _size) return AAFRESULT_EOF;
  uint8_t* p = static_cast<uint8_t*>(bytes);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(_fd, p + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AAFRESULT_EOF;
    done += size_t(n);
  }
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::read(void* bytes, size_t size, size_t* got) {
  size_t n = _position >= _size ? 0 : size_t(std::min<uint64_t>(size, _size - _position));
  *got = 0;
  if (!n) return size ? AAFRESULT_EOF : AAFRESULT_SUCCESS;
  AAFRESULT r = readAt(_position, bytes, n);
  if (r) return r;
  _position += n;
  *got = n;
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmStream::setPosition(uint64_t position) {
  if (position > _size) return AAFRESULT_BADINDEX;
  _position = position;
  return AAFRESULT_SUCCESS;
}
