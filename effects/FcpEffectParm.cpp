/*
 * Keeps the id and effect kind common to constant and keyframed parameters, and makes numbers fit
 * for the writers. The kind comes from the parent at construction, 0 without one, and can be
 * replaced later.
 */
#include "effects/FcpEffectParm.h"

#include <cmath>
#include <cstdio>

#include "effects/FcpKeyframe.h"
#include "share/Plog.h"

FcpEffectParm::FcpEffectParm(int32_t id, FcpKeyframe* parent, const char* typeName)
    : FcpPlugin("", parent, typeName), parameterId(id) {
  kind = parent ? parent->effectKind() : 0;
}

FcpEffectParm::~FcpEffectParm() = default;

int FcpEffectParm::dump(FILE* file, int depth, int level) {
  int written = FcpPlugin::dump(file, depth, level);
  if (file) written += std::fprintf(file, " id [%d]", parameterId);
  return written;
}

int32_t FcpEffectParm::setKindAndParameterId(int32_t newKind, int32_t id) {
  kind = newKind;
  parameterId = id;
  return parameterId;
}

double FcpEffectParm::writableValue(double v) {
  if (std::isfinite(v)) return v;
  // The audio gain is a linear factor: the mute's minus infinity is none.
  if (kind == 29 && v < 0) return 0.0;
  const double largest = 2147483647.0;
  // NaN is tested first: it compares false with 0 and would otherwise end up as the positive
  // limit.
  double clamped = std::isnan(v) ? 0.0 : v < 0 ? -largest : largest;
  plog(log, "** parm %d of effect %d: value %f written as %.0f\n", parameterId, kind, v, clamped);
  return clamped;
}
