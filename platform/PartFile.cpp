#include "platform/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The part files of the process, for removal from a signal handler: blocks
// of slots, each holding the path of one live part file (a copy of its own
// that the handler may read at any moment). Blocks are added as needed and
// never freed, so the handler can walk them without locks.
struct Block {
  static const int kSlots = 64;
  std::atomic<char*> slots[kSlots];
  std::atomic<Block*> next{nullptr};
  Block() {
    for (auto& s : slots) s.store(nullptr, std::memory_order_relaxed);
  }
};

Block gFirstBlock;

// Puts a copy of path into a free slot: the slot, or null when out of memory.
std::atomic<char*>* registerPath(const std::string& path) {
  char* copy = static_cast<char*>(std::malloc(path.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (Block* b = &gFirstBlock;;) {
    for (auto& slot : b->slots) {
      char* expected = nullptr;
      if (slot.compare_exchange_strong(expected, copy)) return &slot;
    }
    Block* next = b->next.load();
    if (!next) {
      Block* made = new Block();
      if (b->next.compare_exchange_strong(next, made)) {
        next = made;
      } else {
        delete made;  // another thread added one first
      }
    }
    b = next;
  }
}

void unregisterSlot(std::atomic<char*>* slot) {
  if (!slot) return;
  char* path = slot->exchange(nullptr);
  std::free(path);
}

std::atomic<unsigned> gCounter{0};

}  // namespace

int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
#endif
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    int unlinkErr = errno;
    ::unlink(to.c_str());
    return unlinkErr;
  }
  return 0;
}

PartFile::PartFile(const std::string& target) : _target(target) {}

PartFile::~PartFile() { discard(); }

// The slot is taken before the file is made, so that a signal between the
// two still finds the name.
int PartFile::chooseName(bool create) {
  discard();
  if (!create) {
    // The name is free only where a file can be made: the folder must be
    // there.
    size_t slash = _target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : _target.substr(0, slash);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = _target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(gCounter++);
    auto* slot = registerPath(path);
    if (!slot) return ENOMEM;
    int err = 0;
    if (create) {
      _fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (_fd < 0) err = errno;
    } else {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0) err = EEXIST;
      else if (errno != ENOENT) err = errno;
    }
    if (err == 0) {
      _path = path;
      _entry = slot;
      return 0;
    }
    unregisterSlot(slot);
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

int PartFile::open() { return chooseName(true); }

int PartFile::reserve() { return chooseName(false); }

FILE* PartFile::stream() {
  if (!_stream && _fd >= 0) _stream = ::fdopen(_fd, "wb");
  return _stream;
}

int PartFile::finish(const char** failedStep) {
  const char* step = nullptr;
  int rc = 0;
  if (_stream) {
    if (std::fflush(_stream) != 0 || std::ferror(_stream)) rc = errno ? errno : EIO, step = "write";
  }
  if (_fd >= 0) {
    if (rc == 0 && ::fsync(_fd) != 0) rc = errno, step = "sync";
    int closed = _stream ? std::fclose(_stream) : ::close(_fd);
    if (closed != 0 && rc == 0) rc = errno, step = "close";
  }
  _stream = nullptr;
  _fd = -1;
  if (rc != 0) discard();
  if (failedStep) *failedStep = step;
  return rc;
}

int PartFile::commit(const char** failedStep, bool replace) {
  const char* step = nullptr;
  int rc = 0;
  if (_path.empty()) {
    rc = EBADF, step = "open";
  } else {
    rc = finish(&step);
    if (rc == 0) {
      int moved = replace ? (std::rename(_path.c_str(), _target.c_str()) == 0 ? 0 : errno)
                          : renameNoReplace(_path, _target);
      if (moved != 0) rc = moved, step = "rename";
    }
  }
  if (rc == 0) {
    unregisterSlot(_entry);
    _entry = nullptr;
    _path.clear();
  } else {
    discard();
  }
  if (failedStep) *failedStep = step;
  return rc;
}

void PartFile::discard() {
  if (_stream) {
    std::fclose(_stream);
  } else if (_fd >= 0) {
    ::close(_fd);
  }
  _stream = nullptr;
  _fd = -1;
  if (!_path.empty()) ::unlink(_path.c_str());
  _path.clear();
  unregisterSlot(_entry);
  _entry = nullptr;
}

WatchedFile::WatchedFile(const std::string& path) : _path(path), _entry(registerPath(path)) {}

WatchedFile::~WatchedFile() { release(); }

void WatchedFile::release() {
  unregisterSlot(_entry);
  _entry = nullptr;
}

void WatchedFile::remove() {
  ::unlink(_path.c_str());
  release();
}

void PartFile::removeAllParts() {
  for (Block* b = &gFirstBlock; b; b = b->next.load()) {
    for (auto& slot : b->slots) {
      char* path = slot.load();
      if (path) ::unlink(path);
    }
  }
}
