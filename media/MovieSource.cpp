#include "media/MovieSource.h"

bool soundFormatIsFloat(const SoundFormat& format) {
  if (format.format == fourCharCode("fl32")) return true;
  return format.format == fourCharCode("lpcm") && (format.formatFlags & 0x1) != 0;
}
