#pragma once

#include "model/FcpTimecode.h"

class FcpFileClip;
class FcpMedia;
class FcpPlugin;
class FcpSequence;
class TarnNode;

// Material made in place of what cannot be exported in its own form: a
// nested sequence whose partial use an Avid target cannot keep, and nested
// audio that an OMF or Avid-compatible target cannot carry.

// A file clip without media for in..out (flag 0x800000): length out - in,
// the timecode with its start advanced by in, the sequence's frame size and
// timebase; the channel is its source channel (a video clip has one video
// channel, an audio clip marks the channel used).
FcpFileClip* makeDummyClip(int mediaType, FcpSequence* sequence, const char* name, const FcpTimecode* timecode,
                           int channel, FcpPlugin* parent, double in, double out);
// A dummy clip for a clip item's "in" and "out" with the sequence's timecode,
// its record start and end from "start" and "end"; null without a sequence.
FcpFileClip* clipFromXml(int mediaType, TarnNode* item, FcpSequence* sequence, int channel, FcpPlugin* parent);
// A media node with one video description (the sequence's frame size) of one
// track, one clip list and one dummy video clip; with audio channels, an
// audio description whose track holds one clip list per channel, each with
// one dummy audio clip. The parent links are set at each level.
FcpMedia* buildDummyMedia(FcpSequence* sequence, const char* name, double in, double out,
                          const FcpTimecode* timecode, int audioChannels);
