#pragma once

#include <cstdint>

class FcpBaseFileClip;
class FcpEffect;

// What a handler translates for. The AAF options' effect mode is asked only
// for an AAF export (OptAaf in the export option word); any other export
// takes the OMF branch with its own parameter ids.
enum class EffectTarget {
  Omf,
  AafNone,      // effect mode 0: only transitions and speed changes
  AafProtocol,  // effect modes 1 and 2: the host's settings as private effects, in unit ranges
  AafAvid,      // effect mode 3: the parameters of the Avid effects
  AafOther,     // an effect mode outside 0 to 3
};

EffectTarget effectTargetFor(uint32_t options, int32_t effectMode);
// For the export context's option word and the AAF options' effect mode.
EffectTarget effectTarget();

// Tests: the effect mode the handlers take in place of the AAF options'
// (any value, also one the options cannot hold); kNoEffectModeOverride puts
// the options' mode back.
const int32_t kNoEffectModeOverride = -1000;
void overrideEffectModeForTesting(int32_t mode);

// The media clip that owns the effect, or null (an effect made on its own,
// or for a transition or another node).
FcpBaseFileClip* owningMediaClip(FcpEffect* effect);

// True when every number the effect's parameters hold (constants, keys,
// point coordinates) is finite.
bool parametersFinite(FcpEffect* effect);
// Removes and deletes every parameter of the effect.
void removeParameters(FcpEffect* effect);

// A number for a log line or a frame count: truncated toward zero, NaN as 0
// and values beyond the range of an int32_t as its nearest end.
int32_t truncatedInt(double value);
