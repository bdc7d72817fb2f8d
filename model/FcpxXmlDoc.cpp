#include "model/FcpxXmlDoc.h"

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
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

// A copy of a definition's element for a reference in the same document,
// without the text nodes that only indent the source (they carry nothing
// the model reads, and a reference is filled many times over in a large
// sequence). The copy's names and texts are the document's own: a name or
// text that lives in the document's dictionary (as the parser's names and
// many of its texts do) is shared by every copy, a text the parser kept in
// its node is copied into the copy's node, and any other text is moved
// into the dictionary once, for the source and every later copy to share.
// No string is looked up for a node whose strings are shared already.
const xmlChar* sharedName(const xmlChar* name, xmlDictPtr dict) {
  if (!name || !dict || xmlDictOwns(dict, name) == 1) return name;
  return xmlDictLookup(dict, name, -1);
}

xmlNodePtr newNode(xmlElementType type, const xmlChar* name, xmlDocPtr doc) {
  xmlNodePtr node = static_cast<xmlNodePtr>(xmlMalloc(sizeof(xmlNode)));
  if (!node) return nullptr;
  std::memset(node, 0, sizeof(xmlNode));
  node->type = type;
  node->name = name;
  node->doc = doc;
  return node;
}

// The node as libxml2's own makers leave it (a register callback, when one
// is in force, sees it).
xmlNodePtr made(xmlNodePtr node) {
  if (node && xmlRegisterNodeDefaultValue) xmlRegisterNodeDefaultValue(node);
  return node;
}

xmlNodePtr copyText(xmlNodePtr text, xmlDocPtr doc) {
  xmlDictPtr dict = doc->dict;
  if (!dict || text->doc != doc || text->name != xmlStringText || !text->content) return xmlDocCopyNode(text, doc, 1);
  const xmlChar* inNode = reinterpret_cast<const xmlChar*>(&text->properties);
  xmlNodePtr copy = newNode(XML_TEXT_NODE, xmlStringText, doc);
  if (!copy) return nullptr;
  if (text->content == inNode) {
    // Short text in the node's properties and namespace fields.
    std::memcpy(&copy->properties, &text->properties, sizeof text->properties + sizeof text->nsDef);
    copy->content = reinterpret_cast<xmlChar*>(&copy->properties);
  } else {
    if (xmlDictOwns(dict, text->content) != 1) {
      const xmlChar* shared = xmlDictLookup(dict, text->content, -1);
      if (!shared) {
        xmlFree(copy);
        return xmlDocCopyNode(text, doc, 1);
      }
      xmlFree(text->content);
      text->content = const_cast<xmlChar*>(shared);
    }
    copy->content = text->content;
  }
  return made(copy);
}

xmlNodePtr copyWithoutIndentation(xmlNodePtr source, xmlDocPtr doc) {
  xmlNodePtr copy = nullptr;
  if (source->doc == doc && !source->ns && !source->nsDef) {
    copy = newNode(XML_ELEMENT_NODE, sharedName(source->name, doc->dict), doc);
    if (!copy) return nullptr;
    copy->line = source->line;
    if (source->properties) copy->properties = xmlCopyPropList(copy, source->properties);
    made(copy);
  } else {
    copy = xmlDocCopyNode(source, doc, 2);  // the node and its attributes
    if (!copy) return nullptr;
  }
  for (xmlNodePtr child = source->children; child; child = child->next) {
    if (isBlankText(child)) continue;
    xmlNodePtr part = child->type == XML_ELEMENT_NODE ? copyWithoutIndentation(child, doc)
                      : child->type == XML_TEXT_NODE  ? copyText(child, doc)
                                                      : xmlDocCopyNode(child, doc, 1);
    if (part && !xmlAddChild(copy, part)) xmlFreeNode(part);
  }
  return copy;
}

// The element's "id" as xmlGetProp reads it: where the attribute holds one
// text (as a parsed one does), that text in the tree, which stays as long
// as the document; else a copy kept in `kept`.
std::string_view idOf(xmlNodePtr node, std::deque<std::string>& kept) {
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    if (!xmlStrEqual(a->name, BAD_CAST "id")) continue;
    xmlNodePtr only = a->children;
    if (only && !only->next && only->type == XML_TEXT_NODE && only->content) {
      return reinterpret_cast<const char*>(only->content);
    }
    break;
  }
  // An attribute of several parts, or a default its document type declares.
  xmlChar* value = xmlGetProp(node, BAD_CAST "id");
  if (!value) return std::string_view();
  kept.emplace_back(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return kept.back();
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
  std::deque<std::string> kept;
  std::unordered_map<std::string_view, xmlNodePtr> complete;
  complete.reserve(files.size());
  for (xmlNodePtr file : files) {
    if (hasElementChild(file)) {
      std::string_view id = idOf(file, kept);
      if (!id.empty()) complete.emplace(id, file);
    }
  }
  size_t count = files.size();
  for (size_t index = 0; index < count; ++index) {
    xmlNodePtr file = files[index];
    if (hasElementChild(file)) continue;
    std::string_view id = idOf(file, kept);
    // An element without an id refers to nothing.
    if (id.empty()) continue;
    if (count > 100 && context.progress && index % 50 == 0) {
      context.progress->setStatus(std::string(id).c_str(), false);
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
