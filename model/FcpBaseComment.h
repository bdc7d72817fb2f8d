#pragma once

#include "model/FcpPlugin.h"

// The base of comment nodes.
class FcpBaseComment : public FcpPlugin {
 public:
  FcpBaseComment(TarnNode* node, FcpPlugin* parent, const char* typeName);
  ~FcpBaseComment() override;
};
