#pragma once

#include <vector>

#include "aaf/src/AafUtils.h"
#include "share/TextConvert.h"

// A UTF-8 text as the AAF library takes it (utf8ToWide): 4-byte characters
// ending in a zero, as long as the text needs. A malformed text keeps the
// part before the fault.
class AafWideText {
 public:
  explicit AafWideText(const char* text) {
    if (!text) text = "";
    // Plain ASCII (most names and paths) is its own code points.
    size_t n = 0;
    while (text[n] && static_cast<unsigned char>(text[n]) < 0x80) ++n;
    if (!text[n]) {
      aafCharacter* b = room(n + 1);
      for (size_t i = 0; i < n; ++i) b[i] = aafCharacter(text[i]);
      b[n] = 0;
      return;
    }
    int count = utf8ToUtf32(nullptr, text, 0);
    size_t size = size_t(count > 0 ? count : 0) + 1;
    aafCharacter* b = room(size);
    for (size_t i = 0; i < size; ++i) b[i] = 0;
    utf8ToWide(b, int(size), text);
  }
  AafWideText(const AafWideText&) = delete;
  AafWideText& operator=(const AafWideText&) = delete;
  const aafCharacter* get() const { return data_; }
  operator const aafCharacter*() const { return data_; }
  // Characters before the terminator.
  size_t length() const {
    size_t n = 0;
    while (data_[n]) ++n;
    return n;
  }

 private:
  // A text of up to kShort characters is held here, a longer one on the heap.
  static constexpr size_t kShort = 64;
  aafCharacter* room(size_t size) {
    if (size > kShort) {
      long_.resize(size);
      data_ = long_.data();
    }
    return data_;
  }
  aafCharacter short_[kShort];
  std::vector<aafCharacter> long_;
  aafCharacter* data_ = short_;
};
