#pragma once

#include "model/FcpBaseComment.h"
#include "share/str/CStr.h"

// The four master comments of a media clip ("comments/mastercomment1" to
// "4"), looked up by their column label "Master Comment 1" to "4".
class FcpMasterComments : public FcpBaseComment {
 public:
  FcpMasterComments(TarnNode* node, FcpPlugin* parent);
  ~FcpMasterComments() override;

  // Writes nothing.
  int dump(FILE* file, int depth, int level) override;

  // The comment of an exact, case-sensitive label (empty when the clip has
  // none); null for any other label.
  const char* getComment(const char* label) const;

 private:
  CStr comments_[4];
};
