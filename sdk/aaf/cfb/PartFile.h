#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target (created exclusively, so nothing of another's is touched), which
// is synced and renamed over the target only when complete. A part file that
// is not committed is removed when the object goes.
#include <string>

class PartFile {
 public:
  explicit PartFile(const std::string& target) : _target(target) {}
  ~PartFile() { discard(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates the temporary file: 0, or the errno of the failure.
  int open();
  // The open descriptor (-1 before open and after commit or discard).
  int fd() const { return _fd; }
  // The temporary file's name.
  const std::string& path() const { return _path; }
  // Syncs, closes and renames the file over the target: 0, or the errno of
  // the step that failed (the temporary file is then removed). `failedStep`
  // says which ("sync", "close" or "rename").
  int commit(const char** failedStep = nullptr);
  // Closes and removes the temporary file, if any.
  void discard();

 private:
  std::string _target;
  std::string _path;
  int _fd = -1;
};
