#pragma once

// Puts the media readers in force: the sound readers for the chain codes 1
// (OpQTConvert, converting what needs it) and 2 (forced to convert), the
// video readers for 16 (OpQTVideoRead) and 17 (OpQTVideoConvert,
// re-encoding what the compression does not take), and the probes of
// referenced sound files. A code or probe that the host (or a
// test) has already filled with its own is left to it.
void installMediaReaders();
