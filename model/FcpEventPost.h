#pragma once

#include "model/FcpTimecode.h"

class FcpPlugin;

// Posts an event of the model to the export's event log: at the timecode
// record's start frame, rate and drop-frame flag (frame 0 at 30 without a
// record), for the object (which the log places by its record start), with
// the text. An object of null posts a message that concerns no node.
void postModelEvent(FcpPlugin* object, const FcpTimecode* timecode, int code, const char* text);
// The same at a frame of its own.
void postModelEventAt(FcpPlugin* object, double frame, const FcpTimecode* timecode, int code, const char* text);
