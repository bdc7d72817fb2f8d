#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A media file opened read-only, read at positions (pread), so that the
// tracks of one movie read from it without sharing a file position.
class QtDataFile {
 public:
  QtDataFile() = default;
  ~QtDataFile();
  QtDataFile(const QtDataFile&) = delete;
  QtDataFile& operator=(const QtDataFile&) = delete;

  // 0, -43 (missing), -5000 (not readable), or another file error; a
  // folder or other non-regular file gives -50.
  int32_t open(const char* posixPath);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // Reads exactly length bytes at offset: 0, -39 when the file ends first,
  // or the read's error.
  int32_t read(uint64_t offset, void* out, size_t length) const;
  // Reads up to length bytes at offset; the count read, or -1 on an error.
  int64_t readSome(uint64_t offset, void* out, size_t length) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string path_;
};
