// The motion settings of a clip (scale, rotation, centre, anchor, opacity,
// drop shadow, motion blur, crop, distort) and the flop filter, read into
// the parameters of each target:
//
//   setting   AAF Avid compatible      AAF edit protocol                 OMF
//   scale     100 "ScaleX", 101        1 and 2, factor (percent / 100)   1, percent
//             "ScaleY", percent
//   rotation  112, degrees             1, turns (degrees / 360)          1, degrees
//   position  102, 103 (x, y)          1, 2 (x, y) times 2               1 (point)
//   opacity   171, percent             1, factor                         1 "Level", percent
//   crop      159 to 162, 164 feather  1 to 4, edges as -1 to 1          1 to 4, 5 feather
//   distort   1 to 8 (x, y per corner) times 2, in every AAF mode        1 to 4 (points)
//
// An AAF export without effects translates none of the rescaled settings.
// A setting that holds only its defaults writes nothing and is marked at
// default, so that the clip neither keeps nor reports it.

#include <cmath>

#include "effects/EffectTarget.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

namespace {

// The statuses of the motion handlers: written, an inactive setting (a drop
// shadow or motion blur that is off, a distort at its defaults), nothing
// written or not translated in the mode.
const int32_t kWritten = 0;
const int32_t kInactive = 2;
const int32_t kNothing = 3;

// What a handler that read a number that is not finite leaves: the effect
// without parameters and not translated, so that the clip reports it as
// dropped; the values are never written.
int32_t dropNonFinite(FcpEffect* effect, int32_t status) {
  if (status != kWritten || parametersFinite(effect)) return status;
  plog(effect->log, "** effect '%s': a value is not a number; effect dropped\n", effect->name());
  removeParameters(effect);
  effect->flags &= ~FcpEffect::kAtDefault;
  return kNothing;
}

// A setting read with several readers is at default only when none of them
// wrote anything: a crop of one edge is not at default because its other
// edges are.
int32_t settle(FcpEffect* effect, int32_t written, int32_t status) {
  if (!written) {
    effect->flags |= FcpEffect::kAtDefault;
    return status;
  }
  effect->flags &= ~FcpEffect::kAtDefault;
  return kWritten;
}

// An AAF export without effects carries none of the rescaled settings. The
// setting is read as for the edit protocol only to learn whether it holds
// anything: one that does is reported as dropped by its clip, one at its
// defaults is not; its values are not kept.
int32_t notInThisMode(FcpEffect* effect, int32_t written) {
  removeParameters(effect);
  if (written > 0) {
    effect->flags &= ~FcpEffect::kAtDefault;
  } else {
    effect->flags |= FcpEffect::kAtDefault;
  }
  return kNothing;
}

// The values of one parameter copied into another: each key of a keyframed
// value with more than one point becomes a key, a single point a constant.
void copyParameter(FcpEffect* effect, int32_t from, int32_t to, const char* name) {
  int32_t count = effect->parameterPointCount(from);
  for (int32_t i = 0; i < count; ++i) {
    double time = 0.0, value = 0.0;
    effect->getValueAt(from, i, &time, &value);
    if (count > 1) {
      effect->addDoubleKeyNamed(to, time, value, name);
    } else {
      effect->setDoubleNamed(to, value, name);
    }
  }
}

TarnNode* parameterElement(TarnNode* node, const char* path, int* status) {
  TarnNode* element = nullptr;
  int found = node ? GetXmlValue(node, &element, XmlTypeNode, path) : XmlBadArguments;
  if (status) *status = found;
  return found == XmlFound ? element : nullptr;
}

int32_t scaleForProtocol(FcpEffect* effect, TarnNode* node) {
  int32_t written = effect->readScalarParmNamed(node, 1, 100.0f, "ScaleX");
  if (written) effect->scaleAndOffset(1, 0.01, 0.0);
  return written;
}

int32_t rotationForProtocol(FcpEffect* effect, TarnNode* node) {
  int32_t written = effect->readScalarParmNamed(node, 1, 0.0f, effect->name());
  if (written) effect->scaleAndOffset(1, 1.0 / 360.0, 0.0);
  return written;
}

int32_t positionForProtocol(FcpEffect* effect, TarnNode* node) {
  int32_t written = effect->readPointParmSplit(node, 1, 2, 0.0f, 0.0f, "Position XOffset", "Position YOffset");
  if (written) {
    effect->scaleAndOffset(1, 2.0, 0.0);
    effect->scaleAndOffset(2, 2.0, 0.0);
  }
  return written;
}

int32_t opacityForProtocol(FcpEffect* effect, TarnNode* node) {
  int32_t written = effect->readScalarParmNamed(node, 1, 100.0f, "Opacity");
  if (written) effect->scaleAndOffset(1, 0.01, 0.0);
  return written;
}

// The four edges in percent of the picture, as -1 to 1 from the left and
// the top (0.02 v - 1) and from the right and the bottom (1 - 0.02 v).
int32_t cropForProtocol(FcpEffect* effect, TarnNode* left, TarnNode* right, TarnNode* top, TarnNode* bottom) {
  int32_t written = effect->readScalarParmNamed(left, 1, 0.0f, "CropLeft");
  written += effect->readScalarParmNamed(right, 2, 0.0f, "CropRight");
  written += effect->readScalarParmNamed(top, 3, 0.0f, "CropTop");
  written += effect->readScalarParmNamed(bottom, 4, 0.0f, "CropBottom");
  if (written) {
    effect->scaleAndOffset(1, 0.02, -1.0);
    effect->scaleAndOffset(3, 0.02, -1.0);
    effect->scaleAndOffset(2, -0.02, 1.0);
    effect->scaleAndOffset(4, -0.02, 1.0);
  }
  return written;
}

// "../enabled" of the filter's effect element: on, or off and absent.
bool filterEnabled(TarnNode* node) {
  uint8_t enabled = 0;
  return node && GetXmlValue(node, &enabled, XmlTypeBool, "../enabled") == XmlFound && enabled != 0;
}

// A drop shadow or motion blur: none of the targets has it. One that is on
// is translated only to be reported as dropped; one that is off is inactive.
int32_t translateInactiveUnlessEnabled(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  if (!filterEnabled(node)) {
    effect->flags |= FcpEffect::kAtDefault;
    return kInactive;
  }
  effect->setString(1, effect->name());
  return kWritten;
}

}  // namespace

int32_t translateScale(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  switch (effectTarget()) {
    case EffectTarget::AafAvid:
      if (!effect->readScalarParmNamed(node, 100, 100.0f, "ScaleX")) return kNothing;
      copyParameter(effect, 100, 101, "ScaleY");
      break;
    case EffectTarget::AafProtocol:
      if (!scaleForProtocol(effect, node)) return kNothing;
      copyParameter(effect, 1, 2, "ScaleY");
      break;
    case EffectTarget::AafNone:
      return notInThisMode(effect, scaleForProtocol(effect, node));
    case EffectTarget::AafOther:
      return kWritten;
    case EffectTarget::Omf:
      if (!effect->readScalarParmNamed(node, 1, 100.0f, effect->name())) return kNothing;
      break;
  }
  return dropNonFinite(effect, kWritten);
}

int32_t translateRotation(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  int32_t written = 0;
  switch (effectTarget()) {
    case EffectTarget::AafAvid:
      written = effect->readScalarParmNamed(node, 112, 0.0f, effect->name());
      break;
    case EffectTarget::AafProtocol:
      written = rotationForProtocol(effect, node);
      break;
    case EffectTarget::AafNone:
      return notInThisMode(effect, rotationForProtocol(effect, node));
    case EffectTarget::AafOther:
      return kWritten;
    case EffectTarget::Omf:
      written = effect->readScalarParmNamed(node, 1, 0.0f, effect->name());
      break;
  }
  return dropNonFinite(effect, written ? kWritten : kNothing);
}

int32_t translatePosition(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  int32_t written = 0;
  switch (effectTarget()) {
    case EffectTarget::AafAvid:
      written = effect->readPointParmSplit(node, 102, 103, 0.0f, 0.0f, "Position XOffset", "Position YOffset");
      break;
    case EffectTarget::AafProtocol:
      written = positionForProtocol(effect, node);
      break;
    case EffectTarget::AafNone:
      return notInThisMode(effect, positionForProtocol(effect, node));
    case EffectTarget::AafOther:
      return kWritten;
    case EffectTarget::Omf:
      written = effect->readPointParmNamed(node, 1, 0.0f, 0.0f, effect->name());
      break;
  }
  return dropNonFinite(effect, written ? kWritten : kNothing);
}

// The anchor point is translated in every target and never written: no
// target has it.
int32_t translateAnchor(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  int32_t written = effect->readPointParmNamed(node, 1, 0.0f, 0.0f, effect->name());
  return dropNonFinite(effect, written ? kWritten : kNothing);
}

int32_t translateOpacity(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  int32_t written = 0;
  switch (effectTarget()) {
    case EffectTarget::AafAvid:
      written = effect->readScalarParmNamed(node, 171, 100.0f, "Opacity");
      break;
    case EffectTarget::AafProtocol:
      written = opacityForProtocol(effect, node);
      break;
    case EffectTarget::AafNone:
      return notInThisMode(effect, opacityForProtocol(effect, node));
    case EffectTarget::AafOther:
      return kWritten;
    case EffectTarget::Omf:
      written = effect->readScalarParmNamed(node, 1, 100.0f, "Level");
      break;
  }
  return dropNonFinite(effect, written ? kWritten : kNothing);
}

int32_t translateDropShadow(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  return translateInactiveUnlessEnabled(node, effect, row);
}

int32_t translateMotionBlur(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  return translateInactiveUnlessEnabled(node, effect, row);
}

// The crop filter keeps the effect's own name. Its edges are percentages of
// the picture; the edge feather only the Avid and OMF targets have.
int32_t translateCrop(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  TarnNode* left = parameterElement(node, "parameter[parameterid='left']", nullptr);
  TarnNode* right = parameterElement(node, "parameter[parameterid='right']", nullptr);
  TarnNode* top = parameterElement(node, "parameter[parameterid='top']", nullptr);
  int bottomStatus = XmlNotFound;
  TarnNode* bottom = parameterElement(node, "parameter[parameterid='bottom']", &bottomStatus);
  int32_t written = 0;
  switch (effectTarget()) {
    case EffectTarget::AafAvid: {
      TarnNode* feather = parameterElement(node, "parameter[parameterid='edgefeather']", nullptr);
      written = effect->readScalarParmNamed(left, 159, 0.0f, "CropLeft");
      written += effect->readScalarParmNamed(right, 160, 0.0f, "CropRight");
      written += effect->readScalarParmNamed(top, 161, 0.0f, "CropTop");
      written += effect->readScalarParmNamed(bottom, 162, 0.0f, "CropBottom");
      written += effect->readScalarParmNamed(feather, 164, 0.0f, "CropEdgeFeather");
      break;
    }
    case EffectTarget::AafProtocol:
      written = cropForProtocol(effect, left, right, top, bottom);
      break;
    case EffectTarget::AafNone:
      return notInThisMode(effect, cropForProtocol(effect, left, right, top, bottom));
    case EffectTarget::AafOther:
      return bottomStatus;
    case EffectTarget::Omf: {
      TarnNode* feather = parameterElement(node, "parameter[parameterid='edgefeather']", nullptr);
      written = effect->readScalarParmNamed(left, 1, 0.0f, "Left");
      written += effect->readScalarParmNamed(right, 2, 0.0f, "Right");
      written += effect->readScalarParmNamed(top, 3, 0.0f, "Top");
      written += effect->readScalarParmNamed(bottom, 4, 0.0f, "Bottom");
      written += effect->readScalarParmNamed(feather, 5, 0.0f, "CropEdgeFeather");
      break;
    }
  }
  return dropNonFinite(effect, settle(effect, written, kNothing));
}

// The four corner pins; a distort at its defaults is inactive. The AAF
// targets take the corners as -1 to 1 (twice the host's units) in every
// effect mode; the row is written only in the edit-protocol modes.
int32_t translateDistort(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  effect->setName("Distort");
  TarnNode* ul = parameterElement(node, "parameter[parameterid='ulcorner']", nullptr);
  TarnNode* ur = parameterElement(node, "parameter[parameterid='urcorner']", nullptr);
  TarnNode* ll = parameterElement(node, "parameter[parameterid='llcorner']", nullptr);
  int lrStatus = XmlNotFound;
  TarnNode* lr = parameterElement(node, "parameter[parameterid='lrcorner']", &lrStatus);
  int32_t written = 0;
  if (effectTarget() == EffectTarget::Omf) {
    written = effect->readPointParmNamed(ul, 1, -0.5f, -0.5f, "ULCorner");
    written += effect->readPointParmNamed(ur, 2, 0.5f, -0.5f, "URCorner");
    written += effect->readPointParmNamed(ll, 3, -0.5f, 0.5f, "LLCorner");
    written += effect->readPointParmNamed(lr, 4, 0.5f, 0.5f, "LRCorner");
  } else {
    written = effect->readPointParmSplit(ul, 1, 2, -0.5f, -0.5f, "Pin Top Left X", "Pin Top Left Y");
    written += effect->readPointParmSplit(ur, 3, 4, 0.5f, -0.5f, "Pin Top Right X", "Pin Top Right Y");
    written += effect->readPointParmSplit(ll, 5, 6, -0.5f, 0.5f, "Pin Bottom Left X", "Pin Bottom Left Y");
    written += effect->readPointParmSplit(lr, 7, 8, 0.5f, 0.5f, "Pin Bottom Right X", "Pin Bottom Right Y");
    if (written) {
      for (int32_t id = 1; id <= 8; ++id) effect->scaleAndOffset(id, 2.0, 0.0);
    }
  }
  if (settle(effect, written, kInactive) != kWritten) return kInactive;
  return dropNonFinite(effect, lrStatus);
}

// The flop filter's value chooses the target effect (1 flop, 2 flip, 3 both);
// it writes no parameter.
int32_t translateFlop(TarnNode* node, FcpEffect* effect, const EffectTableRow* row) {
  if (row) effect->setName(row->name);
  float value = 0.0f;
  if (!node || GetXmlValue(node, &value, XmlTypeFloat, "parameter/value") != XmlFound) return kNothing;
  if (!std::isfinite(value)) {
    plog(effect->log, "** effect '%s': a value is not a number; effect dropped\n", effect->name());
    return kNothing;
  }
  switch (truncatedInt(value)) {
    case 1:
      effect->setEffectId("omfi:effect:FCPFlop");
      return kWritten;
    case 2:
      effect->setEffectId("omfi:effect:FCPFlip");
      return kWritten;
    case 3:
      effect->setEffectId("omfi:effect:FCPFlipFlop");
      return kWritten;
    default:
      return kNothing;
  }
}
