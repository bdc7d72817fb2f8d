#pragma once

#include <cstdint>
#include <string>

// The name of a video codec type, as codec information gives it: the
// names of the codecs this program reads and writes from a small table of
// its own ("Avid DNxHD Codec" for 'AVdn'), else the long name of the
// FFmpeg codec that QuickTime files of that type hold, else the code
// itself as text. 0, or -50 (no name: out gets the code as text) for a type
// nothing knows.
int32_t qtCodecName(uint32_t codecType, std::string* out);
