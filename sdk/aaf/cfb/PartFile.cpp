/*
 * Writes a file under a unique temporary name and renames it over the target only after the bytes
 * are synced. The caller writes through fd() between open() and commit(); a failed commit() ends
 * in discard().
 */
#include "sdk/aaf/cfb/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

int PartFile::open() {
  static std::atomic<unsigned> counter{0};
  discard();
  for (int attempt = 0; attempt < 100; ++attempt) {
    _path = _target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (_fd >= 0) return 0;
    // Only a name already taken is worth another number.
    if (errno != EEXIST) break;
  }
  int err = errno;
  _path.clear();
  return err;
}

int PartFile::commit(const char** failedStep) {
  const char* step = nullptr;
  int rc = 0;
  if (_fd < 0) {
    rc = EBADF, step = "open";
  } else {
    if (::fsync(_fd) != 0) rc = errno, step = "sync";
    // Closed even when the sync failed, but the first errno is kept.
    if (::close(_fd) != 0 && rc == 0) rc = errno, step = "close";
    _fd = -1;
    if (rc == 0 && std::rename(_path.c_str(), _target.c_str()) != 0) rc = errno, step = "rename";
  }
  if (rc == 0) {
    _path.clear();
  } else {
    discard();
  }
  if (failedStep) *failedStep = step;
  return rc;
}

void PartFile::discard() {
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  if (!_path.empty()) ::unlink(_path.c_str());
  _path.clear();
}
