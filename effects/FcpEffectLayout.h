#pragma once

#include <cstdint>

class FcpBaseExport;
class FcpEffect;
struct EffectChainRecord;

// Phase 11 of an effect: the effect as an operation group with its
// parameters, in the layout of the writer's format. A transition's effect
// (a record without a segment and without a second handle) writes only its
// operation group and parameters; the group goes into result 2 of the
// record, and the transition clip builds the transition around it.
//
// The effects of clips (a record with the clip's segment) write nothing
// yet: the record's results stay empty and the clip keeps its own segment.
//
// Both return the status of the parameter export (writer failures are
// reported as unexpected errors on the way and do not stop the writing).
int32_t writeAafLayout(FcpEffect* effect, FcpBaseExport* writer, int phase, EffectChainRecord* record, double length);
int32_t writeOmfLayout(FcpEffect* effect, FcpBaseExport* writer, int phase, EffectChainRecord* record, double length);

// True for the record of a transition: no segment and no second handle.
bool isTransitionRecord(const EffectChainRecord* record);
