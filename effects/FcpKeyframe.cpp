/*
 * Keeps an effect's parameters in one ordered list and routes calls to them by id. Constants are
 * appended without a lookup, while keys first look for an existing parameter and extend it. Reads
 * and single-value writes go to the first match; dumping, exporting and rescaling walk the list.
 * Because a set appends, replacing a constant takes removeParameter first, or the older one keeps
 * answering. Parameters change sets through release on one and adopt on the other.
 */
#include "effects/FcpKeyframe.h"

#include <cstdio>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectVval.h"
#include "share/TListIterator.h"

FcpKeyframe::FcpKeyframe(FcpEffect* effect) : FcpPlugin("", effect, "KEYFRAME") {}

FcpKeyframe::~FcpKeyframe() = default;

int FcpKeyframe::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  // With a null file the base call still runs, but the parameters are skipped and only the base's
  // count is returned.
  if (!file) return written;
  written += std::fprintf(file, "\n");
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    written += p->dump(file, depth + 1, level + 1);
  }
  return written;
}

// The node's own phase runs before its parameters, and its result alone is returned; what the
// parameters do does not alter it.
int FcpKeyframe::exportPhase(FcpBaseExport* w, int phase, void* argument, double length) {
  int result = FcpPlugin::exportPhase(w, phase, argument, length);
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    p->exportPhase(w, phase, argument, length);
  }
  return result;
}

// The parent pointer is not reset here; adopt on the receiving set replaces it.
// adoptPromotedParameters takes index 0 until the list is empty, so it ends only because release
// unlinks that head.
bool FcpKeyframe::release(FcpEffectParm* parameter) { return parameter && parameters_.remove(parameter); }

// The parameter must already be out of its former set, since nothing here unlinks it. An id
// already present is not checked for, so the newcomer lands behind it.
void FcpKeyframe::adopt(FcpEffectParm* parameter) {
  if (!parameter) return;
  parameter->setParent(this);
  parameters_.addTail(parameter);
}

// Linear walk from the head: after setDouble(5, 1.0) and setDouble(5, 2.0), id 5 finds the
// constant made from 1.0.
FcpEffectParm* FcpKeyframe::find(int32_t id) const {
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    if (p->getParameterId() == id) return p;
  }
  return nullptr;
}

int32_t FcpKeyframe::normaliseKeys(double start, double end) {
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    p->normaliseKeys(start, end);
  }
  return 0;
}

int32_t FcpKeyframe::scalePoints(float sx, float sy) {
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    p->scalePoints(sx, sy);
  }
  return 0;
}

int32_t FcpKeyframe::scaleAndOffset(int32_t id, double a, double b) {
  for (TListIterator<FcpEffectParm> it(parameters_); FcpEffectParm* p = it.getCurrent(); it.getNext()) {
    // No break after a match, so duplicates are rescaled too, unlike calls that go through find.
    // With a = 0.02 and b = -1.0, a value of 25 becomes -0.5.
    if (p->getParameterId() == id) p->scaleAndOffset(a, b);
  }
  return 0;
}

int32_t FcpKeyframe::pointCount(int32_t id) {
  FcpEffectParm* p = find(id);
  return p ? p->pointCount() : 0;
}

bool FcpKeyframe::addFloatKey(int32_t id, double time, float value) {
  if (FcpEffectParm* p = find(id)) return p->addFloatPoint(time, value);
  // The new value is built with this key already in it, so the key is not added again.
  parameters_.addTail(new FcpEffectVval(id, this, time, value));
  return true;
}

bool FcpKeyframe::addFloatKeyNamed(int32_t id, double time, float value, const char*) {
  return addFloatKey(id, time, value);
}

bool FcpKeyframe::addPointKey(int32_t id, double time, float x, float y) {
  if (FcpEffectParm* p = find(id)) return p->addPointPoint(time, x, y);
  // The argument list picks the kind of value: one float, two floats, four floats, or a pointer
  // with a size.
  parameters_.addTail(new FcpEffectVval(id, this, time, x, y));
  return true;
}

bool FcpKeyframe::addPointKeyNamed(int32_t id, double time, float x, float y, const char*) {
  return addPointKey(id, time, x, y);
}

bool FcpKeyframe::addBlobKey(int32_t id, double time, const void* data, uint32_t size) {
  if (FcpEffectParm* p = find(id)) return p->addBlobPoint(time, data, size);
  parameters_.addTail(new FcpEffectVval(id, this, time, data, size));
  return true;
}

bool FcpKeyframe::addColorKey(int32_t id, double time, float alpha, float red, float green, float blue,
                              const char*) {
  if (FcpEffectParm* p = find(id)) return p->addColorPoint(time, alpha, red, green, blue);
  parameters_.addTail(new FcpEffectVval(id, this, time, alpha, red, green, blue));
  return true;
}

// valueType must match what value points to, as nothing here checks it. Several callers pass the
// address of their own argument or local array, which is valid only until they return.
int32_t FcpKeyframe::addConstant(int32_t id, int32_t valueType, const void* value) {
  parameters_.addTail(new FcpEffectCval(id, valueType, value, this));
  return 0;
}

int32_t FcpKeyframe::setDouble(int32_t id, double value) { return addConstant(id, 5, &value); }
int32_t FcpKeyframe::setDoubleNamed(int32_t id, double value, const char*) { return addConstant(id, 5, &value); }
int32_t FcpKeyframe::setBoolNamed(int32_t id, uint8_t value, const char*) { return addConstant(id, 7, &value); }
int32_t FcpKeyframe::setInt32(int32_t id, int32_t value) { return addConstant(id, 3, &value); }
int32_t FcpKeyframe::setInt32Named(int32_t id, int32_t value, const char*) { return addConstant(id, 3, &value); }
int32_t FcpKeyframe::setUInt16Named(int32_t id, uint16_t value, const char*) { return addConstant(id, 2, &value); }

int32_t FcpKeyframe::setPoint(int32_t id, float x, float y) {
  // x and y are packed side by side because addConstant takes a single pointer.
  float xy[2] = {x, y};
  return addConstant(id, 8, xy);
}

int32_t FcpKeyframe::setPointNamed(int32_t id, float x, float y, const char*) { return setPoint(id, x, y); }
int32_t FcpKeyframe::setString(int32_t id, const char* text) { return addConstant(id, 4, text); }
int32_t FcpKeyframe::setStringNamed(int32_t id, const char* text, const char*) { return addConstant(id, 4, text); }

int32_t FcpKeyframe::setBlob(int32_t id, const void* data, uint32_t size) {
  int32_t type = id == 128 ? 12 : id == 131 ? 13 : (id == 5 || id == 157) ? 14 : 11;
  // Built directly, since addConstant has no way to pass the size.
  parameters_.addTail(new FcpEffectCval(id, type, data, size, this));
  return 0;
}

int32_t FcpKeyframe::setColorFloatNamed(int32_t id, float alpha, float red, float green, float blue, const char*) {
  float argb[4] = {alpha, red, green, blue};
  return addConstant(id, 10, argb);
}

int32_t FcpKeyframe::setColor(int32_t id, const uint8_t* argb) { return addConstant(id, 9, argb); }
int32_t FcpKeyframe::setColorNamed(int32_t id, const uint8_t* argb, const char*) { return addConstant(id, 9, argb); }

bool FcpKeyframe::removeParameter(int32_t id) {
  bool any = false;
  // The search restarts from the head on each pass, so no iterator outlives a deleted node;
  // unlinking comes before the delete. Ids 5, 7, 5 with id 5 removed take two passes and leave 7.
  while (FcpEffectParm* p = find(id)) {
    parameters_.remove(p);
    delete p;
    any = true;
  }
  return any;
}

bool FcpKeyframe::getValue(int32_t id, double* value) {
  FcpEffectParm* p = find(id);
  // On false the caller's variable is left untouched.
  if (!p) return false;
  p->getValue(value);
  return true;
}

bool FcpKeyframe::getValueAt(int32_t id, int32_t index, double* time, double* value) {
  FcpEffectParm* p = find(id);
  if (!p) return false;
  // The index is passed on unchecked, so true says nothing about whether that point exists;
  // pointCount gives the number of points.
  p->getValueAt(index, time, value);
  return true;
}

bool FcpKeyframe::getColor(int32_t id, float* argb) {
  FcpEffectParm* p = find(id);
  if (!p) return false;
  p->getColor(argb);
  return true;
}

// Changes the first match in place and creates nothing when the id is absent, unlike setDouble.
bool FcpKeyframe::setValue(int32_t id, double value) {
  FcpEffectParm* p = find(id);
  if (!p) return false;
  p->setValue(value);
  return true;
}

bool FcpKeyframe::setValueAt(int32_t id, int32_t index, double time, double value) {
  FcpEffectParm* p = find(id);
  if (!p) return false;
  p->setValueAt(index, time, value);
  return true;
}
