#pragma once

#include <cstdint>

class FcpBaseExport;
class FcpEffect;
struct EffectChainRecord;

// Phase 11 of an effect: the effect as an operation group with its
// parameters, in the layout of the writer's format.
//
// A transition's effect (a record without a segment and without a second
// handle) writes only its operation group and parameters; the group goes
// into result 2 of the record, and the transition clip builds the
// transition around it.
//
// The effects of a clip are written from the last of the list to the
// first, each handing the record on to the one before it:
// - AAF: each effect's group takes the group of the effect after it (the
//   last one the clip's segment, a speed effect a copy of it that plays
//   length / |Speed| frames) in a sequence as input -2; two- and
//   three-input effects get what lies below as input -1 (a filler in the
//   first clip list of a picture track, else a scope reference to the
//   track below) and a still of the segment as input -3. Result 2 holds the
//   first effect's group, the outermost one.
// - OMF: the first effect of the list is innermost: each plain effect is a
//   nested scope of a sequence (with the inner scope, or the segment) and
//   its group on a scope reference; a speed (freeze) effect takes a copy
//   of the segment of length / |Speed| frames (one frame). Result 1 holds
//   the outermost scope; the OMF group carries the row's private effect id.
// An effect whose operation cannot be made is left out: what lies inside it
// stays the result.
//
// Both return the status of the parameter export (writer failures are
// reported as unexpected errors on the way and do not stop the writing).
int32_t writeAafLayout(FcpEffect* effect, FcpBaseExport* writer, int phase, EffectChainRecord* record, double length);
int32_t writeOmfLayout(FcpEffect* effect, FcpBaseExport* writer, int phase, EffectChainRecord* record, double length);

// True for the record of a transition: no segment and no second handle.
bool isTransitionRecord(const EffectChainRecord* record);
