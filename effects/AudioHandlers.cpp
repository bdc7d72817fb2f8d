// The audio effects: a clip's level (gain) and pan, and the audio cross
// fade transition. Gain and pan are read from the clip item's filters:
//
//   effect      AAF Avid compatible          AAF edit protocol   AAF no effects   OMF
//   gain        1 "AutoGain" (constant) or   1 "Amplitude"       -                1 "Level"
//               2 (keyed), linear factor
//   pan         -                            1 "pan", 0 to 1     -                1 "pan", 0 to 1
//   cross fade  -3 "Level" keys 0 to 1 in every target

#include <cstdlib>

#include "effects/EffectTarget.h"
#include "effects/FcpEffect.h"
#include "effects/FcpEffectHandlers.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpExportContext.h"
#include "model/FcpFileInfo.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"
#include "share/Settings.h"

namespace {

const int32_t kWritten = 0;
const int32_t kNothing = 2;

// A level or pan that holds a number that is not finite is not written:
// the clip plays as the host's neutral setting would, and the log says so.
int32_t keepFinite(FcpEffect* effect, int32_t written) {
  if (!written) return kNothing;
  if (parametersFinite(effect)) return kWritten;
  plog(effect->log, "** effect '%s': a value is not a number; not written\n", effect->name());
  removeParameters(effect);
  effect->flags |= FcpEffect::kAtDefault;
  return kNothing;
}

// The host's major version: the integer part of its version text.
int hostMajorVersion() { return std::atoi(FcpExportContext::instance().hostVersion.getString()); }

}  // namespace

int32_t translateAudioCrossFade(TarnNode*, FcpEffect* effect, const EffectTableRow* row) {
  if (effect->name()[0] == '\0' && row) effect->setName(row->name);
  effect->putRampNamed(0.0, 1.0, -3, "Level");
  return kWritten;
}

// The clip's "audiolevels" filter: its "level" as a linear factor, a
// constant or keys. A level of exactly 1 without keys is not written.
int32_t translateVolume(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  TarnNode* level = nullptr;
  int found = node ? GetXmlValue(node, &level, XmlTypeNode,
                                 "filter/effect[effectid = 'audiolevels']/parameter[parameterid= 'level']")
                   : XmlBadArguments;
  if (found != XmlFound || !level) return found != XmlFound ? found : XmlNotFound;
  bool keyed = GetXmlValue(level, nullptr, XmlTypePresence, "keyframe") == XmlFound;
  effect->setName("MonoAudioGain");
  int32_t written = 0;
  switch (effectTarget()) {
    case EffectTarget::AafAvid:
      written = effect->readScalarParmNamed(level, keyed ? 2 : 1, 1.0f, "AutoGain");
      break;
    case EffectTarget::AafProtocol:
      written = effect->readScalarParmNamed(level, 1, 1.0f, "Amplitude");
      break;
    case EffectTarget::AafNone:
    case EffectTarget::AafOther:
      return kNothing;
    case EffectTarget::Omf:
      written = effect->readScalarParmNamed(level, 1, 1.0f, "Level");
      break;
  }
  return keepFinite(effect, written);
}

// The clip's pan: -1 left to 1 right in the host, 0 (left) to 1 (right) in
// the targets; only the edit-protocol AAF modes and OMF have it. The
// neutral value (not written) is -1 for a clip of a file with other than
// one channel and 0 for a mono file; with processed audio media every pan
// is written. Hosts before version 6 give the second channel of a stereo
// file its pan mirrored.
int32_t translatePan(TarnNode* node, FcpEffect* effect, const EffectTableRow*) {
  if (!getSettingAudioPanEnable()) return kNothing;
  TarnNode* pan = nullptr;
  int found = node ? GetXmlValue(node, &pan, XmlTypeNode, "filter/effect/parameter[parameterid = 'pan']")
                   : XmlBadArguments;
  if (found != XmlFound || !pan) return found != XmlFound ? found : XmlNotFound;
  effect->setName("Mono Audio Pan");
  // The channel and the file's channel count come from the clip; a pan
  // without one has nothing to be read against.
  FcpBaseFileClip* clip = owningMediaClip(effect);
  if (!clip) return kNothing;
  int32_t channel = clip->getSourceChannel();
  FcpFileInfo* record = clip->getFileInfo(false);
  int32_t channels = record ? record->xmlChannels : 2;
  bool flip = hostMajorVersion() < 6 && channels == 2 && channel == 2;
  uint32_t options = FcpExportContext::instance().options;
  float neutral = (options & OptAudioMedia) ? -2.0f : channels != 1 ? -1.0f : 0.0f;
  EffectTarget target = effectTarget();
  if (target != EffectTarget::Omf && target != EffectTarget::AafProtocol) return kNothing;
  int32_t written = effect->readRemappedScalarParm(pan, 1, neutral, "pan", -1.0f, 1.0f, 0.0f, 1.0f, flip);
  return keepFinite(effect, written);
}
