#include "effects/FcpEffect.h"

#include <cstdio>
#include <cstring>

#include "model/EffectChainRecord.h"
#include "model/FcpBaseExport.h"
#include "effects/FcpEffectLayout.h"
#include "model/FcpExportContext.h"
#include "effects/FcpKeyframe.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

FcpEffect::FcpEffect(TarnNode* xmlNode, bool isVideo, bool isTransition, FcpPlugin* owner)
    : FcpBaseEffect(xmlNode, owner), keyframes_(new FcpKeyframe(this)) {
  char category[256] = "";
  char effectId[256] = "";
  if (xmlNode) {
    GetXmlString(xmlNode, category, "effectcategory");
    if (GetXmlString(xmlNode, effectId, "effectid") == XmlFound) setName(effectId);
  }
  if (isTransition && owner) owner->setName(name());
  const EffectTableRow* found = findEffectRowByName(name(), category);
  if (!found) {
    int32_t kind = 0;
    if (isTransition) {
      int32_t wipeCode = 0;
      if (!isVideo) {
        kind = 39;
      } else {
        kind = xmlNode && GetXmlValue(xmlNode, &wipeCode, XmlTypeInt, "wipecode") == XmlFound ? 31 : 32;
      }
    }
    found = findEffectRowByKind(kind);
  }
  takeRow(found);
  translate(xmlNode);
}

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

FcpEffect::FcpEffect(int32_t kind, const char* effectName, FcpPlugin* owner)
    : FcpBaseEffect("", owner), keyframes_(new FcpKeyframe(this)) {
  const EffectTableRow* found = findEffectRowByKind(kind);
  if (!found) found = findEffectRowByKind(0);
  setName(effectName && effectName[0] ? effectName : found->displayName);
  takeRow(found);
  translate(nullptr);
}

FcpEffect::~FcpEffect() { delete keyframes_; }

void FcpEffect::takeRow(const EffectTableRow* found) {
  row_ = found;
  if (!row_) return;
  targetEffectId_ = row_->targetEffectId;
  const char* colon = std::strrchr(row_->targetEffectId, ':');
  shortEffectId_ = colon ? colon + 1 : row_->targetEffectId;
  displayName_ = row_->displayName;
}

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

bool FcpEffect::isExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  return (row_->targetMask & FcpExportContext::instance().options) != 0;
}

bool FcpEffect::checkExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  if ((row_->targetMask & FcpExportContext::instance().options) != 0) return true;
  if (row_->kind == 7) return false;
  reportWarning(311, nullptr);
  plog(log, "   dropped effect '%s'\n", name());
  return false;
}

int32_t FcpEffect::getKind() { return row_ ? row_->kind : -1; }

int32_t FcpEffect::setKind(int32_t kind) {
  if (kind != getKind()) {
    if (const EffectTableRow* found = findEffectRowByKind(kind)) takeRow(found);
  }
  return getKind();
}

CStr FcpEffect::getDescription() {
  if (!row_) return CStr();
  if (row_->kind == 1) return CStr(row_->name);
  if (!row_->name[0]) return CStr(name());
  CStr text(row_->name);
  text += " ";
  text += row_->category;
  return text;
}

int32_t FcpEffect::setEffectId(const char* id) {
  targetEffectId_ = id;
  return 1;
}

const char* FcpEffect::getEffectId() { return targetEffectId_; }

bool FcpEffect::getValue(int32_t id, double* value) { return keyframes_ && keyframes_->getValue(id, value); }

bool FcpEffect::getValueAt(int32_t id, int32_t index, double* time, double* value) {
  return keyframes_ && keyframes_->getValueAt(id, index, time, value);
}

bool FcpEffect::setValue(int32_t id, double value) { return keyframes_ && keyframes_->setValue(id, value); }

bool FcpEffect::setFloat(int32_t id, float value) { return setDouble(id, static_cast<double>(value)); }

bool FcpEffect::setDouble(int32_t id, double value) {
  if (!keyframes_) return false;
  keyframes_->setDouble(id, value);
  return true;
}

bool FcpEffect::putFloatNamed(float value, int32_t id, const char* name) {
  if (!keyframes_) return false;
  keyframes_->setDoubleNamed(id, static_cast<double>(value), name);
  return true;
}

bool FcpEffect::putInt32Named(int32_t value, int32_t id, const char* name) {
  if (!keyframes_) return false;
  keyframes_->setInt32Named(id, value, name);
  return true;
}

bool FcpEffect::putIntOrFloatNamed(int32_t value, int32_t id, const char* name, bool asInteger) {
  if (asInteger) return putInt32Named(value, id, name);
  return putFloatNamed(static_cast<float>(value), id, name);
}

bool FcpEffect::putBoolNamed(uint8_t value, int32_t id, const char* name) {
  if (!keyframes_) return false;
  keyframes_->setBoolNamed(id, value, name);
  return true;
}

bool FcpEffect::addDoubleKey(int32_t id, double time, double value) {
  return keyframes_ && keyframes_->addFloatKeyNamed(id, time, static_cast<float>(value), name());
}

bool FcpEffect::addDoubleKeyNamed(int32_t id, double time, double value, const char* parameterName) {
  return keyframes_ && keyframes_->addFloatKeyNamed(id, time, static_cast<float>(value), parameterName);
}

bool FcpEffect::putRamp(double from, double to, int32_t id) {
  if (!keyframes_) return false;
  addDoubleKey(id, 0.0, from);
  addDoubleKey(id, 1.0, to);
  return true;
}

bool FcpEffect::putRampNamed(double from, double to, int32_t id, const char* parameterName) {
  if (!keyframes_) return false;
  addDoubleKeyNamed(id, 0.0, from, parameterName);
  addDoubleKeyNamed(id, 1.0, to, parameterName);
  return true;
}

int32_t FcpEffect::parameterPointCount(int32_t id) { return keyframes_ ? keyframes_->pointCount(id) : 0; }

bool FcpEffect::normaliseKeys(double, double) { return false; }

bool FcpEffect::scalePoints(float, float) { return false; }

bool FcpEffect::scaleParameterPoints(float sx, float sy) { return scalePoints(sx, sy); }

int32_t FcpEffect::adoptParameters(FcpBaseEffect*) { return 0; }
