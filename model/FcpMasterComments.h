#pragma once

#include <string>

#include "model/FcpBaseComment.h"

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
  // Keeps the text of comment i, trailing tabs cut, a lone line feed empty.
  void keep(int i, char* text);

  // Most clips have four empty comments: these keep them without a heap
  // buffer each.
  std::string comments_[4];
};
