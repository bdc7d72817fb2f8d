// Speed changes and freeze frames. A clip's time-remap filter (a constant
// "speed" in percent, a "reverse" flag and a graph of keys that mark the
// start, in, out and end of the remapped range) becomes one constant speed,
// or only a new source range for the clip; variable speeds are reduced to
// one. A freeze frame holds one source frame for its whole length.

#include <cmath>
#include <cstddef>

#include "effects/EffectTarget.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

namespace {

// The keys of a time-remap graph, tried in this order on each keyframe (the
// first one present decides): the record slot the key fills and the bit it
// adds to the shape mask. An end key that is also virtual adds 0x01.
struct TimeRemapKey {
  const char* name;
  int slot;
  uint32_t flag;
};
const TimeRemapKey kTimeRemapKeyTable[] = {
    {"speedkfstart", 0, 0x20}, {"speedkfin", 1, 0x10},      {"speedkfout", 2, 0x08},
    {"speedkfend", 4, 0x02},   {"speedvirtualkf", 3, 0x04},
};

const uint32_t kReverseBit = 0x40;
const uint32_t kInBit = 0x10;
const uint32_t kOutBit = 0x08;

// The shapes a graph can have (its mask) and how each gives its speed:
// from the in key to the out key, the same backwards, or the filter's own
// "speed". Every other shape is not decoded.
const uint32_t kForwardShapes[] = {24, 25, 30, 56, 57, 58, 59, 61, 62};
const uint32_t kBackwardShapes[] = {88, 89, 90, 94, 120, 121, 122, 126};
const uint32_t kConstantShapes[] = {37, 44, 45, 53, 101, 125};

// The most a playback speed may be (100,000,000 %); beyond it no frame of
// the clip can be counted.
const double kLargestSpeed = 1.0e6;

struct KeyRecord {
  double when = 0.0;
  float value = 0.0f;
};

template <size_t N>
bool maskIn(uint32_t mask, const uint32_t (&masks)[N]) {
  for (uint32_t m : masks) {
    if (m == mask) return true;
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

// The keys of the graph into their records; returns the shape mask.
uint32_t readGraph(FcpEffect* effect, TarnNode* graph, KeyRecord* keys) {
  uint32_t mask = 0;
  int children = 0;
  CountNonTextChildren(graph, &children);
  for (int i = 1; i <= children; ++i) {
    TarnNode* keyframe = nullptr;
    if (GetNthXmlChild(graph, "keyframe", &keyframe, 0, i) != XmlFound || !keyframe) continue;
    for (const TimeRemapKey& key : kTimeRemapKeyTable) {
      if (GetXmlValue(keyframe, nullptr, XmlTypePresence, key.name) != XmlFound) continue;
      KeyRecord record;
      GetXmlValue(keyframe, &record.when, XmlTypeDouble, "when");
      GetXmlValue(keyframe, &record.value, XmlTypeFloat, "value");
      if (!std::isfinite(record.when) || !std::isfinite(record.value)) {
        plog(effect->log, "** timeremap key '%s' is not a number; ignored\n", key.name);
        break;
      }
      uint32_t flag = key.flag;
      if (key.slot == 4 && GetXmlValue(keyframe, nullptr, XmlTypePresence, "speedvirtualkf") == XmlFound) {
        flag = 0x01;
      }
      mask |= flag;
      keys[key.slot] = record;
      break;
    }
  }
  return mask;
}

// The source range a graph gives the clip. Only the edges the graph has
// are set; reversed edges are swapped. A graph that holds one source frame
// (in and out at the same frame) plays from that frame for the clip's
// length.
void applyRange(FcpEffect* effect, FcpBaseFileClip* clip, double& in, double& out) {
  if (in >= 0 && in == out) {
    out = in + clip->duration(0);
  } else if (in >= 0 && out >= 0 && in > out) {
    double t = in;
    in = out;
    out = t;
  }
  plog(effect->log, "   adj in=%d out=%d\n", truncatedInt(in), truncatedInt(out));
  if (in >= 0) clip->setIn(in);
  if (out >= 0) clip->setOut(out);
}

}  // namespace

// The speed handed to the clip (and written as "Speed") is r = 1 / playback
// speed: record frames per source frame, 2.0 for a clip played at 50 %,
// negative for reverse play.
int32_t translateTimeRemap(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  uint32_t options = FcpExportContext::instance().options;
  if (options & OptAvidEffects) effect->setKind(42);

  uint8_t reverseFlag = 0;
  bool reverse = node &&
                 GetXmlValue(node, &reverseFlag, XmlTypeBool,
                             "filter/effect[effectid='timeremap']/parameter[parameterid='reverse']/value") == XmlFound &&
                 reverseFlag != 0;
  float speedValue = 100.0f;
  if (node) {
    GetXmlValue(node, &speedValue, XmlTypeFloat,
                "filter/effect[effectid='timeremap']/parameter[parameterid='speed']/value");
  }
  double speed = static_cast<double>(speedValue) / 100.0;

  double in = -1.0, out = -1.0;
  TarnNode* graph = nullptr;
  if (node &&
      GetXmlValueColonPath(node, &graph, XmlTypeNode,
                           "filter:effect[effectid='timeremap']:parameter[parameterid='graphdict']") == XmlFound &&
      graph) {
    KeyRecord keys[5];
    uint32_t mask = readGraph(effect, graph, keys);
    if (reverse) mask |= kReverseBit;
    const KeyRecord& inKey = keys[1];
    const KeyRecord& outKey = keys[2];
    double span = outKey.when - inKey.when;
    // Keys at one time give no speed: such a graph is not decoded either.
    double decoded = 0.0;
    if (maskIn(mask, kForwardShapes) && span != 0.0) {
      decoded = (static_cast<double>(outKey.value) - inKey.value) / span;
    } else if (maskIn(mask, kBackwardShapes) && span != 0.0) {
      decoded = (static_cast<double>(inKey.value) - outKey.value) / span;
    } else if (maskIn(mask, kConstantShapes)) {
      decoded = speed;
    } else {
      plog(effect->log, "** timeremap decode failed [0x%02x] Using speed = %f\n", mask, speed);
    }
    if (std::fabs(decoded) >= 1e-6) {
      if (decoded < 0) reverse = true;
      speed = decoded;
    }

    if (mask & kInBit) in = graphFrame(inKey.value);
    if (mask & kOutBit) out = graphFrame(outKey.value);
    if (std::fabs(speed - 1.0) < 0.01 && (mask & kInBit) && std::floor(inKey.value) == std::floor(inKey.when) &&
        (mask & kOutBit) && std::floor(outKey.value) == std::floor(outKey.when)) {
      plog(effect->log, "** flush timeremap %1.2f %d,%d %d,%d\n", speed, truncatedInt(inKey.value),
           truncatedInt(inKey.when), truncatedInt(outKey.value), truncatedInt(outKey.when));
      speed = 1.0;
    }
    if (in > 0 && in == out) {
      plog(effect->log, "** flush timeremap in=out %1.2f %d,%d %d,%d\n", speed, truncatedInt(inKey.value),
           truncatedInt(inKey.when), truncatedInt(outKey.value), truncatedInt(outKey.when));
      speed = 1.0;
    }
  }

  TarnNode* variable = nullptr;
  if (node &&
      GetXmlValueColonPath(node, &variable, XmlTypeNode,
                           "filter:effect[effectid='timeremap']:parameter[parameterid='variablespeed']") == XmlFound &&
      variable) {
    int32_t value = 0;
    int status = GetXmlValue(variable, &value, XmlTypeInt, "value");
    if (value != 0) {
      plog(effect->log, "** variable TimeRemap not supported. Using speed = %f (%d,%d)\n", speed, status, value);
    }
  }

  FcpBaseFileClip* clip = owningMediaClip(effect);
  if (std::isnan(speed)) {
    plog(effect->log, "** speed NaN found; ignoring effect\n");
    return 2;
  }
  if (!(std::fabs(speed) <= kLargestSpeed)) {
    plog(effect->log, "** speed %f out of range; ignoring effect\n", speed);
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
      // Processed audio is written forward: the speed goes into the media,
      // whatever the direction the graph gave it.
      if (clip) postModelEvent(clip, clip->timecode(), 319, clip->name());
      plog(effect->log, "   ignoring neg speed %1.2f\n", speed);
      if (clip) {
        clip->reportWarning(319, nullptr);
        if (in >= 0 || out >= 0) applyRange(effect, clip, in, out);
      } else {
        effect->reportWarning(319, nullptr);
      }
      r = std::fabs(r);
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

// A freeze frame's "Phase": id 2 for the Avid effect, id 1 in OMF; the edit
// protocol's Video Repeat has none, and an AAF export without effects does
// not translate it.
int32_t translateFreeze(TarnNode*, FcpEffect* effect, const EffectTableRow*) {
  switch (effectTarget()) {
    case EffectTarget::AafNone:
      return 3;
    case EffectTarget::AafAvid:
      effect->putFloatNamed(0.0f, 2, "Phase");
      return 0;
    case EffectTarget::AafProtocol:
    case EffectTarget::AafOther:
      return 0;
    case EffectTarget::Omf:
      effect->putFloatNamed(0.0f, 1, "Phase");
      return 0;
  }
  return 0;
}
