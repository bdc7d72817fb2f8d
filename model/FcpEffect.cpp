/*
 * Ties an effect of the edit to a row of the effect table and decides whether it may be written.
 * Each constructor finds a row by name or kind, copies its ids with takeRow and then lets
 * translate run the row's handler on the XML. A handler's success sets kTranslated, which both
 * export checks require along with a target bit shared with the export options. The parameter
 * operations at the end find nothing and answer false or 0.
 */
#include "model/FcpEffect.h"

#include <cstdio>
#include <cstring>

#include "model/FcpExportContext.h"
#include "model/FcpXmlAccess.h"
#include "share/Plog.h"

FcpEffect::FcpEffect(TarnNode* xmlNode, bool isVideo, bool isTransition, FcpPlugin* owner)
    : FcpPlugin(xmlNode, owner, "EFFECT") {
  char category[256] = "";
  char effectId[256] = "";
  if (xmlNode) {
    GetXmlString(xmlNode, category, "effectcategory");
    // Without an "effectid" the name set by the base constructor stays and is used for the lookup.
    if (GetXmlString(xmlNode, effectId, "effectid") == XmlFound) setName(effectId);
  }
  // A transition hands its name to the owner before the lookup, so the owner is named even when no
  // row matches.
  if (isTransition && owner) owner->setName(name());
  const EffectTableRow* found = findEffectRowByName(name(), category);
  if (!found) {
    int32_t kind = 0;
    if (isTransition) {
      int32_t wipeCode = 0;
      if (!isVideo) {
        kind = 39;
      } else {
        // Only the presence of "wipecode" counts, not its value: with it a video transition
        // becomes kind 31, without it 32. An audio transition takes 39, and an effect that is no
        // transition keeps 0.
        kind = xmlNode && GetXmlValue(xmlNode, &wipeCode, XmlTypeInt, "wipecode") == XmlFound ? 31 : 32;
      }
    }
    found = findEffectRowByKind(kind);
  }
  takeRow(found);
  translate(xmlNode);
}

FcpEffect::FcpEffect(TarnNode* xmlNode, int32_t kind, const char* effectName, FcpPlugin* owner)
    : FcpPlugin(xmlNode, owner, "EFFECT") {
  const EffectTableRow* found = findEffectRowByKind(kind);
  if (found) {
    // The row's name only fills an empty one; a name given by the caller replaces either below.
    if (name()[0] == '\0' && found->name[0] != '\0') setName(found->name);
  } else {
    found = findEffectRowByKind(0);
  }
  if (effectName && effectName[0]) setName(effectName);
  takeRow(found);
  translate(xmlNode);
}

FcpEffect::FcpEffect(int32_t kind, const char* effectName, FcpPlugin* owner) : FcpPlugin("", owner, "EFFECT") {
  const EffectTableRow* found = findEffectRowByKind(kind);
  if (!found) found = findEffectRowByKind(0);
  setName(effectName && effectName[0] ? effectName : found->displayName);
  takeRow(found);
  translate(nullptr);
}

FcpEffect::~FcpEffect() = default;

void FcpEffect::takeRow(const EffectTableRow* found) {
  row_ = found;
  if (!row_) return;
  targetEffectId_ = row_->targetEffectId;
  // The short id is what follows the last colon: "a:b:c" gives "c", and an id without a colon is
  // used whole. It points into the row's text, so the row must outlive the effect.
  const char* colon = std::strrchr(row_->targetEffectId, ':');
  shortEffectId_ = colon ? colon + 1 : row_->targetEffectId;
  displayName_ = row_->displayName;
}

void FcpEffect::translate(TarnNode* xmlNode) {
  // A handler answers 0 for success. It runs inside the constructor, after takeRow, so it finds
  // the ids in place, but overrides of a derived class are not yet in force.
  if (row_ && row_->handler && row_->handler(xmlNode, this, row_) == 0) flags |= kTranslated;
}

int FcpEffect::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (file && row_ && row_->category[0]) {
    indent(file, level + 1);
    written += std::fprintf(file, "group: '%s'\n", row_->category);
  }
  return written;
}

int FcpEffect::exportPhase(FcpBaseExport* w, int phase, void* argument, double offset) {
  return FcpPlugin::exportPhase(w, phase, argument, offset);
}

int32_t FcpEffect::effectKind() { return getKind(); }

bool FcpEffect::isExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  // One common bit is enough: a mask of 6 passes under options 4 but not under options 1.
  return (row_->targetMask & FcpExportContext::instance().options) != 0;
}

bool FcpEffect::checkExportable() {
  if (!(flags & kTranslated) || !row_) return false;
  if ((row_->targetMask & FcpExportContext::instance().options) != 0) return true;
  // Kind 7 is left out without a warning or a log line.
  if (row_->kind == 7) return false;
  reportWarning(311, nullptr);
  plog(log, "   dropped effect '%s'\n", name());
  return false;
}

int32_t FcpEffect::getKind() { return row_ ? row_->kind : -1; }

int32_t FcpEffect::setKind(int32_t kind) {
  if (kind != getKind()) {
    // An unknown kind leaves the old row in place, so the caller can tell from the returned kind.
    // The handler is not run again, and kTranslated stays as it was.
    if (const EffectTableRow* found = findEffectRowByKind(kind)) takeRow(found);
  }
  return getKind();
}

const char* FcpEffect::getDescription() {
  static char text[600];
  if (!row_) return nullptr;
  if (row_->kind == 1) {
    std::snprintf(text, sizeof text, "%s", row_->name);
  } else if (row_->name[0]) {
    std::snprintf(text, sizeof text, "%s %s", row_->name, row_->category);
  } else {
    std::snprintf(text, sizeof text, "%s", name());
  }
  return text;
}

int32_t FcpEffect::setEffectId(const char* id) {
  // Only the pointer is kept, so the text must live as long as the effect uses it.
  targetEffectId_ = id;
  return 1;
}

const char* FcpEffect::getEffectId() { return targetEffectId_; }

bool FcpEffect::getValue(int32_t, double*) { return false; }

bool FcpEffect::setValue(int32_t, double) { return false; }

bool FcpEffect::setFloat(int32_t, float) { return false; }

bool FcpEffect::setDouble(int32_t, double) { return false; }

bool FcpEffect::putFloatNamed(float, int32_t, const char*) { return false; }

bool FcpEffect::putInt32Named(int32_t, int32_t, const char*) { return false; }

bool FcpEffect::normaliseKeys(double, double) { return false; }

bool FcpEffect::scalePoints(float, float) { return false; }

int32_t FcpEffect::adoptParameters(FcpEffect*) { return 0; }
