// The video transitions: simple dissolves and SMPTE wipes. A wipe is
// looked up in the SMPTE wipe table by its code, name, reverse flag and
// selector; one that no row describes, and a transition no row names, are
// written as dissolves with the same level ramp and reported (warning and
// event 309, a log line). Every transition carries its level ramp as
// parameter -3:
//
//   transition        -3                      1                   2
//   dissolve          level keys at 0 and 1   -                   -
//   SMPTE wipe        "Level" keys            "SMPTEWipeNumber"   "Reverse" (AAF always; OMF when set)
//   unmatched wipe    "Level" keys            -                   -

#include <cmath>

#include "effects/EffectTarget.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "effects/SmpteWipeTable.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseClip.h"
#include "model/FcpEventPost.h"
#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

namespace {

// The transition clip that owns a transition effect, or null.
FcpBaseClip* owningTransition(FcpEffect* effect) {
  FcpBaseClip* clip = dynamic_cast<FcpBaseClip*>(effect->parent());
  return clip && clip->isType("EFFECTCLIP") ? clip : nullptr;
}

// The transition clip is told once that its transition becomes a
// dissolve: the effect carries the mark, so that a clip replacing an
// effect it cannot write does not report the same transition again.
void reportDissolveFallback(FcpEffect* effect) {
  if (FcpBaseClip* clip = owningTransition(effect)) {
    postModelEvent(clip, clip->timecode(), 309, clip->name());
    clip->reportWarning(309, nullptr);
    effect->flags |= FcpBaseEffect::kFallbackReported;
  } else {
    effect->reportWarning(309, nullptr);
  }
}

}  // namespace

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
    plog(effect->log, "   force '%s' to dissolve [%d]\n", clip->name(), truncatedInt(clip->start()));
  }
  reportDissolveFallback(effect);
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
    plog(effect->log, "   smpte %d (%d, %d, %d) to dissolve [%d]\n", wipeCode, truncatedInt(inset),
         truncatedInt(direction), truncatedInt(theta), clip ? truncatedInt(clip->start()) : 0);
    reportDissolveFallback(effect);
  }
  effect->putRampNamed(startRatio, endRatio, -3, "Level");
  return 0;
}

