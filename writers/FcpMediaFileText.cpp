/*
 * Fits text into fixed-size fields and passes a format name to the progress window.
 */
#include "writers/FcpMediaFileText.h"

#include <cstring>

#include "platform/progress/Progress2Bars.h"
#include "share/ResourceStrings.h"
#include "share/TextConvert.h"

void copyTextField(uint8_t* field, size_t size, const char* text) {
  std::string cut = utf8Prefix(text, size);
  std::memset(field, 0, size);
  std::memcpy(field, cut.data(), cut.size());
}

void setProgressDetail(Progress2Bars* progress, const char* formatName) {
  // A null progress is accepted and nothing is shown.
  if (progress) progress->setDetailF(getResourceString(35), formatName, true);
}
