#pragma once

#include "model/FcpPlugin.h"

// A marker of the sequence or of a clip, written as a comment marker. This
// is the part the export context needs (it owns the markers of an export);
// the markers of the edit model fill in the rest.
class FcpxMarker : public FcpPlugin {
 public:
  FcpxMarker(TarnNode* node, FcpPlugin* parent);
  ~FcpxMarker() override;
};
