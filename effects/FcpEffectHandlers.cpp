#include "effects/FcpEffectHandlers.h"

#include <cmath>
#include <cstring>

#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "effects/FcpEffect.h"
#include "model/FcpEventPost.h"
#include "model/FcpXmlAccess.h"
#include "effects/SmpteWipeTable.h"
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
  FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(effect->parent());
  return clip && clip->isType("EFFECTCLIP") ? clip : nullptr;
}

void reportDissolveFallback(FcpEffect* effect) {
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

// The host effect's name, so that the dropped effect can be told.
int32_t translateUnsupported(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  effect->setString(1, effect->name());
  return 0;
}

int32_t translateTransferMode(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  char text[256] = "";
  int32_t number = 1;
  int result = node ? GetXmlString(node, text, "compositemode") : XmlBadArguments;
  if (result == XmlFound) transferModeFromName(text, &number);
  if (result == XmlFound && number != 0) {
    effect->putIntOrFloatNamed(number, 1, "Transfer", true);
    return 0;
  }
  effect->flags |= FcpEffect::kAtDefault;
  return 2;
}

int32_t translateDissolve(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  double startRatio = 0.0, endRatio = 1.0;
  uint8_t reverse = 0;
  int32_t wipeCode = 0;
  bool hasWipeCode = false;
  if (node) {
    GetXmlValue(node, &startRatio, XmlTypeDouble, "startratio");
    GetXmlValue(node, &endRatio, XmlTypeDouble, "endratio");
    GetXmlValue(node, &reverse, XmlTypeBool, "reverse");
    hasWipeCode = GetXmlValue(node, &wipeCode, XmlTypeInt, "wipecode") == XmlFound;
  }
  if (hasWipeCode && wipeCode != 0) return translateWipe(node, effect, row);
  effect->setName("VideoDissolve");
  if (reverse) {
    effect->putRamp(endRatio, startRatio, -3);
  } else {
    effect->putRamp(startRatio, endRatio, -3);
  }
  return 0;
}

int32_t translateForcedDissolve(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  effect->setName("VideoDissolve");
  effect->putRamp(0.0, 1.0, -3);
  if (FcpBaseClip* clip = owningTransition(effect)) {
    postModelEvent(clip, clip->timecode(), 309, clip->name());
    plog(effect->log, "   force '%s' to dissolve [%d]\n", clip->name(), static_cast<int>(clip->start()));
    clip->reportWarning(309, nullptr);
  } else {
    effect->reportWarning(309, nullptr);
  }
  return 0;
}

float snapAngleTo45(float angle) {
  if (std::isnan(angle)) return angle;
  float magnitude = std::fabs(angle);
  float multiple = std::trunc((magnitude + 10.0f) / 45.0f + 0.5f) * 45.0f;
  if (magnitude - 10.0f <= multiple && multiple <= magnitude + 10.0f) return std::copysign(multiple, angle);
  return angle;
}

// The host wipe is looked up in the SMPTE wipe table by its code, name,
// reverse flag and selector (inset, direction, theta, aspect, star points or
// wipe); one that no row describes is written as a simple video dissolve
// with the same level ramp, and reported.
int32_t translateWipe(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  int32_t wipeCode = 0;
  float inset = 0.0f, direction = -9999.0f, theta = -9999.0f, aspect = -9999.0f;
  float starPoints = 0.0f, wipe = 0.0f, wipeDirection = 0.0f;
  uint8_t reverse = 0;
  double startRatio = 0.0, endRatio = 1.0;
  bool hasAspect = false;
  if (node) {
    GetXmlValue(node, &wipeCode, XmlTypeInt, "wipecode");
    GetXmlValue(node, &inset, XmlTypeFloat, "parameter[parameterid = 'inset']/value");
    if (GetXmlValue(node, &direction, XmlTypeFloat, "parameter[parameterid = 'directionofwipe']/value") != XmlFound) {
      GetXmlValue(node, &direction, XmlTypeFloat, "parameter[parameterid = 'angleofwipe']/value");
    }
    GetXmlValue(node, &theta, XmlTypeFloat, "parameter[parameterid = 'theta']/value");
    GetXmlValue(node, &reverse, XmlTypeBool, "reverse");
    GetXmlValue(node, &startRatio, XmlTypeDouble, "startratio");
    GetXmlValue(node, &endRatio, XmlTypeDouble, "endratio");
    hasAspect = GetXmlValue(node, &aspect, XmlTypeFloat, "parameter[parameterid = 'aspect']/value") == XmlFound;
    GetXmlValue(node, &starPoints, XmlTypeFloat, "parameter[parameterid = 'starpoints']/value");
    GetXmlValue(node, &wipe, XmlTypeFloat, "parameter[parameterid = 'wipe']/value");
    if (GetXmlValue(node, &wipeDirection, XmlTypeFloat, "parameter[parameterid = 'wipedirection']/value") ==
        XmlFound) {
      direction = wipeDirection == 1.0f ? 0.0f : 180.0f;
    }
  }
  SmpteWipeQuery query;
  query.wipeCode = wipeCode;
  query.name = effect->name();
  query.reverse = reverse != 0;
  query.inset = inset;
  query.direction = direction == -9999.0f ? -9999.0f : snapAngleTo45(direction);
  query.theta = theta == -9999.0f ? -9999.0f : snapAngleTo45(theta);
  query.aspect = !hasAspect ? kWipeNotUsed : aspect < 1.0f ? 0 : aspect == 1.0f ? 1 : 2;
  query.starPoints = starPoints;
  query.wipe = wipe;
  if (const SmpteWipeRow* row = findSmpteWipeRow(query)) {
    uint8_t outputReverse = row->outputReverse;
    effect->setName("SMPTEVideoWipe");
    effect->setKind(40);
    if ((FcpExportContext::instance().options & OptAaf) || outputReverse) {
      effect->putBoolNamed(outputReverse, 2, "Reverse");
    }
    effect->putIntOrFloatNamed(row->smpteWipeNumber, 1, "SMPTEWipeNumber", true);
  } else {
    effect->setName("SimpleVideoDissolve");
    effect->setKind(31);
    FcpBaseClip* clip = owningTransition(effect);
    plog(effect->log, "   smpte %d (%d, %d, %d) to dissolve [%d]\n", wipeCode, static_cast<int>(inset),
         static_cast<int>(direction), static_cast<int>(theta), clip ? static_cast<int>(clip->start()) : 0);
    reportDissolveFallback(effect);
  }
  effect->putRampNamed(startRatio, endRatio, -3, "Level");
  return 0;
}

int32_t translateAudioCrossFade(TarnNode*, FcpEffect* effect, const EffectTableRow* row) {
  if (effect->name()[0] == '\0' && row) effect->setName(row->name);
  effect->putRampNamed(0.0, 1.0, -3, "Level");
  return 0;
}

// The motion, text and audio effects are not read yet: each answers that
// it has nothing to write, and marks itself at default, so that it is
// neither written as an operation without parameters nor reported as a
// dropped effect of the host.
namespace {
int32_t notReadYet(FcpEffect* effect) {
  effect->flags |= FcpEffect::kAtDefault;
  return 2;
}
}  // namespace

int32_t translateTextGenerator(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateTextMarker(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateSubtitle(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateScale(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateRotation(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translatePosition(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateAnchor(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateOpacity(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateDropShadow(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateMotionBlur(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateCrop(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateDistort(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateFlop(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translateVolume(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }
int32_t translatePan(TarnNode*, FcpEffect* effect, const EffectTableRow*) { return notReadYet(effect); }


namespace {

// The keys of a time-remap graph: which record slot a key fills and the
// bit it adds to the shape mask.
struct TimeRemapKey {
  const char* name;
  int slot;
  uint32_t flag;
};
const TimeRemapKey kTimeRemapKeyTable[] = {
    {"speedkfstart", 0, 0x20}, {"speedkfin", 1, 0x10},      {"speedkfout", 2, 0x08},
    {"speedkfend", 4, 0x02},   {"speedvirtualkf", 3, 0x04},
};

struct KeyRecord {
  double when = 0.0;
  float value = 0.0f;
};

bool maskIn(uint32_t mask, const uint32_t* masks, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (masks[i] == mask) return true;
  }
  return false;
}

// The whole frame of a graph value: its integer part, one more when the
// fraction exceeds 0.9 (9.95 gives 10, 9.5 gives 9).
double graphFrame(float value) {
  double whole = std::trunc(static_cast<double>(value));
  double fraction = static_cast<double>(value) - whole;
  return std::floor(whole + (fraction > 0.9 ? 1.0 : 0.0));
}

// A range taken from the graph: equal points give the whole clip, reversed
// points are swapped.
void applyRange(FcpEffect* effect, FcpBaseFileClip* clip, double in, double out) {
  if (in == out) {
    in = 0.0;
    out = clip->duration(0);
  }
  if (in > out) {
    double t = in;
    in = out;
    out = t;
  }
  plog(effect->log, "   adj in=%d out=%d\n", static_cast<int>(in), static_cast<int>(out));
  clip->setIn(in);
  clip->setOut(out);
}

}  // namespace

// The clip item's time-remap filter becomes one constant speed (a graph is
// reduced to the speed between its in and out keys) or only a new source
// range. The speed handed to the clip (and written as "Speed") is r = 1 /
// playback speed: record frames per source frame, 2.0 for a clip played at
// 50 %, negative for reverse play.
int32_t translateTimeRemap(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  uint32_t options = FcpExportContext::instance().options;
  if (options & OptAvidEffects) effect->setKind(42);

  uint8_t reverseFlag = 0;
  bool reverse = node && GetXmlValue(node, &reverseFlag, XmlTypeBool,
                                     "filter/effect[effectid='timeremap']/parameter[parameterid='reverse']/value") ==
                                 XmlFound &&
                 reverseFlag != 0;
  float speedValue = 100.0f;
  if (node) {
    GetXmlValue(node, &speedValue, XmlTypeFloat,
                "filter/effect[effectid='timeremap']/parameter[parameterid='speed']/value");
  }
  double speed = static_cast<double>(speedValue) / 100.0;

  double in = -1.0, out = -1.0;
  uint32_t mask = 0;
  KeyRecord keys[5];
  TarnNode* graph = nullptr;
  if (node && GetXmlValueColonPath(node, &graph, XmlTypeNode,
                                   "filter:effect[effectid='timeremap']:parameter[parameterid='graphdict']") ==
                  XmlFound &&
      graph) {
    int children = 0;
    CountNonTextChildren(graph, &children);
    for (int i = 1; i <= children; ++i) {
      TarnNode* keyframe = nullptr;
      if (GetNthXmlChild(graph, "keyframe", &keyframe, 0, i) != XmlFound || !keyframe) continue;
      for (const TimeRemapKey& key : kTimeRemapKeyTable) {
        if (GetXmlValue(keyframe, nullptr, XmlTypePresence, key.name) != XmlFound) continue;
        uint32_t flag = key.flag;
        if (key.slot == 4 && GetXmlValue(keyframe, nullptr, XmlTypePresence, "speedvirtualkf") == XmlFound) {
          flag = 0x01;
        }
        mask |= flag;
        KeyRecord& record = keys[key.slot];
        record = KeyRecord();
        GetXmlValue(keyframe, &record.when, XmlTypeDouble, "when");
        GetXmlValue(keyframe, &record.value, XmlTypeFloat, "value");
        break;
      }
    }
    if (reverse) mask |= 0x40;

    static const uint32_t kForward[] = {24, 25, 30, 56, 57, 58, 59, 61, 62};
    static const uint32_t kBackward[] = {88, 89, 90, 94, 120, 121, 122, 126};
    static const uint32_t kConstant[] = {37, 44, 45, 53, 101, 125};
    const KeyRecord& inKey = keys[1];
    const KeyRecord& outKey = keys[2];
    double span = outKey.when - inKey.when;
    double decoded = 0.0;
    bool ok = true;
    if (maskIn(mask, kForward, 9) && span != 0.0) {
      decoded = (static_cast<double>(outKey.value) - inKey.value) / span;
    } else if (maskIn(mask, kBackward, 8) && span != 0.0) {
      decoded = (static_cast<double>(inKey.value) - outKey.value) / span;
    } else if (maskIn(mask, kConstant, 6)) {
      decoded = speed;
    } else {
      // Keys at one time give no speed either: the graph is not decoded.
      ok = false;
    }
    if (!ok) {
      plog(effect->log, "** timeremap decode failed [0x%02x] Using speed = %f\n", mask, speed);
      decoded = 0.0;
    }
    if (std::fabs(decoded) >= 1e-6) {
      if (decoded < 0) reverse = true;
      speed = decoded;
    }

    if (mask & 0x10) in = graphFrame(inKey.value);
    if (mask & 0x08) out = graphFrame(outKey.value);
    if (std::fabs(speed - 1.0) < 0.01 && (mask & 0x10) && std::floor(inKey.value) == std::floor(inKey.when) &&
        (mask & 0x08) && std::floor(outKey.value) == std::floor(outKey.when)) {
      plog(effect->log, "** flush timeremap %1.2f %d,%d %d,%d\n", speed, static_cast<int>(inKey.value),
           static_cast<int>(inKey.when), static_cast<int>(outKey.value), static_cast<int>(outKey.when));
      speed = 1.0;
    }
    if (in > 0 && in == out) {
      plog(effect->log, "** flush timeremap in=out %1.2f %d,%d %d,%d\n", speed, static_cast<int>(inKey.value),
           static_cast<int>(inKey.when), static_cast<int>(outKey.value), static_cast<int>(outKey.when));
      speed = 1.0;
    }
  }

  TarnNode* variable = nullptr;
  if (node && GetXmlValueColonPath(node, &variable, XmlTypeNode,
                                   "filter:effect[effectid='timeremap']:parameter[parameterid='variablespeed']") ==
                  XmlFound &&
      variable) {
    int32_t value = 0;
    int status = GetXmlValue(variable, &value, XmlTypeInt, "value");
    if (value != 0) {
      plog(effect->log, "** variable TimeRemap not supported. Using speed = %f (%d,%d)\n", speed, status, value);
    }
  }

  FcpBaseFileClip* clip = dynamic_cast<FcpBaseFileClip*>(effect->parent());
  if (std::isnan(speed)) {
    plog(effect->log, "** speed NaN found; ignoring effect\n");
    return 2;
  }
  if (std::fabs(speed) < 1e-6) {
    speed = 1.0;
    plog(effect->log, "** jamming speed fm 0.0 to 1.0\n");
  }
  if (std::fabs(speed - 1.0) < 1e-6 && !reverse) {
    plog(effect->log, "   ignoring pos speed %1.2lf\n", speed);
    if (!clip || (in < 0 && out < 0)) return 2;
    applyRange(effect, clip, in, out);
    return 2;
  }

  double r = 1.0 / speed;
  if (reverse) {
    if ((options & OptAudioMedia) && effect->hasMediaType(2)) {
      if (clip) postModelEvent(clip, clip->timecode(), 319, clip->name());
      plog(effect->log, "   ignoring neg speed %1.2f\n", speed);
      if (clip) {
        clip->reportWarning(319, nullptr);
        if (in >= 0 || out >= 0) applyRange(effect, clip, in, out);
      } else {
        effect->reportWarning(319, nullptr);
      }
      if (std::fabs(r - 1.0) < 1e-6) return 2;
    } else if (r > 0) {
      r = -r;
    }
  }

  effect->putFloatNamed(static_cast<float>(r), 1, "Speed");
  effect->putFloatNamed(0.0f, 2, "Phase");
  if (options & OptAvidEffects) {
    effect->putInt32Named(2, 6, "InputFormat");
    effect->putInt32Named(2, 7, "OutputFormat");
  }
  effect->flags |= FcpEffect::kSpeed;
  if (clip) clip->setSpeedRange(r, in, out, FcpBaseFileClip::kSpeedEffect);
  return 0;
}

int32_t translateFreeze(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  uint32_t options = FcpExportContext::instance().options;
  if (options & OptAaf) {
    int32_t mode = aafEffectMode();
    if (mode == 0) return 3;
    if (mode == 3) effect->putFloatNamed(0.0f, 2, "Phase");
    return 0;
  }
  effect->putFloatNamed(0.0f, 1, "Phase");
  return 0;
}
