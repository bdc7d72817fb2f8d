/*
 * Reads up to four texts from a clip's XML node and hands them out by label. One constructor reads
 * the node through readComments, the other takes over texts that a caller has already read with
 * the same static method, so a caller can learn that a node has no comments before it builds an
 * object. Slot i holds the element numbered i + 1 and answers to entry i of the label table.
 */
#include "model/FcpMasterComments.h"

#include <cstdio>
#include <cstring>

#include "model/FcpXmlAccess.h"
#include "share/TarnNode.h"

namespace {

const char* const kLabels[4] = {"Master Comment 1", "Master Comment 2", "Master Comment 3", "Master Comment 4"};

}  // namespace

FcpMasterComments::FcpMasterComments(TarnNode* xmlNode, FcpPlugin* parent)
    : FcpBaseComment(xmlNode, parent, "MCOMMENTS") {
  readComments(xmlNode, comments_);
}

FcpMasterComments::FcpMasterComments(TarnNode* xmlNode, std::string (&texts)[4], FcpPlugin* parent)
    : FcpBaseComment(xmlNode, parent, "MCOMMENTS") {
  // The swap leaves the caller's four strings empty, because comments_ starts out empty.
  for (int i = 0; i < 4; ++i) comments_[i].swap(texts[i]);
}

bool FcpMasterComments::readComments(TarnNode* xmlNode, std::string (&texts)[4]) {
  for (std::string& text : texts) text.clear();
  if (!xmlNode) return false;
  if (!XmlChildrenWalk(xmlNode)) {
    for (int i = 0; i < 4; ++i) {
      char path[40];
      std::snprintf(path, sizeof path, "comments/mastercomment%d", i + 1);
      char text[256] = "";
      if (GetXmlString(xmlNode, text, path) == XmlFound) keep(texts[i], text);
    }
  } else {
    // "comments/mastercommentN" for each N, read in one walk over the node's
    // children: the first "comments" element that has the comment gives it.
    bool found[4] = {false, false, false, false};
    for (xmlNodePtr child = xmlNode->getNode()->children; child; child = child->next) {
      if (!XmlIsElement(child, "comments")) continue;
      for (xmlNodePtr entry = child->children; entry; entry = entry->next) {
        if (entry->type != XML_ELEMENT_NODE || entry->ns || !entry->name) continue;
        const char* name = reinterpret_cast<const char*>(entry->name);
        // The prefix match makes index 13 readable, and the test of index 14 demands that the name
        // ends there: "mastercomment12" passes the digit test with '1' but is rejected for its
        // '2'.
        if (std::strncmp(name, "mastercomment", 13) != 0 || name[13] < '1' || name[13] > '4' || name[14]) continue;
        int i = name[13] - '1';
        if (found[i]) continue;
        // Marked before the value is read, so an empty first element still wins over a later one
        // with the same number.
        found[i] = true;
        char text[256] = "";
        XmlReadValue(entry, text, XmlTypeText);
        keep(texts[i], text);
      }
    }
  }
  for (const std::string& text : texts) {
    if (!text.empty()) return true;
  }
  return false;
}

void FcpMasterComments::keep(std::string& out, char* text) {
  // Tabs are cut before the line feed test, so "\n\t\t" shrinks to "\n" and then becomes empty,
  // while "text\n" keeps its line feed.
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\t') text[--n] = '\0';
  if (std::strcmp(text, "\n") == 0) text[0] = '\0';
  out = text;
}

FcpMasterComments::~FcpMasterComments() = default;

int FcpMasterComments::dump(FILE*, int, int) { return 0; }

// The result points into this object's own string, so it must not be used after the object is
// gone.
const char* FcpMasterComments::getComment(const char* label) const {
  if (!label) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(label, kLabels[i]) == 0) return comments_[i].c_str();
  }
  return nullptr;
}
