/*
 * Holds the functions that translate one effect element each, all with the same signature: the XML
 * node, the effect to fill in and a table row. They work by changing the effect's name, kind or
 * flags, and answer 0, or 2 when a transfer mode is at its default. A dissolve with a wipe code is
 * passed on to the wipe translation, which ends in a plain dissolve. Such fallbacks report warning
 * 309 on the owning transition clip if there is one, else on the effect.
 */
#include "model/FcpEffectHandlers.h"

#include <cstring>

#include "model/FcpBaseClip.h"
#include "model/FcpEffect.h"
#include "model/FcpEventPost.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

namespace {

struct TransferMode {
  const char* name;
  int32_t number;
};

const TransferMode kTransferModeTable[] = {
    {"normal", 0},    {"add", 1},        {"subtract", 2}, {"difference", 3}, {"multiply", 4},
    {"screen", 5},    {"texturize", 6},  {"hardlight", 7}, {"softlight", 8}, {"darken", 9},
    {"lighten", 10},  {"mask", 11},      {"lumamask", 12},
};

// The transition clip that owns a transition effect, or null.
FcpBaseClip* owningTransition(FcpEffect* effect) {
  // The parent may be another kind of node or null, and the cast gives null for both. The type
  // text then tells a transition from other clips.
  FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(effect->parent());
  return clip && clip->isType("EFFECTCLIP") ? clip : nullptr;
}

void reportDissolveFallback(FcpEffect* effect) {
  // With an owning clip the fallback is posted to the event log and also set as a warning on the
  // clip. Without one only the effect carries the warning and no event is posted.
  if (FcpBaseClip* clip = owningTransition(effect)) {
    postModelEvent(clip, clip->timecode(), 309, clip->name());
    clip->reportWarning(309, nullptr);
  } else {
    effect->reportWarning(309, nullptr);
  }
}

}  // namespace

bool transferModeFromName(const char* name, int32_t* number) {
  if (!name || !number) return false;
  for (const TransferMode& row : kTransferModeTable) {
    if (std::strcmp(row.name, name) == 0) {
      *number = row.number;
      return true;
    }
  }
  return false;
}

int32_t translateNothing(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }

// The parameter (a text with id 1 naming the host effect) comes with the
// parameter sets of the effect translation.
int32_t translateUnsupported(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }

int32_t translateTransferMode(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  char text[256] = "";
  // Starts at 1 so that a mode text the table does not know counts as something other than normal.
  // "multiply" gives 4 and returns 0, an unknown text stays at 1 and also returns 0, while
  // "normal" gives 0 and falls through to the default flag and 2. A missing element or a null node
  // ends there too.
  int32_t number = 1;
  int result = node ? GetXmlString(node, text, "compositemode") : XmlBadArguments;
  if (result == XmlFound) transferModeFromName(text, &number);
  if (result == XmlFound && number != 0) return 0;
  effect->flags |= FcpEffect::kAtDefault;
  return 2;
}

int32_t translateDissolve(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  int32_t wipeCode = 0;
  // A wipe code that is absent or 0 means a true dissolve, which is named without a warning; a
  // code of 1, for example, goes to translateWipe.
  if (node && GetXmlValue(node, &wipeCode, XmlTypeInt, "wipecode") == XmlFound && wipeCode != 0) {
    return translateWipe(node, effect, row);
  }
  effect->setName("VideoDissolve");
  return 0;
}

int32_t translateForcedDissolve(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  effect->setName("VideoDissolve");
  // Unlike translateDissolve, this reports 309 whatever the node holds, since the node is not read
  // at all.
  if (FcpBaseClip* clip = owningTransition(effect)) {
    postModelEvent(clip, clip->timecode(), 309, clip->name());
    plog(effect->log, "   force '%s' to dissolve [%d]\n", clip->name(), static_cast<int>(clip->start()));
    clip->reportWarning(309, nullptr);
  } else {
    effect->reportWarning(309, nullptr);
  }
  return 0;
}

// Until the SMPTE wipe table is in place, no wipe is matched: every wipe is
// written as the simple video dissolve that an unmatched wipe becomes.
int32_t translateWipe(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  int32_t wipeCode = 0;
  float inset = 0.0f, direction = -9999.0f, theta = -9999.0f;
  if (node) {
    GetXmlValue(node, &wipeCode, XmlTypeInt, "wipecode");
    GetXmlValue(node, &inset, XmlTypeFloat, "parameter[parameterid = 'inset']/value");
    // The direction can stand under either of two parameter ids, and the second is asked only when
    // the first is not found. The values read here go into the log line alone and do not change
    // the result.
    if (GetXmlValue(node, &direction, XmlTypeFloat, "parameter[parameterid = 'directionofwipe']/value") != XmlFound) {
      GetXmlValue(node, &direction, XmlTypeFloat, "parameter[parameterid = 'angleofwipe']/value");
    }
    GetXmlValue(node, &theta, XmlTypeFloat, "parameter[parameterid = 'theta']/value");
  }
  effect->setName("SimpleVideoDissolve");
  // The same kind that FcpEffectClip asks for first when it replaces a video transition.
  effect->setKind(31);
  FcpBaseClip* clip = owningTransition(effect);
  plog(effect->log, "   smpte %d (%d, %d, %d) to dissolve [%d]\n", wipeCode, static_cast<int>(inset),
       static_cast<int>(direction), static_cast<int>(theta), clip ? static_cast<int>(clip->start()) : 0);
  reportDissolveFallback(effect);
  return 0;
}

int32_t translateAudioCrossFade(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }

int32_t translateTextGenerator(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateTextMarker(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateSubtitle(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateScale(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateRotation(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translatePosition(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateAnchor(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateOpacity(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateDropShadow(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateMotionBlur(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateCrop(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateDistort(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateFlop(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateVolume(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translatePan(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateTimeRemap(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
int32_t translateFreeze(TarnNode*, FcpEffect*, const EffectTableRow*) { return 0; }
