/*
 * Holds the keys of one parameter as typed points and turns them into a varying value of an
 * operation group. Keys come in through the add methods and stay in call order; nothing here sorts
 * them by time, though clipping to 0..1 reads neighbours as if they were. Scaling and the change
 * from frame times to fractions have to come before phase 11, because the export writes times and
 * values as they stand then. Block keys point into copies kept in a second list, so the two lists
 * belong together.
 */
#include "effects/FcpEffectVval.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/FcpBaseExport.h"
#include "effects/FcpKeyframe.h"
#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "model/FcpPreferences.h"
#include "model/FcpProjectInfo.h"
#include "model/ReleaseHandle.h"
#include "share/Plog.h"
#include "share/Rates.h"
#include "share/Settings.h"
#include "share/TListIterator.h"

namespace {

// Appends numerator and denominator, eight bytes in the machine's own byte order, at *size and
// moves *size on. Calls can be chained from 0: the four numbers of a colour end at 32.
void putRational(uint8_t* bytes, uint32_t* size, double x) {
  Rational r = doubleToRational(x);
  std::memcpy(bytes + *size, &r.numerator, 4);
  std::memcpy(bytes + *size + 4, &r.denominator, 4);
  *size += 8;
}

// A frame count held as a point's numerator.
int32_t toNumerator(int64_t frames) {
  // Clamped before the cast, so a count too large for 32 bits stays at the limit instead of
  // wrapping to the other sign.
  if (frames > INT32_MAX) return INT32_MAX;
  if (frames < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(frames);
}

// Whole frames of a double, truncated toward zero (0 for what no frame
// count holds).
int64_t wholeFrames(double x) {
  // The negated test also catches NaN, which compares false with everything. The bound lies well
  // inside the int64_t range, so the cast below is defined.
  if (!(std::fabs(x) < 9.0e15)) return 0;
  return static_cast<int64_t>(x);
}

// The value of a float or double key; 0.0 for the others.
double keyValue(const VvalValue* p) {
  if (p->pointType == 2) return p->floatAt(0);
  if (p->pointType == 3) return p->doubleValue();
  return 0.0;
}

// Keeps the key's own type, narrowing to float where needed. Keys of other types stay unchanged,
// the counterpart of keyValue reading them as 0.0.
void setKeyValue(VvalValue* p, double v) {
  if (p->pointType == 2) {
    float f = static_cast<float>(v);
    std::memcpy(p->value, &f, sizeof f);
  } else if (p->pointType == 3) {
    std::memcpy(p->value, &v, sizeof v);
  }
}

}  // namespace

FcpEffectVval::FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float v)
    : FcpEffectParm(id, parent, "VVAL") {
  addFloatPoint(time, v);
}

FcpEffectVval::FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float x, float y)
    : FcpEffectParm(id, parent, "VVAL") {
  addPointPoint(time, x, y);
}

FcpEffectVval::FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, float alpha, float red, float green,
                             float blue)
    : FcpEffectParm(id, parent, "VVAL") {
  addColorPoint(time, alpha, red, green, blue);
}

FcpEffectVval::FcpEffectVval(int32_t id, FcpKeyframe* parent, double time, const void* data, uint32_t size)
    : FcpEffectParm(id, parent, "VVAL") {
  addBlobPoint(time, data, size);
}

FcpEffectVval::~FcpEffectVval() = default;

// The point joins the list even when makeValue answers false, so the count grows either way and
// only the result tells the caller.
bool FcpEffectVval::add(int32_t pointType, double time, const void* v) {
  VvalValue* point = new VvalValue();
  bool made = makeValue(pointType, time, v, point);
  points.addTail(point);
  return made;
}

bool FcpEffectVval::addFloatPoint(double time, float v) { return add(2, time, &v); }

bool FcpEffectVval::addPointPoint(double time, float x, float y) {
  float xy[2] = {x, y};
  return add(11, time, xy);
}

bool FcpEffectVval::addColorPoint(double time, float alpha, float red, float green, float blue) {
  float argb[4] = {alpha, red, green, blue};
  return add(14, time, argb);
}

bool FcpEffectVval::addBlobPoint(double time, const void* data, uint32_t size) {
  // An empty block still gets one byte, so the pointer is never null. The buffer starts zeroed,
  // which is what a null data pointer with a size leaves in it.
  char* copy = new char[size ? size : 1]();
  if (data && size) std::memcpy(copy, data, size);
  blobs.addTail(copy);
  VvalValue* point = new VvalValue();
  point->pointType = 17;
  // The time is cut to a whole frame: 12.7 is stored as 12/1.
  point->timeNumerator = static_cast<int32_t>(time);
  point->timeDenominator = 1;
  // The point stores just the address, not the bytes, so the copy in blobs has to live as long as
  // the point does.
  const void* p = copy;
  std::memcpy(point->value, &p, sizeof p);
  point->pointSize = size;
  points.addTail(point);
  return true;
}

bool FcpEffectVval::getValue(double* v) {
  if (v) *v = 0.0;
  return false;
}

bool FcpEffectVval::getValueAt(int32_t index, double* time, double* v) {
  // The list answers its last point for an index past its end.
  if (index < 0 || index >= points.count()) return false;
  VvalValue* point = points.getAt(index);
  if (!point) return false;
  // The time is filled in before the type is looked at, so a caller gets it even when the answer
  // is false for want of a number.
  if (time) *time = point->time();
  if (point->pointType == 2) {
    if (v) *v = point->floatAt(0);
    return true;
  }
  if (point->pointType == 3) {
    if (v) *v = point->doubleValue();
    return true;
  }
  if (v) *v = 0.0;
  return false;
}

bool FcpEffectVval::setValue(double v) {
  bool any = false;
  for (int i = 0; i < points.count(); ++i) {
    double time = 0.0, old = 0.0;
    // The answer is ignored on purpose of the time alone: setValueAt needs it back so that the key
    // keeps its place. Any key that takes the number makes the result true.
    getValueAt(i, &time, &old);
    any = setValueAt(i, time, v) || any;
  }
  return any;
}

bool FcpEffectVval::setValueAt(int32_t index, double time, double v) {
  if (index < 0 || index >= points.count()) return false;
  VvalValue* point = points.getAt(index);
  if (!point) return false;
  // The time is replaced whatever the type, so a false answer for a colour or block key still
  // means that the key has moved.
  Rational r = doubleToRational(time);
  point->timeNumerator = r.numerator;
  point->timeDenominator = r.denominator;
  if (point->pointType == 2) {
    float f = static_cast<float>(v);
    std::memcpy(point->value, &f, sizeof f);
    return true;
  }
  if (point->pointType == 3) {
    std::memcpy(point->value, &v, sizeof v);
    return true;
  }
  return false;
}

bool FcpEffectVval::getColor(float* argb) {
  VvalValue* first = points.getAt(0);
  // The four floats are copied in stored order, alpha first; argb must have room for all of them.
  if (!first || first->pointType != 14 || !argb) return false;
  for (int i = 0; i < 4; ++i) argb[i] = first->floatAt(i);
  return true;
}

void FcpEffectVval::discardPoint(VvalValue* point) {
  if (!point) return;
  plog(log, "++ discard kf @ %4.3g\n", point->time());
  // The point leaves the list before it is deleted, so the list holds no dangling entry. The
  // caller's pointer is dead afterwards, and a block key's bytes remain in blobs.
  points.remove(point);
  delete point;
}

bool FcpEffectVval::scalePoints(float sx, float sy) {
  bool any = false;
  for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) {
    if (p->pointType == 10) {
      int32_t xy[2];
      std::memcpy(xy, p->value, sizeof xy);
      float scale[2] = {sx, sy};
      // Adding 0.5 before the truncation rounds positive results to the nearest unit: 5 scaled by
      // 0.5 gives 2.5, then 3.0, stored as 3.
      for (int i = 0; i < 2; ++i) xy[i] = toNumerator(wholeFrames(xy[i] * static_cast<double>(scale[i]) + 0.5));
      std::memcpy(p->value, xy, sizeof xy);
      any = true;
    } else if (p->pointType == 11) {
      float xy[2] = {p->floatAt(0) * sx, p->floatAt(1) * sy};
      std::memcpy(p->value, xy, sizeof xy);
      any = true;
    }
  }
  return any;
}

bool FcpEffectVval::scaleAndOffset(double a, double b) {
  bool any = false;
  for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) {
    switch (p->pointType) {
      case 2: {
        // Both factors are narrowed first, so the sum is done in float. The point cases below
        // compute in double and narrow only the result.
        float f = static_cast<float>(a) * p->floatAt(0) + static_cast<float>(b);
        std::memcpy(p->value, &f, sizeof f);
        any = true;
        break;
      }
      case 3: {
        double d = a * p->doubleValue() + b;
        std::memcpy(p->value, &d, sizeof d);
        any = true;
        break;
      }
      case 10: {
        int32_t xy[2];
        std::memcpy(xy, p->value, sizeof xy);
        for (int32_t& v : xy) v = toNumerator(wholeFrames(v * a + b + 0.5));
        std::memcpy(p->value, xy, sizeof xy);
        any = true;
        break;
      }
      case 11: {
        float xy[2] = {static_cast<float>(a * p->floatAt(0) + b), static_cast<float>(a * p->floatAt(1) + b)};
        std::memcpy(p->value, xy, sizeof xy);
        any = true;
        break;
      }
      // Integers, colours, blocks and the other types keep their values and do not count as a
      // change.
      default: break;
    }
  }
  return any;
}

// Meant to run once per set of keys: the frame branch reads the numerator as a frame count, so a
// second run would subtract the start from a fraction's numerator.
bool FcpEffectVval::normaliseKeys(double start, double end) {
  FcpExportContext& context = FcpExportContext::instance();
  uint32_t options = context.options;
  double len = end - start;
  int64_t whole = wholeFrames(len);
  int64_t first = wholeFrames(start);
  bool audio = (options & OptAudioMedia) != 0;
  bool avidPicture = (options & OptAvidEffects) && hasMediaType(1);
  const FcpProjectInfo* project = context.preferences ? context.preferences->currentProjectInfo() : nullptr;
  bool twoFields = project && project->fields == 2;
  bool changed = false, left = false;
  for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) {
    // A denominator other than 1 marks an audio time that is already fractional. Audio keys on
    // whole frames go through the frame branch further down.
    if (audio && p->timeDenominator != 1) {
      if (!(len > 0)) {
        left = true;
        continue;
      }
      // With a range of 2..6, a key at 3.5 becomes 1.5 / 4 = 0.375.
      Rational r = doubleToRational((p->time() - start) / len);
      p->timeNumerator = r.numerator;
      p->timeDenominator = r.denominator;
      changed = true;
      continue;
    }
    // For a range of 100..110 and a key at 105 the plain result is 5/10. The numerator is relative
    // to the start and negative for a key before it.
    int64_t numerator = static_cast<int64_t>(p->timeNumerator) - first;
    int64_t denominator = whole;
    if (avidPicture && twoFields) {
      // Field times count two per frame: the same key becomes 10/19, and keys at or before the
      // start are held at 0.
      numerator = numerator > 0 ? 2 * numerator : 0;
      denominator = 2 * whole - 1;
    } else if (avidPicture) {
      // Dividing by one frame less puts the last frame at exactly 1: with ten frames, frame 9
      // becomes 9/9.
      denominator = wholeFrames(len - 1.0);
    }
    // Under two frames (one for plain frame times) no denominator is left:
    // the key stays where it was rather than be divided by nothing.
    if (denominator <= 0) {
      left = true;
      continue;
    }
    // The fraction is stored unreduced, so the denominator still shows the length that was used.
    p->timeNumerator = toNumerator(numerator);
    p->timeDenominator = toNumerator(denominator);
    changed = true;
  }
  if (left) {
    plog(log, "** kf times of parm %d not normalised: effect range %1.2f..%1.2f\n", parameterId, start, end);
  }
  // Clipping has to follow the loop, since it compares the times with 0 and 1 and would take frame
  // counts for keys far past the end.
  if (audio && getSettingValidateAudioKeyframes()) clipToRange();
  return changed;
}

void FcpEffectVval::clipToRange() {
  // The points as they were: points put at the head are not walked again.
  std::vector<VvalValue*> walk;
  for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) walk.push_back(p);
  // -9999 stands for "no key before this one". The previous time and value are the original ones,
  // kept even for a discarded key, because the value at an edge is worked out from the key outside
  // it.
  double prevT = -9999.0, prevV = 0.0, v = 0.0;
  for (VvalValue* p : walk) {
    // Time and value are read first, since the branches below may delete the point.
    double t = p->time();
    v = keyValue(p);
    if (t < 0) {
      discardPoint(p);
    } else if (t <= 1) {
      // The curve enters the range between two keys, so a key is made at 0 on the line joining
      // them. From value 0 at -0.5 to 10 at 0.5 it gets 5. A key exactly at 0 needs no such help.
      if (t > 0 && prevT != -9999.0 && prevT < 0) {
        points.addHead(new VvalValue(0.0, prevV + (v - prevV) * (0 - prevT) / (t - prevT)));
      }
    } else if (prevT == -9999.0 || prevT < 0) {
      discardPoint(p);
      // When the very first key lies past 1, its value is held over the whole range. The key at 1
      // goes in first because each addHead puts its point in front, leaving 0 before 1.
      points.addHead(new VvalValue(1.0, v));
      points.addHead(new VvalValue(0.0, v));
    } else if (prevT >= 1) {
      discardPoint(p);
    } else {
      // The first key past the end is moved back to 1 with the value the line has there: from 10
      // at 0.5 to 20 at 1.5 it becomes 15.
      setKeyValue(p, prevV + (v - prevV) * (1 - prevT) / (t - prevT));
      p->timeNumerator = 1;
      p->timeDenominator = 1;
      plog(log, "++ change  kf @ %4.3g to 1.0\n", t);
    }
    prevT = t;
    prevV = v;
  }
  // This is reached when every key lay before 0, and the last value is then held from 0 to 1. A
  // list that was empty from the start gets two keys of 0.0.
  if (points.count() == 0) {
    points.addHead(new VvalValue(1.0, v));
    points.addHead(new VvalValue(0.0, v));
  }
}

const char* FcpEffectVval::valueText(const VvalValue* p, char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  if (!p) {
    std::snprintf(buffer, size, "?");
    return buffer;
  }
  // Both integers are read up front for the types that print them; for other types they are just
  // unused bits.
  int32_t i0 = 0, i1 = 0;
  std::memcpy(&i0, p->value, 4);
  std::memcpy(&i1, p->value + 4, 4);
  switch (p->pointType) {
    case 1: std::snprintf(buffer, size, "%d", i0); break;
    case 2: std::snprintf(buffer, size, "%4.2f", static_cast<double>(p->floatAt(0))); break;
    case 3: std::snprintf(buffer, size, "%4.2f", p->doubleValue()); break;
    case 4: std::snprintf(buffer, size, "%s", p->value[0] ? "TRUE" : "FALSE"); break;
    case 7: std::snprintf(buffer, size, "nil"); break;
    case 8:
    case 9: {
      const char* text = static_cast<const char*>(p->blob());
      std::snprintf(buffer, size, "'%s'", text ? text : "");
      break;
    }
    case 10: std::snprintf(buffer, size, "[xy:%d,%d]", i0, i1); break;
    case 11:
      std::snprintf(buffer, size, "[xy:%4.2f,%4.2f]", static_cast<double>(p->floatAt(0)),
                    static_cast<double>(p->floatAt(1)));
      break;
    // The bytes are held alpha first and printed with alpha last, as are the floats of type 14.
    case 13: std::snprintf(buffer, size, "[rgba:%d,%d,%d,%d]", p->value[1], p->value[2], p->value[3], p->value[0]);
      break;
    case 14:
      std::snprintf(buffer, size, "[rgba:%4.2f,%4.2f,%4.2f,%4.2f]", static_cast<double>(p->floatAt(1)),
                    static_cast<double>(p->floatAt(2)), static_cast<double>(p->floatAt(3)),
                    static_cast<double>(p->floatAt(0)));
      break;
    default: std::snprintf(buffer, size, "?");
  }
  return buffer;
}

const char* FcpEffectVval::typeName(const VvalValue* p, char* buffer, int size) {
  // The question marks are escaped because two of them before ">" would form a trigraph.
  const char* text = "<\?\?\?\?>";
  switch (p ? p->pointType : 0) {
    case 1: text = "<int>"; break;
    case 2: text = "<float>"; break;
    case 3: text = "<double>"; break;
    case 4: text = "<bool>"; break;
    case 7: text = "<NULL>"; break;
    case 8:
    case 9: text = "<string>"; break;
    case 10: text = "<point>"; break;
    case 11: text = "<fpoint>"; break;
    case 13:
    case 14: text = "<color>"; break;
    default: break;
  }
  if (buffer && size > 0) std::snprintf(buffer, size, "%s", text);
  return buffer;
}

const char* FcpEffectVval::dataDefName(int32_t pointType) {
  switch (pointType) {
    case 1: return "omfi:data:Int32";
    case 2:
    case 3: return "omfi:data:Rational";
    case 10:
    case 11: return "omfi:data:Point";
    case 13:
    case 14: return "omfi:data:Color";
    case 17: return "omfi:data:KeyFrame";
    default: return nullptr;
  }
}

// The buffer must hold 32 bytes, the size of a colour. A block is not copied into it: *block
// points at the bytes the parameter keeps, valid while its blobs live.
bool FcpEffectVval::pointBytes(const VvalValue* p, uint8_t* bytes, uint32_t* size, const void** block) {
  *size = 0;
  *block = nullptr;
  switch (p->pointType) {
    case 1:
      std::memcpy(bytes, p->value, 4);
      *size = 4;
      return true;
    case 2: putRational(bytes, size, writableValue(p->floatAt(0))); return true;
    case 3: putRational(bytes, size, writableValue(p->doubleValue())); return true;
    case 11:
      putRational(bytes, size, writableValue(p->floatAt(0)));
      putRational(bytes, size, writableValue(p->floatAt(1)));
      // The third coordinate of a point is written as zero, 0/1.
      putRational(bytes, size, 0.0);
      return true;
    case 14:  // alpha, red, green, blue held; red, green, blue, alpha written
      putRational(bytes, size, writableValue(p->floatAt(1)));
      putRational(bytes, size, writableValue(p->floatAt(2)));
      putRational(bytes, size, writableValue(p->floatAt(3)));
      putRational(bytes, size, writableValue(p->floatAt(0)));
      return true;
    case 17:
      *block = p->blob();
      *size = p->pointSize;
      return true;
    default: return false;
  }
}

int FcpEffectVval::dump(FILE* file, int depth, int level) {
  int written = FcpEffectParm::dump(file, depth, level);
  if (!file) return written;
  written += std::fprintf(file, "\n");
  for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) {
    indent(file, level + 1);
    char type[16], text[512];
    // The indentation is counted by hand as two characters a level, and text longer than the
    // buffer is cut.
    written += 2 * (level + 1) + std::fprintf(file, "[%d/%d] %s: %s\n", p->timeNumerator, p->timeDenominator,
                                               typeName(p, type, sizeof type), valueText(p, text, sizeof text));
  }
  return written;
}

int FcpEffectVval::exportPhase(FcpBaseExport* w, int phase, void* argument, double length) {
  int result = FcpEffectParm::exportPhase(w, phase, argument, length);
  if (phase != 11 || !w) return result;
  uintptr_t group = argument ? *static_cast<uintptr_t*>(argument) : 0;
  // Asked again so that writableValue, which picks the treatment of minus infinity by kind, works
  // with the effect's present kind.
  kind = effectKind();
  VvalValue* first = points.getAt(0);
  uintptr_t definition = 0;
  // One definition, that of the first point, serves the varying value and all its control points,
  // so the keys of a parameter are expected to share a type. Without points it stays 0.
  if (const char* name = first ? dataDefName(first->pointType) : nullptr) w->LookupDataDef(name, &definition);
  uintptr_t varying = 0;
  int32_t status = w->CreateVaryingValue(group, reinterpret_cast<uintptr_t>(first), kind, parameterId,
                                         static_cast<int64_t>(length), interpolation, definition, &varying);
  reportUnexpectedError(status, nullptr);
  if (varying) {
    for (TListIterator<VvalValue> it(points); VvalValue* p = it.getCurrent(); it.getNext()) {
      uint8_t bytes[32];
      uint32_t size = 0;
      const void* block = nullptr;
      // A point of an unsupported type is logged but still added, with size 0 and no data, so its
      // time is kept.
      if (!pointBytes(p, bytes, &size, &block)) {
        plog(log, "** FcpEffectVval: unsupported data type (%d)\n", p->pointType);
      }
      const void* data = block ? block : (size ? bytes : nullptr);
      reportUnexpectedError(w->AddControlPoint(varying, p->timeNumerator, p->timeDenominator,
                                               static_cast<int32_t>(size), data, definition),
                            nullptr);
    }
    // The value joins the group after its control points are in, and the local handle is released
    // after that.
    status = w->AddOperationInput(group, varying, parameterId);
    reportUnexpectedError(status, nullptr);
    releaseHandle(w, &varying);
  }
  // The data definition was looked up for this value alone.
  releaseHandle(w, &definition);
  // This is the status of adding the value to the group, or of creating it when no handle came
  // back. Failures of single control points are reported above but do not show here.
  return status;
}
