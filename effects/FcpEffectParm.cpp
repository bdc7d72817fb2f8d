#include "effects/FcpEffectParm.h"

#include "effects/FcpKeyframe.h"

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
