/*
 * Turns a four-char code into printable text, high byte first, with a closing zero.
 */
#include "platform/media/QtBytes.h"

const char* qtFourCCText(uint32_t code, char out[5]) {
  for (int i = 0; i < 4; ++i) {
    uint8_t c = static_cast<uint8_t>(code >> (24 - 8 * i));
    out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  }
  out[4] = 0;
  return out;
}
