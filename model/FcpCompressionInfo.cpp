/*
 * Packs codec texts into numbers and hands out one shared empty record.
 */
#include "model/FcpCompressionInfo.h"

FcpCompressionInfo::~FcpCompressionInfo() = default;

uint32_t FcpCompressionInfo::codecFromText(const char* text) {
  uint32_t code = 0;
  bool ended = !text;
  for (int i = 0; i < 4; ++i) {
    unsigned char byte = 0;
    // Once ended is set the text isn't read again: "AB" gives 0x41420000.
    if (!ended) {
      byte = static_cast<unsigned char>(text[i]);
      if (byte == 0) ended = true;
    }
    code = (code << 8) | byte;
  }
  return code;
}

const FcpCompressionInfo& FcpCompressionInfo::sharedEmpty() {
  static const FcpCompressionInfo* empty = new FcpCompressionInfo();
  return *empty;
}
