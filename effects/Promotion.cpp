#include "effects/Promotion.h"

#include "effects/FcpEffect.h"
#include "effects/FcpEffectParm.h"
#include "effects/FcpKeyframe.h"
#include "model/FcpEventPost.h"
#include "share/Plog.h"
#include "share/Rates.h"

const ParameterMapRow ParameterMapTable[kParameterMapCount] = {
    {20, 171, false, 49, 171, 0},  // opacity into superimpose
    {18, 102, true, 47, 102, 0},   // position, scale, opacity and crop into picture-in-picture
    {18, 103, true, 47, 103, 0},
    {16, 100, false, 47, 100, 0},
    {16, 101, false, 47, 101, 0},
    {20, 171, false, 47, 171, 0},
    {23, 159, true, 47, 159, 0},
    {23, 160, true, 47, 160, 0},
    {23, 161, true, 47, 161, 0},
    {23, 162, true, 47, 162, 0},
    {23, 164, true, 47, 164, 0},
    {18, 102, true, 48, 102, 152},  // the same and the rotation into 3D warp, each with its switch
    {18, 103, true, 48, 103, 152},
    {16, 100, false, 48, 100, 151},
    {16, 101, false, 48, 101, 151},
    {20, 171, false, 48, 171, 150},
    {23, 159, true, 48, 159, 153},
    {23, 160, true, 48, 160, 153},
    {23, 161, true, 48, 161, 153},
    {23, 162, true, 48, 162, 153},
    {23, 164, true, 48, 164, 154},
    {17, 112, true, 48, 112, 155},
    {1, 5, false, 50, 5, 0},  // the title record into the title
    {8, 1, false, 50, 5, 0},
};

const PromotedRescaleRow PromotedRescaleTable[kPromotedRescaleCount] = {
    {48, 102, 999.0, 0.0},     // 3D warp: x position
    {48, 103, -999.0, 0.0},    // y position
    {48, 159, 19.98, -999.0},  // crop left, right
    {48, 160, 19.98, -999.0},
    {48, 161, -19.98, 999.0},  // crop top, bottom
    {48, 162, -19.98, 999.0},
    {48, 164, 2.55, 0.0},      // edge feather
    {47, 102, 999.0, 0.0},     // picture-in-picture: position
    {47, 103, 999.0, 0.0},
    {47, 159, 9.99, 0.0},      // crop left, top
    {47, 161, 9.99, 0.0},
    {47, 160, -9.99, 0.0},     // crop right, bottom
    {47, 162, -9.99, 0.0},
    {47, 164, 0.3, 0.0},       // edge feather
};

namespace {

// The enable switches written in one adoption (ids 150 to 155).
class EnableSet {
 public:
  // True the first time the id is asked.
  bool firstTime(int32_t id) {
    for (int i = 0; i < count_; ++i) {
      if (ids_[i] == id) return false;
    }
    if (count_ < kRoom) ids_[count_++] = id;
    return true;
  }

 private:
  static const int kRoom = kParameterMapCount;
  int32_t ids_[kRoom] = {};
  int count_ = 0;
};

}  // namespace

const ParameterMapRow* findParameterMapRow(int32_t sourceKind, int32_t sourceId, int32_t destinationKind) {
  for (const ParameterMapRow& row : ParameterMapTable) {
    if (row.sourceKind == sourceKind && row.sourceId == sourceId && row.destinationKind == destinationKind) {
      return &row;
    }
  }
  return nullptr;
}

const PromotedRescaleRow* findPromotedRescaleRow(int32_t promotedKind, int32_t parameterId) {
  for (const PromotedRescaleRow& row : PromotedRescaleTable) {
    if (row.promotedKind == promotedKind && row.parameterId == parameterId) return &row;
  }
  return nullptr;
}

bool rescalePromotedParameter(int32_t promotedKind, FcpEffectParm* parameter) {
  if (!parameter) return false;
  const PromotedRescaleRow* row = findPromotedRescaleRow(promotedKind, parameter->getParameterId());
  if (!row) return false;
  parameter->scaleAndOffset(row->scale, row->offset);
  return true;
}

int32_t adoptPromotedParameters(FcpEffect* promoted, FcpEffect* other) {
  if (!promoted || !other || !promoted->keyframes() || !other->keyframes()) return 0;
  FcpKeyframe* into = promoted->keyframes();
  FcpKeyframe* from = other->keyframes();
  const int32_t sourceKind = other->getKind();
  const int32_t kind = promoted->getKind();
  EnableSet enables;
  int32_t moved = 0;
  while (FcpEffectParm* parameter = from->parameters().getAt(0)) {
    from->release(parameter);
    const ParameterMapRow* row = findParameterMapRow(sourceKind, parameter->getParameterId(), kind);
    if (!row) {
      // The promoted effect has no place for it: reported for the clip,
      // at the clip's timecode, like the effects the clip drops.
      FcpPlugin* clip = other->parent();
      plog(promoted->log, "   discarded parameter %d of '%s' in '%s'\n", wholeInt(parameter->getParameterId()),
           other->name(), promoted->name());
      postModelEvent(clip, clip ? clip->timecode() : nullptr, 346, other->name());
      delete parameter;
      continue;
    }
    if (row->enableId != 0 && enables.firstTime(row->enableId)) {
      promoted->setBoolNamed(row->enableId, 1, "Enable");
    }
    parameter->setKindAndParameterId(kind, row->destinationId);
    into->adopt(parameter);
    if (row->rescale) promoted->rescaleForPromotedEffect(parameter);
    ++moved;
  }
  return moved;
}
