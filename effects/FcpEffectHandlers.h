#pragma once

#include <cstdint>

#include "effects/EffectTableRow.h"

// The handlers of the effect translation table: the generic ones
// (FcpEffectHandlers.cpp), the text generators, subtitles and text markers
// (TextGenerators.cpp), the motion settings and the flop
// (MotionHandlers.cpp), the video transitions (TransitionHandlers.cpp), the
// audio gain, pan and cross fade (AudioHandlers.cpp), speed changes and
// freeze frames (SpeedHandlers.cpp).

int32_t translateNothing(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateUnsupported(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateTransferMode(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateDissolve(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateForcedDissolve(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateWipe(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateAudioCrossFade(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);

// An angle within 10 degrees (inclusive) of a multiple of 45 becomes that
// multiple (with the angle's sign); any other angle, and NaN, stays.
float snapAngleTo45(float angle);

int32_t translateTextGenerator(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateTextMarker(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateSubtitle(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateScale(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateRotation(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translatePosition(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateAnchor(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateOpacity(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateDropShadow(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateMotionBlur(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateCrop(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateDistort(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateFlop(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateVolume(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translatePan(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateTimeRemap(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);
int32_t translateFreeze(TarnNode* node, FcpEffect* effect, const EffectTableRow* row);

// "normal" 0 ... "lumamask" 12, compared exactly; the number is left as it
// is for a name no row holds. True when the name was found.
bool transferModeFromName(const char* name, int32_t* number);
