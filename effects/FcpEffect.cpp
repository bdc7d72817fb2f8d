/*
 * Builds one effect from host XML or from a bare kind, and carries it through to export. Each
 * constructor picks a table row, takes its ids and then runs the row's handler, which fills the
 * parameter set through the read, put, set and add calls below. A handler result of 0 sets
 * kTranslated, and without that flag the effect does not count as exportable. The effect owns its
 * FcpKeyframe set and forwards parameter work to it, turning its results into bool. At export,
 * phase 11 writes the effect layout and other phases go to the parameter set.
 */
#include "effects/FcpEffect.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "model/EffectChainRecord.h"
#include "model/FcpBaseExport.h"
#include "effects/FcpEffectLayout.h"
#include "model/FcpExportContext.h"
#include "effects/FcpKeyframe.h"
#include "effects/Promotion.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

// The row is searched by name and category first; the isVideo and isTransition arguments matter
// for the row only when that search fails. The parameter set is created in the initialiser list
// because the handler run at the end of the body stores into it.
FcpEffect::FcpEffect(TarnNode* xmlNode, bool isVideo, bool isTransition, FcpPlugin* owner)
    : FcpBaseEffect(xmlNode, owner), keyframes_(new FcpKeyframe(this)) {
  char category[256] = "";
  char effectId[256] = "";
  if (xmlNode) {
    GetXmlString(xmlNode, category, "effectcategory");
    if (GetXmlString(xmlNode, effectId, "effectid") == XmlFound) setName(effectId);
  }
  // A transition passes its name up to the owning plugin, which has to happen after the effect id
  // has been read.
  if (isTransition && owner) owner->setName(name());
  const EffectTableRow* found = findEffectRowByName(name(), category);
  if (!found) {
    int32_t kind = 0;
    if (isTransition) {
      int32_t wipeCode = 0;
      if (!isVideo) {
        kind = 39;
      } else {
        // Only the presence of a readable wipe code counts here, not its value: found gives kind
        // 31, the ordinary dissolve handler, and not found, or no XML at all, gives kind 32, the
        // forced dissolve.
        kind = xmlNode && GetXmlValue(xmlNode, &wipeCode, XmlTypeInt, "wipecode") == XmlFound ? 31 : 32;
      }
    }
    // This lookup cannot fail, since kinds 0, 31, 32 and 39 all have rows in the table.
    found = findEffectRowByKind(kind);
  }
  takeRow(found);
  translate(xmlNode);
}

// The name is settled by precedence: a non-empty effectName wins, then a name the base class
// already set, then the row's own. Kind 16 without either of the first two is called "Scale". An
// unknown kind falls back to the kind 0 row, whose name is empty and is therefore not taken over.
FcpEffect::FcpEffect(TarnNode* xmlNode, int32_t kind, const char* effectName, FcpPlugin* owner)
    : FcpBaseEffect(xmlNode, owner), keyframes_(new FcpKeyframe(this)) {
  const EffectTableRow* found = findEffectRowByKind(kind);
  if (found) {
    if (name()[0] == '\0' && found->name[0] != '\0') setName(found->name);
  } else {
    found = findEffectRowByKind(0);
  }
  if (effectName && effectName[0]) setName(effectName);
  takeRow(found);
  translate(xmlNode);
}

// With no XML to read, the handler is still run and receives a null node, so handlers must cope
// with that. A missing name is replaced by the display name and not by the row's name, which is
// empty for some kinds; the kind 0 fallback guarantees a row to take it from.
FcpEffect::FcpEffect(int32_t kind, const char* effectName, FcpPlugin* owner)
    : FcpBaseEffect("", owner), keyframes_(new FcpKeyframe(this)) {
  const EffectTableRow* found = findEffectRowByKind(kind);
  if (!found) found = findEffectRowByKind(0);
  setName(effectName && effectName[0] ? effectName : found->displayName);
  takeRow(found);
  translate(nullptr);
}

FcpEffect::~FcpEffect() { delete keyframes_; }

// Sets the row and the ids derived from it together, so they describe the same effect. The short
// id is what follows the last colon: "omfi:effect:FCPScale" gives "FCPScale", and an id without a
// colon is used whole. A null row leaves the earlier ids as they were.
void FcpEffect::takeRow(const EffectTableRow* found) {
  row_ = found;
  if (!row_) return;
  targetEffectId_ = row_->targetEffectId;
  const char* colon = std::strrchr(row_->targetEffectId, ':');
  shortEffectId_ = colon ? colon + 1 : row_->targetEffectId;
  displayName_ = row_->displayName;
}

// A non-zero status leaves the flag alone, and the effect then fails both export checks. The row
// must already be set, since the handler is taken from it and is also given it as an argument.
void FcpEffect::translate(TarnNode* xmlNode) {
  if (row_ && row_->handler && row_->handler(xmlNode, this, row_) == 0) flags |= kTranslated;
}

int FcpEffect::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (file && row_ && row_->category[0]) {
    indent(file, level + 1);
    written += std::fprintf(file, "group: '%s'\n", row_->category);
  }
  if (file && keyframes_) written += keyframes_->dump(file, depth + 1, level + 1);
  return written;
}

// The meaning of argument depends on the phase: in phase 11 it is cast unchecked to an
// EffectChainRecord, so a caller must pass that type or null. Other phases give the parameter set
// a null argument in its place. The base class runs first in each phase, but its result is
// returned only where nothing later supplies one.
int FcpEffect::exportPhase(FcpBaseExport* w, int phase, void* argument, double length) {
  int result = FcpPlugin::exportPhase(w, phase, argument, length);
  if (phase == 11) {
    if (!w) return result;
    EffectChainRecord* record = static_cast<EffectChainRecord*>(argument);
    return w->IsAaf() ? writeAafLayout(this, w, phase, record, length) : writeOmfLayout(this, w, phase, record, length);
  }
  return keyframes_ ? keyframes_->exportPhase(w, phase, nullptr, length) : result;
}

int32_t FcpEffect::effectKind() { return getKind(); }

// One shared bit between the row's mask and the option word is enough. A Scale row with mask
// 0x6100 passes under option 0x2000 or 0x4000 but not under 0x200 alone.
bool FcpEffect::isExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  return (row_->targetMask & FcpExportContext::instance().options) != 0;
}

// Applies the same test as isExportable but also reports the loss, so use the other one for a
// silent query. An untranslated effect is refused without a message here.
bool FcpEffect::checkExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  if ((row_->targetMask & FcpExportContext::instance().options) != 0) return true;
  // Text markers are dropped without a warning.
  if (row_->kind == 7) return false;
  reportWarning(311, nullptr);
  plog(log, "   dropped effect '%s'\n", name());
  return false;
}

int32_t FcpEffect::getKind() { return row_ ? row_->kind : -1; }

// Changes the row but does not run the new handler, so the parameters and flags stay as the old
// kind left them. An unknown kind changes nothing; compare the returned kind with the requested
// one to detect that. A successful change also overwrites an id given through setEffectId.
int32_t FcpEffect::setKind(int32_t kind) {
  if (kind != getKind()) {
    if (const EffectTableRow* found = findEffectRowByKind(kind)) takeRow(found);
  }
  return getKind();
}

// Row name and category are joined in that order, so kind 25 reads "Flop Perspective". Kind 1
// gives just "Text", and a row without a name falls back to the effect's own name.
CStr FcpEffect::getDescription() {
  if (!row_) return CStr();
  if (row_->kind == 1) return CStr(row_->name);
  if (!row_->name[0]) return CStr(name());
  CStr text(row_->name);
  text += " ";
  text += row_->category;
  return text;
}

// Replaces the full id alone; the short id and the display name still come from the row.
int32_t FcpEffect::setEffectId(const char* id) {
  targetEffectId_ = id;
  return 1;
}

const char* FcpEffect::getEffectId() { return targetEffectId_; }

// --- forwarding to the parameter set ---------------------------------------------

bool FcpEffect::putString(const char* text, int32_t id) { return setString(id, text); }

// The put calls take the value first and the id second, the set calls the reverse. Both are often
// int32_t, so the compiler will not catch swapped arguments.
bool FcpEffect::putStringNamed(const char* text, int32_t id, const char* parameterName) {
  return setStringNamed(id, text, parameterName);
}

bool FcpEffect::putInt32(int32_t value, int32_t id) { return setInt32(id, value); }

bool FcpEffect::putInt32Named(int32_t value, int32_t id, const char* parameterName) {
  return setInt32Named(id, value, parameterName);
}

// The flag selects the stored type, not the value: 5 is kept as the integer 5 or as the float 5.0.
bool FcpEffect::putIntOrFloatNamed(int32_t value, int32_t id, const char* parameterName, bool asInteger) {
  if (asInteger) return setInt32Named(id, value, parameterName);
  return setFloatNamed(id, static_cast<float>(value), parameterName);
}

bool FcpEffect::putBoolNamed(uint8_t value, int32_t id, const char* parameterName) {
  return setBoolNamed(id, value, parameterName);
}

bool FcpEffect::putDouble(double value, int32_t id) { return setDouble(id, value); }

bool FcpEffect::putFloat(float value, int32_t id) { return setFloat(id, value); }

bool FcpEffect::putFloatNamed(float value, int32_t id, const char* parameterName) {
  return setFloatNamed(id, value, parameterName);
}

bool FcpEffect::putBlob(const void* data, uint32_t size, int32_t id) { return setBlob(id, data, size); }

bool FcpEffect::putColor(const uint8_t* argb, int32_t id) { return setColor(id, argb); }

bool FcpEffect::putColorNamed(const uint8_t* argb, int32_t id, const char* parameterName) {
  return setColorNamed(id, argb, parameterName);
}

bool FcpEffect::putColorFloatNamed(float alpha, float red, float green, float blue, int32_t id,
                                   const char* parameterName) {
  return setColorFloatNamed(id, alpha, red, green, blue, parameterName);
}

// A ramp is two keys, at times 0.0 and 1.0, so putRamp(0, 100, id) runs from 0 to 100 over that
// unit span. True means that a parameter set exists; the results of the two key calls are not
// passed on.
bool FcpEffect::putRamp(double from, double to, int32_t id) {
  if (!keyframes_) return false;
  addDoubleKey(id, 0.0, from);
  addDoubleKey(id, 1.0, to);
  return true;
}

bool FcpEffect::putBlobKey(double time, const void* data, uint32_t size, int32_t id) {
  return addBlobKey(id, time, data, size);
}

bool FcpEffect::putRampNamed(double from, double to, int32_t id, const char* parameterName) {
  if (!keyframes_) return false;
  addDoubleKeyNamed(id, 0.0, from, parameterName);
  addDoubleKeyNamed(id, 1.0, to, parameterName);
  return true;
}

int32_t FcpEffect::parameterPointCount(int32_t id) { return keyframes_ ? keyframes_->pointCount(id) : 0; }

bool FcpEffect::removeParameter(int32_t id) { return keyframes_ && keyframes_->removeParameter(id); }

// Floats are widened to double, so both types share one storing path.
bool FcpEffect::setFloat(int32_t id, float value) { return setDouble(id, static_cast<double>(value)); }

bool FcpEffect::setFloatNamed(int32_t id, float value, const char* parameterName) {
  return setDoubleNamed(id, static_cast<double>(value), parameterName);
}

// The set operations answer 0; the effect answers whether it has a set.
bool FcpEffect::setDouble(int32_t id, double value) { return keyframes_ && keyframes_->setDouble(id, value) == 0; }

// For the set operations 0 means success, hence the comparison. Dropping it would turn each answer
// round.
bool FcpEffect::setDoubleNamed(int32_t id, double value, const char* parameterName) {
  return keyframes_ && keyframes_->setDoubleNamed(id, value, parameterName) == 0;
}

// Calls without a parameter name use the effect's own name in its place.
bool FcpEffect::setPoint(int32_t id, float x, float y) { return setPointNamed(id, x, y, name()); }

bool FcpEffect::setPointNamed(int32_t id, float x, float y, const char* parameterName) {
  return keyframes_ && keyframes_->setPointNamed(id, x, y, parameterName) == 0;
}

bool FcpEffect::setBoolNamed(int32_t id, uint8_t value, const char* parameterName) {
  return keyframes_ && keyframes_->setBoolNamed(id, value, parameterName) == 0;
}

bool FcpEffect::setInt32(int32_t id, int32_t value) { return keyframes_ && keyframes_->setInt32(id, value) == 0; }

bool FcpEffect::setInt32Named(int32_t id, int32_t value, const char* parameterName) {
  return keyframes_ && keyframes_->setInt32Named(id, value, parameterName) == 0;
}

bool FcpEffect::setUInt16Named(int32_t id, uint16_t value, const char* parameterName) {
  return keyframes_ && keyframes_->setUInt16Named(id, value, parameterName) == 0;
}

bool FcpEffect::setString(int32_t id, const char* text) { return keyframes_ && keyframes_->setString(id, text) == 0; }

bool FcpEffect::setStringNamed(int32_t id, const char* text, const char* parameterName) {
  return keyframes_ && keyframes_->setStringNamed(id, text, parameterName) == 0;
}

bool FcpEffect::addFloatKey(int32_t id, double time, float value) {
  return addDoubleKey(id, time, static_cast<double>(value));
}

bool FcpEffect::addFloatKeyNamed(int32_t id, double time, float value, const char* parameterName) {
  return addDoubleKeyNamed(id, time, static_cast<double>(value), parameterName);
}

bool FcpEffect::addDoubleKey(int32_t id, double time, double value) {
  return addDoubleKeyNamed(id, time, value, name());
}

// The add operations already answer true for success, so their result is not compared with 0 as in
// the set calls. Key values are narrowed to float, even when they arrive as double: 16777217 is
// kept as 16777216.
bool FcpEffect::addDoubleKeyNamed(int32_t id, double time, double value, const char* parameterName) {
  return keyframes_ && keyframes_->addFloatKeyNamed(id, time, static_cast<float>(value), parameterName);
}

// Boolean keys are stored as float keys, with any non-zero value becoming 1.0.
bool FcpEffect::addBoolKeyNamed(int32_t id, double time, uint8_t value, const char* parameterName) {
  return keyframes_ && keyframes_->addFloatKeyNamed(id, time, value ? 1.0f : 0.0f, parameterName);
}

bool FcpEffect::addPointKey(int32_t id, double time, float x, float y) {
  return addPointKeyNamed(id, time, x, y, name());
}

bool FcpEffect::addPointKeyNamed(int32_t id, double time, float x, float y, const char* parameterName) {
  return keyframes_ && keyframes_->addPointKeyNamed(id, time, x, y, parameterName);
}

bool FcpEffect::setBlob(int32_t id, const void* data, uint32_t size) {
  return keyframes_ && keyframes_->setBlob(id, data, size) == 0;
}

bool FcpEffect::addBlobKey(int32_t id, double time, const void* data, uint32_t size) {
  return keyframes_ && keyframes_->addBlobKey(id, time, data, size);
}

bool FcpEffect::setColor(int32_t id, const uint8_t* argb) { return keyframes_ && keyframes_->setColor(id, argb) == 0; }

bool FcpEffect::setColorNamed(int32_t id, const uint8_t* argb, const char* parameterName) {
  return keyframes_ && keyframes_->setColorNamed(id, argb, parameterName) == 0;
}

bool FcpEffect::setColorFloatNamed(int32_t id, float alpha, float red, float green, float blue,
                                   const char* parameterName) {
  return keyframes_ && keyframes_->setColorFloatNamed(id, alpha, red, green, blue, parameterName) == 0;
}

bool FcpEffect::addColorKey(int32_t id, double time, float alpha, float red, float green, float blue,
                            const char* parameterName) {
  return keyframes_ && keyframes_->addColorKey(id, time, alpha, red, green, blue, parameterName);
}

// Here a non-zero result means success, the opposite of the set operations.
bool FcpEffect::normaliseKeys(double start, double end) {
  return keyframes_ && keyframes_->normaliseKeys(start, end) != 0;
}

bool FcpEffect::scalePoints(float sx, float sy) { return keyframes_ && keyframes_->scalePoints(sx, sy) != 0; }

bool FcpEffect::scaleParameterPoints(float sx, float sy) { return scalePoints(sx, sy); }

bool FcpEffect::scaleAndOffset(int32_t id, double a, double b) {
  return keyframes_ && keyframes_->scaleAndOffset(id, a, b) != 0;
}

bool FcpEffect::getValue(int32_t id, double* value) { return keyframes_ && keyframes_->getValue(id, value); }

bool FcpEffect::getValueAt(int32_t id, int32_t index, double* time, double* value) {
  return keyframes_ && keyframes_->getValueAt(id, index, time, value);
}

bool FcpEffect::getColor(int32_t id, float* argb) { return keyframes_ && keyframes_->getColor(id, argb); }

bool FcpEffect::setValue(int32_t id, double value) { return keyframes_ && keyframes_->setValue(id, value); }

bool FcpEffect::setValueAt(int32_t id, int32_t index, double time, double value) {
  return keyframes_ && keyframes_->setValueAt(id, index, time, value);
}

// --- readers of host parameters ------------------------------------------------------

namespace {

// The "keyframe" children of a parameter element, in document order.
std::vector<TarnNode*> keyframesOf(TarnNode* element) { return GetXmlChildren(element, "keyframe"); }

// A key without a readable "when" is placed at time 0.
double keyTimeOf(TarnNode* keyframe) {
  double when = 0.0;
  GetXmlValue(keyframe, &when, XmlTypeDouble, "when");
  return when;
}

// Either marker is enough, and only its presence is tested, so an element with no content counts
// too.
bool isSpeedGraphEnd(TarnNode* keyframe) {
  return GetXmlValue(keyframe, nullptr, XmlTypePresence, "speedkfstart") == XmlFound ||
         GetXmlValue(keyframe, nullptr, XmlTypePresence, "speedkfend") == XmlFound;
}

}  // namespace

// The readers below return through this function, so a count of 0 marks the effect as having a
// parameter at its default. A later non-zero count does not clear the mark: it says that at least
// one read stored nothing, not that all did.
int32_t FcpEffect::wrote(int32_t count) {
  if (count == 0) flags |= kAtDefault;
  return count;
}

int32_t FcpEffect::readScalarParm(TarnNode* element, int32_t id, float defaultValue) {
  return readScalarParmNamed(element, id, defaultValue, name());
}

// Keyframes take precedence, and the element's own value is then not read. Keys are stored even
// when they equal the default, since a key at the default still shapes the curve. A single value
// equal to the default is left out: with default 100, a value of 100 returns 0 and 50 returns 1.
int32_t FcpEffect::readScalarParmNamed(TarnNode* element, int32_t id, float defaultValue, const char* parameterName) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      float value = 0.0f;
      // The lookup status is not tested, so a key without a readable value is still added, as 0.
      GetXmlValue(key, &value, XmlTypeFloat, "value");
      if (addFloatKeyNamed(id, keyTimeOf(key), value, parameterName)) ++count;
    }
    return wrote(count);
  }
  float value = 0.0f;
  if (GetXmlValue(element, &value, XmlTypeFloat, "value") == XmlFound && value != defaultValue) {
    if (setFloatNamed(id, value, parameterName)) count = 1;
  }
  return wrote(count);
}

int32_t FcpEffect::readScalarParmNoSpeedKeys(TarnNode* element, int32_t id, float defaultValue) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      // Keys marking the ends of the speed graph are skipped and not counted. If no other keys
      // exist the result is 0, and the element's own value is not used instead.
      if (isSpeedGraphEnd(key)) continue;
      float value = 0.0f;
      GetXmlValue(key, &value, XmlTypeFloat, "value");
      if (addFloatKey(id, keyTimeOf(key), value)) ++count;
    }
    return wrote(count);
  }
  float value = 0.0f;
  if (GetXmlValue(element, &value, XmlTypeFloat, "value") == XmlFound && value != defaultValue) {
    if (setFloat(id, value)) count = 1;
  }
  return wrote(count);
}

// Maps a single value linearly from one range to another and ignores keyframes. With a source of
// -100 to 100 and a target of 0 to 1, 50 becomes (50 + 100) * 1 / 200 = 0.75. Nothing is clamped,
// so 150 gives 1.25.
int32_t FcpEffect::readRemappedScalarParm(TarnNode* element, int32_t id, float defaultValue,
                                          const char* parameterName, float fromLow, float fromHigh, float toLow,
                                          float toHigh, bool negate) {
  float value = 0.0f;
  if (!element || GetXmlValue(element, &value, XmlTypeFloat, "value") != XmlFound || value == defaultValue) {
    return wrote(0);
  }
  // The sign changes after the default test and before the mapping, so defaultValue is in the
  // host's sign while the source range applies to the negated value. In the example above, 50
  // would then give 0.25.
  if (negate) value = -value;
  // A source range of no width maps every value to its low end.
  float span = fromHigh - fromLow;
  float mapped = span != 0.0f ? (value - fromLow) * (toHigh - toLow) / span + toLow : toLow;
  return wrote(setFloatNamed(id, mapped, parameterName) ? 1 : 0);
}

// Has no default to compare with, so a single value is stored whatever it is. A count of 0
// therefore means that the element or its value was missing, or that storing failed.
int32_t FcpEffect::readScalarParmAlways(TarnNode* element, int32_t id, const char* parameterName) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      float value = 0.0f;
      GetXmlValue(key, &value, XmlTypeFloat, "value");
      if (addFloatKeyNamed(id, keyTimeOf(key), value, parameterName)) ++count;
    }
    return wrote(count);
  }
  float value = 0.0f;
  if (GetXmlValue(element, &value, XmlTypeFloat, "value") == XmlFound && setFloatNamed(id, value, parameterName)) {
    count = 1;
  }
  return wrote(count);
}

// A single point is left out only when both coordinates equal the default: with default (0, 0),
// the point (0, 5) is stored. Keyed points are not compared with it.
int32_t FcpEffect::readPointParm(TarnNode* element, int32_t id, float defaultX, float defaultY) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      float xy[2] = {0.0f, 0.0f};
      GetXmlValue(key, xy, XmlTypePoint, "value");
      if (addPointKey(id, keyTimeOf(key), xy[0], xy[1])) ++count;
    }
    return wrote(count);
  }
  float xy[2] = {0.0f, 0.0f};
  if (GetXmlValue(element, xy, XmlTypePoint, "value") == XmlFound && !(xy[0] == defaultX && xy[1] == defaultY)) {
    if (setPoint(id, xy[0], xy[1])) count = 1;
  }
  return wrote(count);
}

// Follows the same rules as readPointParm, but stores under the given parameter name and not the
// effect's own.
int32_t FcpEffect::readPointParmNamed(TarnNode* element, int32_t id, float defaultX, float defaultY,
                                      const char* parameterName) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      float xy[2] = {0.0f, 0.0f};
      GetXmlValue(key, xy, XmlTypePoint, "value");
      if (addPointKeyNamed(id, keyTimeOf(key), xy[0], xy[1], parameterName)) ++count;
    }
    return wrote(count);
  }
  float xy[2] = {0.0f, 0.0f};
  if (GetXmlValue(element, xy, XmlTypePoint, "value") == XmlFound && !(xy[0] == defaultX && xy[1] == defaultY)) {
    if (setPointNamed(id, xy[0], xy[1], parameterName)) count = 1;
  }
  return wrote(count);
}

// Splits a point into two scalar parameters for targets that keep x and y apart. The count is of
// coordinates, not points, so three keys return 6. A single point that differs from the default in
// one coordinate writes both, which keeps the pair complete.
int32_t FcpEffect::readPointParmSplit(TarnNode* element, int32_t xId, int32_t yId, float defaultX, float defaultY,
                                      const char* xName, const char* yName) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      float xy[2] = {0.0f, 0.0f};
      GetXmlValue(key, xy, XmlTypePoint, "value");
      // The time is read once so that the x and y keys of a point line up exactly.
      double when = keyTimeOf(key);
      addFloatKeyNamed(xId, when, xy[0], xName);
      addFloatKeyNamed(yId, when, xy[1], yName);
      count += 2;
    }
    return wrote(count);
  }
  float xy[2] = {0.0f, 0.0f};
  if (GetXmlValue(element, xy, XmlTypePoint, "value") == XmlFound && !(xy[0] == defaultX && xy[1] == defaultY)) {
    setFloatNamed(xId, xy[0], xName);
    setFloatNamed(yId, xy[1], yName);
    count = 2;
  }
  return wrote(count);
}

int32_t FcpEffect::readColorParm(TarnNode* element, int32_t id, int32_t defaultAlpha, int32_t defaultRed,
                                 int32_t defaultGreen, int32_t defaultBlue, const char* parameterName) {
  if (!element) return wrote(0);
  std::vector<TarnNode*> keys = keyframesOf(element);
  int32_t count = 0;
  if (!keys.empty()) {
    for (TarnNode* key : keys) {
      uint8_t argb[4] = {0, 0, 0, 0};
      GetXmlValue(key, argb, XmlTypeColorBytes, "value");
      addColorKey(id, keyTimeOf(key), argb[0] / 255.0f, argb[1] / 255.0f, argb[2] / 255.0f, argb[3] / 255.0f,
                  parameterName);
      ++count;
    }
    return wrote(count);
  }
  uint8_t argb[4] = {0, 0, 0, 0};
  if (GetXmlValue(element, argb, XmlTypeColorBytes, "value") == XmlFound &&
      !(argb[0] == defaultAlpha && argb[1] == defaultRed && argb[2] == defaultGreen && argb[3] == defaultBlue)) {
    setColorFloatNamed(id, argb[0] / 255.0f, argb[1] / 255.0f, argb[2] / 255.0f, argb[3] / 255.0f, parameterName);
    count = 1;
  }
  return wrote(count);
}

// An effect of another class, or null, reaches the promotion code as null because of the cast.
int32_t FcpEffect::adoptParameters(FcpBaseEffect* other) {
  return adoptPromotedParameters(this, dynamic_cast<FcpEffect*>(other));
}

// The rescaling depends on the kind held at the time of the call, so any change through setKind
// must come first.
int32_t FcpEffect::rescaleForPromotedEffect(FcpEffectParm* parameter) {
  return rescalePromotedParameter(getKind(), parameter) ? 1 : 0;
}
