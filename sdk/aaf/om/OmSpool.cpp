/*
 * Keeps bytes in one nameless temporary file, which the first put opens. append and writeAt check
 * their range and then share put, but append alone advances _end, so a rewrite cannot move it.
 * Failed opens and writes and a passed limit also leave a text in OmLibrary; range and read errors
 * return just their code.
 */
#include "sdk/aaf/om/OmSpool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "sdk/aaf/AAFResult.h"
#include "sdk/aaf/om/OmLibrary.h"

namespace {

// Tries a file that has no name from the start, then a named one in the same folder, then one in
// TMPDIR or /tmp. The named ones are unlinked at once, so the open descriptor alone keeps the
// bytes alive.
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

OmSpool::OmSpool(const std::string& folder) : _folder(folder) {}

OmSpool::~OmSpool() {
  if (_fd >= 0) ::close(_fd);
}

AAFRESULT OmSpool::ensureOpen() {
  if (_fd >= 0) return AAFRESULT_SUCCESS;
  _fd = openAnonymous(_folder);
  if (_fd < 0) {
    OmLibrary::instance().setError(std::string("cannot create the essence spool file: ") +
                                   std::strerror(errno));
    return AAFRESULT_NOT_WRITEABLE;
  }
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmSpool::put(uint64_t at, const void* bytes, size_t size) {
  AAFRESULT r = ensureOpen();
  if (r) return r;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < size) {
    // pwrite may take fewer bytes than asked, so the loop goes on from done.
    ssize_t n = ::pwrite(_fd, p + done, size - done, off_t(at + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      OmLibrary::instance().setError(std::string("essence spool write failed: ") + std::strerror(errno));
      return AAFRESULT_STREAM_FULL;
    }
    done += size_t(n);
  }
  return AAFRESULT_SUCCESS;
}

AAFRESULT OmSpool::append(const void* bytes, size_t size, uint64_t* at) {
  *at = _end;
  if (!size) return AAFRESULT_SUCCESS;
  // Subtracting from the limit keeps _end + size from overflowing: with limit 100, end 90 and size
  // 20, 90 > 80 refuses the append.
  if (_limit && (size > _limit || _end > _limit - size)) {
    OmLibrary::instance().setError(_limitText);
    return AAFRESULT_FILE_SIZE_LIMIT;
  }
  AAFRESULT r = put(_end, bytes, size);
  // Bytes of a failed write past the end are not counted: the next append
  // writes over them.
  if (!r) _end += size;
  return r;
}

AAFRESULT OmSpool::writeAt(uint64_t at, const void* bytes, size_t size) {
  if (at > _end || size > _end - at) return AAFRESULT_BADINDEX;
  if (!size) return AAFRESULT_SUCCESS;
  return put(at, bytes, size);
}

AAFRESULT OmSpool::readAt(uint64_t at, void* bytes, size_t size) const {
  // A zero-length read within the range succeeds even when no file was made yet.
  if (at > _end || size > _end - at || (size && _fd < 0)) return AAFRESULT_EOF;
  uint8_t* p = static_cast<uint8_t*>(bytes);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(_fd, p + done, size - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AAFRESULT_EOF;
    done += size_t(n);
  }
  return AAFRESULT_SUCCESS;
}
