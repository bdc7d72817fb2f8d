#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class DFile;

// Readers of AIFF and AIFF-C headers, for the check of referenced sound
// files. Every output is set in every case (false, or 0 until found).

// isAiff: "FORM" with "AIFF" or "AIFC"; notIff: no "FORM". -50 unless the
// file has the extension ".aif" and opens, else 0.
int32_t probeAiff(DFile* file, bool* isAiff, bool* notIff);
// The rate, bits and frames of the file's "COMM" chunk, from up to its
// first 4096 bytes: -50 unless ".aif" opens and holds a header, else 0.
int32_t readAiffFormat(DFile* file, int32_t* rate, int32_t* bits, int32_t* frames);
// Walks the chunks of an AIFF or AIFF-C header in a buffer (big-endian
// sizes, each chunk padded to an even size): "COMM" gives the channels,
// frames, bits and rate (an AIFF-C rate that decodes to 0 is read again
// from its bytes in reverse order, and is 48000 when that gives 0 too),
// "SSND" the block size and the position of the sound data, and ends the
// walk; chunks of a form other than AIFF or AIFF-C and unknown chunks are
// logged and skipped. Nothing is read beyond the buffer. 0.
int32_t parseAiffChunks(const uint8_t* buffer, size_t length, int32_t* rate, int32_t* frames, int32_t* channels,
                        int32_t* bits, int32_t* blockSize, int32_t* soundPosition, FILE* log);
