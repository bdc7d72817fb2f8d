/*
 * Decides which form of parameters the handlers produce, and supplies checks and clean-up for an
 * effect's parameter set. The target follows from the export option word first and the AAF effect
 * mode second, with a process-wide override that can replace the mode. The helpers that take an
 * effect accept null, and the two that walk its parameters also accept an effect without a
 * parameter set.
 */
#include "effects/EffectTarget.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <vector>

#include "effects/FcpEffect.h"
#include "effects/FcpEffectCval.h"
#include "effects/FcpEffectVval.h"
#include "effects/FcpKeyframe.h"
#include "model/ExportOptionWord.h"
#include "model/FcpBaseFileClip.h"
#include "model/FcpExportContext.h"
#include "share/TListIterator.h"

namespace {

// A mode stored here stays in force for later calls until kNoEffectModeOverride is put back. Zero
// is a real mode, so it could not serve as the unset value.
int32_t effectModeOverride = kNoEffectModeOverride;

bool finite(double v) { return std::isfinite(v); }

// The value type decides how the stored bytes are read: types 5 and 6 through getValue, 8 as two
// floats, 10 as four. Other types pass without a look at their bytes.
bool constantFinite(FcpEffectCval* c) {
  switch (c->valueType) {
    case 5:
    case 6: {
      double v = 0.0;
      c->getValue(&v);
      return finite(v);
    }
    case 8: {
      float xy[2];
      std::memcpy(xy, c->value, sizeof xy);
      return finite(xy[0]) && finite(xy[1]);
    }
    case 10: {
      float argb[4];
      std::memcpy(argb, c->value, sizeof argb);
      return finite(argb[0]) && finite(argb[1]) && finite(argb[2]) && finite(argb[3]);
    }
    default:
      return true;
  }
}

bool pointFinite(const VvalValue* p) {
  switch (p->pointType) {
    case 2:
      return finite(p->floatAt(0));
    case 3:
      return finite(p->doubleValue());
    case 11:
      return finite(p->floatAt(0)) && finite(p->floatAt(1));
    case 14:
      return finite(p->floatAt(0)) && finite(p->floatAt(1)) && finite(p->floatAt(2)) && finite(p->floatAt(3));
    default:
      return true;
  }
}

}  // namespace

EffectTarget effectTargetFor(uint32_t options, int32_t effectMode) {
  if (!(options & OptAaf)) return EffectTarget::Omf;
  switch (effectMode) {
    case 0:
      return EffectTarget::AafNone;
    case 1:
    case 2:
      return EffectTarget::AafProtocol;
    case 3:
      return EffectTarget::AafAvid;
    default:
      return EffectTarget::AafOther;
  }
}

EffectTarget effectTarget() {
  uint32_t options = FcpExportContext::instance().options;
  if (!(options & OptAaf)) return EffectTarget::Omf;
  return effectTargetFor(options, effectModeOverride != kNoEffectModeOverride ? effectModeOverride : aafEffectMode());
}

void overrideEffectModeForTesting(int32_t mode) { effectModeOverride = mode; }

FcpBaseFileClip* owningMediaClip(FcpEffect* effect) {
  return effect ? dynamic_cast<FcpBaseFileClip*>(effect->parent()) : nullptr;
}

bool parametersFinite(FcpEffect* effect) {
  if (!effect || !effect->keyframes()) return true;
  for (TListIterator<FcpEffectParm> it(effect->keyframes()->parameters()); FcpEffectParm* p = it.getCurrent();
       it.getNext()) {
    if (FcpEffectCval* c = dynamic_cast<FcpEffectCval*>(p)) {
      if (!constantFinite(c)) return false;
    } else if (FcpEffectVval* v = dynamic_cast<FcpEffectVval*>(p)) {
      for (int i = 0; i < v->points.count(); ++i) {
        if (!pointFinite(v->points.getAt(i))) return false;
      }
    }
  }
  return true;
}

void removeParameters(FcpEffect* effect) {
  if (!effect || !effect->keyframes()) return;
  // The ids are gathered first because removing a parameter during the walk would change the list
  // under the iterator.
  std::vector<int32_t> ids;
  for (TListIterator<FcpEffectParm> it(effect->keyframes()->parameters()); FcpEffectParm* p = it.getCurrent();
       it.getNext()) {
    ids.push_back(p->getParameterId());
  }
  for (int32_t id : ids) effect->removeParameter(id);
}

// The range tests come before the cast because converting an out-of-range double to an integer is
// undefined. So 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
int32_t truncatedInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
