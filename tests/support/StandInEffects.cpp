/*
 * Effects that store and record instead of translating: parameters go into a plain vector, and
 * requests to normalise or scale become text in calls. The factory fixes an effect's kind when it
 * makes it, but the effect looks up exportability and motion mask through its factory pointer on
 * every query. Tables filled later therefore still change those answers, and the factory must
 * outlive the effects that ask it. Factories nest, so they have to be destroyed in reverse order
 * of construction.
 */
#include "tests/support/StandInEffects.h"

#include <cstdio>

#include "model/FcpXmlAccess.h"

StandInEffect::StandInEffect(TarnNode* xmlNode, int32_t kind, const char* effectName, FcpPlugin* owner,
                             const StandInEffectFactory* factory)
    : FcpBaseEffect(xmlNode, owner), kind_(kind), factory_(factory) {
  // A null or empty name leaves whatever name the base constructor gave.
  if (effectName && effectName[0]) setName(effectName);
  flags |= kTranslated;
}

StandInEffect::~StandInEffect() = default;

int StandInEffect::dump(FILE* file, int depth, int level) {
  int written = FcpBaseEffect::dump(file, depth, level);
  if (!file) return written;
  indent(file, level + 1);
  written += std::fprintf(file, "kind: %d\n", kind_);
  for (const auto& p : parameters) {
    indent(file, level + 1);
    written += std::fprintf(file, "parameter %d: %g\n", p.first, p.second);
  }
  return written;
}

// Without a factory every kind counts as exportable.
bool StandInEffect::isExportable() { return !factory_ || factory_->notExportable.count(kind_) == 0; }

bool StandInEffect::checkExportable() { return isExportable(); }

CStr StandInEffect::getDescription() { return CStr(name()); }

uint32_t StandInEffect::getMotionMask() {
  if (!factory_) return 0;
  auto found = factory_->motionMasks.find(kind_);
  return found == factory_->motionMasks.end() ? 0 : found->second;
}

// Moves the other effect's parameters to the end of this one's, in order and without merging equal
// ids. With 2 here and 3 there, this ends with 5, the other with none, and 3 is returned. An
// effect of another class is left untouched and gives 0.
int32_t StandInEffect::adoptParameters(FcpBaseEffect* other) {
  StandInEffect* stand = dynamic_cast<StandInEffect*>(other);
  if (!stand) return 0;
  int32_t taken = static_cast<int32_t>(stand->parameters.size());
  parameters.insert(parameters.end(), stand->parameters.begin(), stand->parameters.end());
  stand->parameters.clear();
  return taken;
}

// The first entry with the id wins; a null value pointer makes this a mere presence test.
bool StandInEffect::getValue(int32_t id, double* value) {
  for (const auto& p : parameters) {
    if (p.first != id) continue;
    if (value) *value = p.second;
    return true;
  }
  return false;
}

// Changes an existing parameter only; an unknown id returns false and adds nothing.
bool StandInEffect::setValue(int32_t id, double value) {
  for (auto& p : parameters) {
    if (p.first != id) continue;
    p.second = value;
    return true;
  }
  return false;
}

bool StandInEffect::setFloat(int32_t id, float value) { return setDouble(id, static_cast<double>(value)); }

// Appends without looking for the id: setting id 1 to 5 and then to 8 keeps both entries, and
// getValue(1) gives 5.
bool StandInEffect::setDouble(int32_t id, double value) {
  parameters.emplace_back(id, value);
  return true;
}

bool StandInEffect::normaliseKeys(double start, double end) {
  char text[64];
  std::snprintf(text, sizeof text, "normalise %g %g", start, end);
  calls.push_back(text);
  return true;
}

bool StandInEffect::scalePoints(float sx, float sy) {
  char text[64];
  std::snprintf(text, sizeof text, "scale %.2f %.2f", static_cast<double>(sx), static_cast<double>(sy));
  calls.push_back(text);
  return true;
}

// Leaves the same "scale" entry as scalePoints, so calls does not show which of the two was asked.
bool StandInEffect::scaleParameterPoints(float sx, float sy) { return scalePoints(sx, sy); }

StandInEffectFactory::StandInEffectFactory() { previous_ = FcpEffectFactory::install(this); }

StandInEffectFactory::~StandInEffectFactory() { FcpEffectFactory::install(previous_); }

FcpBaseEffect* StandInEffectFactory::newEffect(TarnNode* node, bool isVideo, bool isTransition, FcpPlugin* owner) {
  char id[256] = "";
  if (node && GetXmlString(node, id, "effectid") != XmlFound) GetXmlString(node, id, "name");
  auto found = kindsByName.find(id);
  int32_t kind = found == kindsByName.end() ? 0 : found->second;
  made.push_back(std::string("node '") + id + "' " + (isVideo ? "video" : "audio") +
                 (isTransition ? " transition" : ""));
  StandInEffect* effect = new StandInEffect(node, kind, nullptr, owner, this);
  // The effect was made without an explicit name, so the owner receives the one its base
  // constructor left.
  if (isTransition && owner) owner->setName(effect->name());
  return effect;
}

FcpBaseEffect* StandInEffectFactory::newEffectOfKind(TarnNode* node, int32_t kind, const char* name,
                                                     FcpPlugin* owner) {
  made.push_back("kind " + std::to_string(kind));
  StandInEffect* effect = new StandInEffect(node, kind, name, owner, this);
  if (atDefault.count(kind)) effect->flags |= FcpBaseEffect::kAtDefault;
  return effect;
}

FcpBaseEffect* StandInEffectFactory::newPromotedEffect(int32_t kind, const char* name, FcpPlugin* owner) {
  made.push_back("promoted " + std::to_string(kind));
  std::string promoted = "promoted " + std::to_string(kind);
  return new StandInEffect(nullptr, kind, name && name[0] ? name : promoted.c_str(), owner, this);
}
