#pragma once

#include <cstdint>

class FcpEffect;
class FcpEffectParm;

// The promotion of a clip's motion and title effects in Avid-compatible
// AAF: the clip makes one promoted effect (picture-in-picture 47, 3D warp
// 48, superimpose 49 or title 50) and hands it each effect it merges; the
// promoted effect takes over the parameters the map names, renumbered,
// with the 3D warp's enable switches, and positions, crops and feathers
// rescaled to its own units.

// One row of the parameter map: a parameter of the source kind and id
// becomes the destination id of the destination kind; the enable id (when
// not 0) is a Boolean switch the destination needs once.
struct ParameterMapRow {
  int32_t sourceKind;
  int32_t sourceId;
  bool rescale;
  int32_t destinationKind;
  int32_t destinationId;
  int32_t enableId;
};

const int kParameterMapCount = 24;
extern const ParameterMapRow ParameterMapTable[kParameterMapCount];
// The first row for a parameter of the source kind and id moving into an
// effect of the destination kind; null when none applies.
const ParameterMapRow* findParameterMapRow(int32_t sourceKind, int32_t sourceId, int32_t destinationKind);

// The rescaling of a moved parameter: v becomes v * scale + offset.
struct PromotedRescaleRow {
  int32_t promotedKind;
  int32_t parameterId;
  double scale;
  double offset;
};

const int kPromotedRescaleCount = 14;
extern const PromotedRescaleRow PromotedRescaleTable[kPromotedRescaleCount];
// The row for the parameter id in the promoted kind; null when the value
// keeps its units (the rotation's degrees, for one).
const PromotedRescaleRow* findPromotedRescaleRow(int32_t promotedKind, int32_t parameterId);

// What FcpEffect::adoptParameters does: every parameter of other moves into
// the promoted effect's set by its map row (unlinked, renumbered,
// re-parented, rescaled, appended) and counts; one no row maps is reported
// (event 346 for the clip that owns other) and deleted. Other's set is
// left empty.
int32_t adoptPromotedParameters(FcpEffect* promoted, FcpEffect* other);
// What FcpEffect::rescaleForPromotedEffect does; true when it rescaled.
bool rescalePromotedParameter(int32_t promotedKind, FcpEffectParm* parameter);
