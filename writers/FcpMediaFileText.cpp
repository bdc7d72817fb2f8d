#include "writers/FcpMediaFileText.h"

#include <cstring>

#include "platform/progress/Progress2Bars.h"
#include "share/ResourceStrings.h"

std::string utf8Prefix(const char* text, size_t maxBytes) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > maxBytes) {
    n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  return std::string(text ? text : "", n);
}

void copyTextField(uint8_t* field, size_t size, const char* text) {
  std::string cut = utf8Prefix(text, size);
  std::memset(field, 0, size);
  std::memcpy(field, cut.data(), cut.size());
}

void setProgressDetail(Progress2Bars* progress, const char* formatName) {
  if (progress) progress->setDetailF(getResourceString(35), formatName, true);
}
