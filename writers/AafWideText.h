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
      buffer_.resize(n + 1);
      for (size_t i = 0; i < n; ++i) buffer_[i] = aafCharacter(text[i]);
      buffer_[n] = 0;
      return;
    }
    int count = utf8ToUtf32(nullptr, text, 0);
    buffer_.assign(size_t(count > 0 ? count : 0) + 1, 0);
    utf8ToWide(buffer_.data(), int(buffer_.size()), text);
  }
  const aafCharacter* get() const { return buffer_.data(); }
  operator const aafCharacter*() const { return buffer_.data(); }
  // Characters before the terminator.
  size_t length() const {
    size_t n = 0;
    while (buffer_[n]) ++n;
    return n;
  }

 private:
  std::vector<aafCharacter> buffer_;
};
