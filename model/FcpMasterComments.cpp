#include "model/FcpMasterComments.h"

#include <cstdio>
#include <cstring>

#include "model/FcpXmlAccess.h"

namespace {

const char* const kLabels[4] = {"Master Comment 1", "Master Comment 2", "Master Comment 3", "Master Comment 4"};

}  // namespace

FcpMasterComments::FcpMasterComments(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpBaseComment(xmlNode, parent, "MCOMMENTS") {
  if (!xmlNode) return;
  for (int i = 0; i < 4; ++i) {
    char path[40];
    std::snprintf(path, sizeof path, "comments/mastercomment%d", i + 1);
    char text[256] = "";
    if (GetXmlString(xmlNode, text, path) != XmlFound) continue;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '\t') text[--n] = '\0';
    if (std::strcmp(text, "\n") == 0) text[0] = '\0';
    comments_[i] = text;
  }
}

FcpMasterComments::~FcpMasterComments() = default;

int FcpMasterComments::dump(FILE*, int, int) { return 0; }

const char* FcpMasterComments::getComment(const char* label) const {
  if (!label) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(label, kLabels[i]) == 0) return comments_[i].getString();
  }
  return nullptr;
}
