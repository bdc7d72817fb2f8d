#pragma once
// A file written whole or not at all: the bytes go to a part file beside the
// target ("<target>.part-<pid>-<n>", created exclusively, so nothing of
// another's is touched and no symbolic link is followed), which is synced and
// renamed over the target only when complete. A part file that is not
// committed is removed when the object goes, and by removeAllParts when the
// process is stopped by a signal, so that no half-written file is ever left.
//
// Renaming replaces the name only: a target that is a symbolic link is
// replaced by the new file, never written through.
#include <atomic>
#include <cstdio>
#include <string>

class PartFile {
 public:
  explicit PartFile(const std::string& target);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the part file: 0, or the errno of the failure.
  int open();
  // Chooses a part name that nothing holds yet without creating it, for a
  // writer that creates the file itself (exclusively) from the path: 0, or
  // the errno of the failure. The name is removed with the others at a
  // signal all the same.
  int reserve();
  // The open descriptor (-1 before open, after reserve and after finish).
  int fd() const { return _fd; }
  // A stdio stream on the descriptor (made on first use, closed by finish);
  // null when the file is not open.
  FILE* stream();
  // The part file's name (empty when there is none) and the target's.
  const std::string& path() const { return _path; }
  const std::string& target() const { return _target; }

  // Flushes, syncs and closes the file, keeping it for a later commit: 0,
  // or the errno of the step that failed ("write", "sync" or "close" in
  // failedStep; the part file is then removed).
  int finish(const char** failedStep = nullptr);
  // Finishes the file if it is open, then renames it over the target: 0,
  // or the errno of the step that failed (the part file is then removed).
  // Without replace an existing target is kept and the commit fails with
  // EEXIST; the test and the rename are one step (no name is checked first
  // and taken later).
  int commit(const char** failedStep = nullptr, bool replace = true);
  // Closes and removes the part file, if any.
  void discard();

  // Removes every part file of the process that is neither committed nor
  // discarded, and every watched file (WatchedFile). Only async-signal-safe calls: a signal handler calls it
  // before the process ends.
  static void removeAllParts();

 private:
  int chooseName(bool create);

  std::string _target;
  std::string _path;
  int _fd = -1;
  FILE* _stream = nullptr;
  std::atomic<char*>* _entry = nullptr;  // this file's slot among the process's part files
};

// A file made under its own name for work that is not committed yet (a
// writer that writes in place, or a finished media file of an export still
// running): while it is watched, removeAllParts removes it with the part
// files when a signal stops the process. The object going (or release)
// only stops the watch; remove takes the file away.
class WatchedFile {
 public:
  explicit WatchedFile(const std::string& path);
  ~WatchedFile();
  WatchedFile(const WatchedFile&) = delete;
  WatchedFile& operator=(const WatchedFile&) = delete;

  const std::string& path() const { return _path; }
  // Stops the watch; the file stays.
  void release();
  // Removes the file and stops the watch.
  void remove();

 private:
  std::string _path;
  std::atomic<char*>* _entry = nullptr;
};

// Moves from to to unless to exists, in one step: 0, or an errno value
// (EEXIST when the name is taken). Where the file system cannot rename
// without replacing, a hard link takes the new name (which fails when it
// exists) and the old name goes.
int renameNoReplace(const std::string& from, const std::string& to);
