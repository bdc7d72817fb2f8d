#pragma once
// The toolkit's own codecs and the defaults of the procedure table.

#include <cstdint>

#include "sdk/omf/OMFCodec.h"

namespace omfk {

// The defaults every slot starts with: 0 for the check, the close, the descriptor
// defaults and the release; "will handle" for select information; 85 for the rest.
void defaultCodecProcs(omfCodecProcTable_t* table);

// Bytes of an 80-bit IEEE extended float (big-endian) of a rate.
void encodeExtended(double value, uint8_t out[10]);

}  // namespace omfk

omfErr_t aifcCodecEntry(omfCodecMessage_t message, void* parameters);
omfErr_t waveCodecEntry(omfCodecMessage_t message, void* parameters);
omfErr_t jpegCodecEntry(omfCodecMessage_t message, void* parameters);
