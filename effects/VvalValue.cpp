/*
 * Builds and reads keyframe points whose value is raw bytes in a 16-byte buffer. makeValue sets
 * the type, has keyTime store the time as a fraction, then copies as many bytes as the type takes.
 * The readers copy bytes out again without looking at pointType, so a caller must know the type
 * first.
 */
#include "effects/VvalValue.h"

#include <cmath>
#include <cstring>

#include "model/ExportOptionWord.h"
#include "model/FcpExportContext.h"
#include "share/Plog.h"
#include "share/Rates.h"

VvalValue::VvalValue(double time, double v) {
  makeValue(3, time, &v, this);
}

VvalValue::~VvalValue() = default;

double VvalValue::time() const {
  return timeDenominator ? static_cast<double>(timeNumerator) / timeDenominator : 0.0;
}

float VvalValue::floatAt(int index) const {
  float f = 0.0f;
  if (index >= 0 && index < 4) std::memcpy(&f, value + 4 * index, sizeof f);
  return f;
}

double VvalValue::doubleValue() const {
  double d = 0.0;
  std::memcpy(&d, value, sizeof d);
  return d;
}

const void* VvalValue::blob() const {
  const void* p = nullptr;
  std::memcpy(&p, value, sizeof p);
  return p;
}

void keyTime(double time, int32_t* numerator, int32_t* denominator) {
  // Without the option 12.75 becomes 12 over 1; a negative time is cut toward zero too.
  if ((FcpExportContext::instance().options & OptAudioMedia) && time != std::trunc(time)) {
    Rational r = doubleToRational(time);
    *numerator = r.numerator;
    *denominator = r.denominator;
  } else {
    *numerator = static_cast<int32_t>(time);
    *denominator = 1;
  }
}

bool makeValue(int32_t pointType, double time, const void* v, VvalValue* point) {
  if (!point) return false;
  point->pointType = pointType;
  keyTime(time, &point->timeNumerator, &point->timeDenominator);
  size_t size = 0;
  switch (pointType) {
    case 2:
    case 13: size = 4; break;
    case 3:
    case 11: size = 8; break;
    case 14: size = 16; break;
    default:
      plog(FcpExportContext::instance().log, "** makeValue() bad type (%d)\n", pointType);
      return true;
  }
  // Without v only the type and time are set.
  if (v) std::memcpy(point->value, v, size);
  return true;
}
