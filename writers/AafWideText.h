#pragma once

#include <vector>

#include "sdk/aaf/AAFTypes.h"
#include "share/TextConvert.h"

// A UTF-8 text as the AAF library takes it: 4-byte characters ending in a
// zero. A malformed text gives the empty text.
class AafWideText {
 public:
  explicit AafWideText(const char* text) {
    if (!text) text = "";
    int count = utf8ToUtf32(nullptr, text, 0);
    buffer_.assign(size_t(count > 0 ? count : 0) + 1, 0);
    if (count > 0 && utf8ToUtf32(buffer_.data(), text, count + 1) < 0) buffer_.assign(1, 0);
  }
  const aafCharacter* get() const { return buffer_.data(); }
  operator const aafCharacter*() const { return buffer_.data(); }
  // Characters without the terminator.
  size_t length() const { return buffer_.size() - 1; }

 private:
  std::vector<aafCharacter> buffer_;
};
