#pragma once

#include <cstdint>

#include "media/Handle.h"
#include "media/MovieSource.h"

class QtMedia;

// The sound format of a media's first sample description: its size,
// format, version, channels, sample size, compression id and rate, the bits
// in use and whether its samples must be swapped to native order; its
// 'wave' extension, when it has one, copied into a new block (the caller
// keeps it; null otherwise).
//
// Samples are big-endian, and swapped, unless their format is little-endian
// by its code ('sowt', the WAVE ADPCM and float codes), an 'enda' atom of
// the 'wave' extension says so, or (version 2) the format flags do not set
// the big-endian bit. Version 2 keeps its format flags (bit 0x1: floats).
// 0, or -50 when the media has no sound description.
int32_t readSoundFormat(const QtMedia* media, Handle* waveAtom, SoundFormat* format);

// The first 86 bytes of the media's first sample description (an image
// description's fixed fields: codec, size, depth), zero-filled when the
// description is shorter; 0, or -50 when it has none.
int32_t copySampleDescription(const QtMedia* media, uint8_t description[86]);
