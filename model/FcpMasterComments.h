#pragma once

#include <string>

#include "model/FcpBaseComment.h"

// The four master comments of a media clip ("comments/mastercomment1" to
// "4"), looked up by their column label "Master Comment 1" to "4".
class FcpMasterComments : public FcpBaseComment {
 public:
  FcpMasterComments(TarnNode* node, FcpPlugin* parent);
  // Comments already read (readComments).
  FcpMasterComments(TarnNode* node, std::string (&texts)[4], FcpPlugin* parent);
  ~FcpMasterComments() override;

  // Writes nothing.
  int dump(FILE* file, int depth, int level) override;

  // The comment of an exact, case-sensitive label (empty when the clip has
  // none); null for any other label.
  const char* getComment(const char* label) const;

  // The four comments of a node as the constructor keeps them; false when
  // every one is empty (a clip without comments needs no comments node).
  static bool readComments(TarnNode* node, std::string (&texts)[4]);

 private:
  // The text of a comment, trailing tabs cut, a lone line feed empty.
  static void keep(std::string& out, char* text);

  std::string comments_[4];
};
