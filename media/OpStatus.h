#pragma once

#include <cstdint>

// The status bits of a media operation. Each operation keeps a word of
// them; its close step ORs the word into the packet that ends the chain,
// and the chain runner turns each bit into an event and the job's warning.
enum OpStatus : uint32_t {
  OpStatusPadded = 0x1,           // samples padded with silence, or a frame repeated after a failed read
  OpStatusNotFound = 0x2,         // the file was not found (-43)
  OpStatusAccessDenied = 0x4,     // access denied (-5000)
  OpStatusNotOpened = 0x8,        // the file could not be opened for another reason
  OpStatusCodec = 0x10,           // a codec is missing or the conversion failed
  OpStatusNoMedia = 0x40,         // no usable sound track or media
  OpStatusExportCancelled = 0x80,  // the user cancelled the movie export
  OpStatusNoData = 0x8000,        // no data, a wrong sample size, no memory, or a refused write
};
