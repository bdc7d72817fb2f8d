#pragma once

#include "model/FcpTimecode.h"

// Short texts for the model's dumps and log lines. Each returns a static
// buffer of its own that the next call of the same function overwrites.

const char* boolText(bool value);                          // "TRUE" or "FALSE"
const char* sizeText(int width, int height);               // "%dx%d"
const char* ratioText(long numerator, long denominator);   // "%ld/%ld"
const char* frameTimeText(double frames, int timebase);    // "%1.0lf :%d"
// "[rate] timecode" of a frame (the record's start frame when frame is
// negative), counted at 30 fps for 2997, 60 for 5994, 24 for 2398, else at
// the record's rate, with the record's drop-frame flag.
const char* timecodeText(const FcpTimecode* record, double frame);

// The part of a path after its last separator: ":" in the Mac's paths, "/"
// in POSIX paths (the media paths of this system); the whole text when it
// has neither. Returns a pointer into the text.
const char* leafName(const char* path);

// The resource string id with the argument put in place of its first "%s".
// The text is never used as a format: other "%" sequences stay as they are.
const char* stringTableMessage(int id, const char* argument);
