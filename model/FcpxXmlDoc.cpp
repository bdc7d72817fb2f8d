#include "model/FcpxXmlDoc.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/FcpExportContext.h"
#include "platform/progress/Progress2Bars.h"
#include "share/Plog.h"
#include "share/TList.h"
#include "share/TarnNode.h"

FcpxXmlDoc::FcpxXmlDoc(const char* data, size_t length, bool keepLayout) {
  if (!data) return;
  std::string copy(data, length);
  parseScrubbed(copy, keepLayout);
}

FcpxXmlDoc::FcpxXmlDoc(std::string&& data, bool keepLayout) {
  std::string bytes(std::move(data));
  parseScrubbed(bytes, keepLayout);
}

FcpxXmlDoc::FcpxXmlDoc(xmlDocPtr parsed) {
  if (parsed) root_ = take(parsed, 0);
}

void FcpxXmlDoc::parseScrubbed(std::string& bytes, bool keepLayout) {
  ScrubXml(&bytes[0], bytes.size());
  int size = static_cast<int>(bytes.size());
  root_ = keepLayout ? parse(bytes.data(), size) : parseWithoutLayout(bytes.data(), size);
}

FcpxXmlDoc::~FcpxXmlDoc() = default;

int ScrubXml(char* bytes, size_t length) {
  static const char kPattern[] = "<name>\x03</name>";
  const size_t n = sizeof kPattern - 1;
  const size_t at = 6;  // the control character's place in the pattern
  int edits = 0;
  if (!bytes || length < n) return 0;
  // The control character is rare: it is looked for, and the pattern
  // around it compared (two patterns can never overlap).
  for (char* p = bytes + at; p <= bytes + length - (n - at);) {
    p = static_cast<char*>(std::memchr(p, '\x03', static_cast<size_t>(bytes + length - (n - at) + 1 - p)));
    if (!p) break;
    if (std::memcmp(p - at, kPattern, n) == 0) {
      *p = '?';
      ++edits;
      p += n - at;
    } else {
      ++p;
    }
  }
  if (edits > 0) plog(FcpExportContext::instance().log, "** scrub: %d edits\n", edits);
  return edits;
}

namespace {

bool hasElementChild(xmlNodePtr node) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

// Every element named "file" below the root, in document order: what
// "//file" selects in a document without a default namespace. (A walk over
// the tree's own links: no list of children is made per element.)
void collectFiles(xmlNodePtr root, std::vector<xmlNodePtr>& files) {
  if (!root || root->type != XML_ELEMENT_NODE) return;
  xmlNodePtr node = root;
  while (node) {
    if (!node->ns && xmlStrEqual(node->name, BAD_CAST "file")) files.push_back(node);
    // Down to the first element child, else on to the next element beside
    // this one or beside one of its parents, never above the root.
    xmlNodePtr next = nullptr;
    for (xmlNodePtr c = node->children; c && !next; c = c->next) {
      if (c->type == XML_ELEMENT_NODE) next = c;
    }
    for (xmlNodePtr up = node; !next && up && up != root; up = up->parent) {
      for (xmlNodePtr s = up->next; s && !next; s = s->next) {
        if (s->type == XML_ELEMENT_NODE) next = s;
      }
    }
    node = next;
  }
}

bool isBlankText(xmlNodePtr node) {
  if (node->type != XML_TEXT_NODE || !node->content) return false;
  for (const xmlChar* c = node->content; *c; ++c) {
    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
  }
  return true;
}

// A copy of an element for the target's document, without the text nodes
// that only indent the source (they carry nothing the model reads, and a
// reference is filled many times over in a large sequence).
// The text of a copy lives once in the document's dictionary, shared by
// every copy of the definition (the parser keeps short texts there too).
xmlNodePtr copyText(xmlNodePtr text, xmlDocPtr doc) {
  if (!doc->dict || text->name != xmlStringText || !text->content) return xmlDocCopyNode(text, doc, 1);
  const xmlChar* shared = xmlDictLookup(doc->dict, text->content, -1);
  if (!shared) return xmlDocCopyNode(text, doc, 1);
  xmlNodePtr copy = xmlNewDocText(doc, nullptr);
  if (copy) copy->content = const_cast<xmlChar*>(shared);
  return copy;
}

xmlNodePtr copyWithoutIndentation(xmlNodePtr source, xmlDocPtr doc) {
  xmlNodePtr copy = xmlDocCopyNode(source, doc, 2);  // the node and its attributes
  if (!copy) return nullptr;
  for (xmlNodePtr child = source->children; child; child = child->next) {
    if (isBlankText(child)) continue;
    xmlNodePtr part = child->type == XML_ELEMENT_NODE ? copyWithoutIndentation(child, doc)
                      : child->type == XML_TEXT_NODE  ? copyText(child, doc)
                                                      : xmlDocCopyNode(child, doc, 1);
    if (part && !xmlAddChild(copy, part)) xmlFreeNode(part);
  }
  return copy;
}

std::string idOf(xmlNodePtr node) {
  xmlChar* value = xmlGetProp(node, BAD_CAST "id");
  std::string id = value ? reinterpret_cast<const char*>(value) : "";
  if (value) xmlFree(value);
  return id;
}

}  // namespace

int PreprocessXml(TarnNode* root) {
  if (!root || !root->getNode()) return 4;
  FcpExportContext& context = FcpExportContext::instance();
  if ((context.progress && context.progress->checkCancel()) || context.cancelRequested()) {
    plog(context.log, "** xml preproc abort\n");
    return 5;
  }
  std::vector<xmlNodePtr> files;
  xmlNodePtr top = root->getNode();
  xmlNodePtr rootElement = top->doc ? xmlDocGetRootElement(top->doc) : top;
  if (rootElement && rootElement->ns) {
    TList<TarnNode>* all = root->findAll("//file");
    if (all) {
      for (TarnNode* node = all->getFirst(); node; node = all->getNext()) files.push_back(node->getNode());
      all->removeAll(0);
      delete all;
    }
  } else {
    collectFiles(rootElement ? rootElement : top, files);
  }

  // The first complete element of each id, in document order.
  std::unordered_map<std::string, xmlNodePtr> complete;
  for (xmlNodePtr file : files) {
    if (hasElementChild(file)) {
      std::string id = idOf(file);
      if (!id.empty()) complete.emplace(id, file);
    }
  }
  size_t count = files.size();
  for (size_t index = 0; index < count; ++index) {
    xmlNodePtr file = files[index];
    if (hasElementChild(file)) continue;
    std::string id = idOf(file);
    // An element without an id refers to nothing.
    if (id.empty()) continue;
    if (count > 100 && context.progress && index % 50 == 0) {
      context.progress->setStatus(id.c_str(), false);
      context.progress->setStageProgress(1, static_cast<float>(index * 100 / count));
    }
    auto found = complete.find(id);
    if (found == complete.end()) continue;
    for (xmlNodePtr child = found->second->children; child; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      xmlNodePtr copy = copyWithoutIndentation(child, file->doc);
      if (copy && !xmlAddChild(file, copy)) xmlFreeNode(copy);
    }
  }
  return 0;
}
