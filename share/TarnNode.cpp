/*
 * Wraps libxml2 tree nodes in TarnNode objects, which are made on first use and kept in the node's
 * _private field, so repeated lookups give the same object. Lookups go through firstNode or
 * findAll, which use TarnPath for the paths it accepts and libxml2's XPath for the others; the
 * getters then read or convert the text found. Edits that remove nodes drop the wrappers below
 * them before libxml2 frees the nodes, and writeNodes turns the tree back into indented text.
 */
#include "share/TarnNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libxml/xpathInternals.h>
#include <string>

#include "share/TList.h"
#include "share/TarnPath.h"
#include "share/TarnXPathPrefix.h"
#include "share/TarnXmlDoc.h"
#include "share/TextConvert.h"
#include "share/TextStream.h"

namespace {

// Node types that carry a TarnNode: every kind of tree node except the
// document nodes (whose private field points at their TarnXmlDoc).
bool carriesTarnNode(xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_ENTITY_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DOCUMENT_FRAG_NODE:
    case XML_NOTATION_NODE:
    case XML_DTD_NODE:
      return true;
    // Namespace nodes, which an XPath result can contain, also end here. They are xmlNs structs
    // with another layout, so their _private must not be reached through an xmlNode pointer.
    default:
      return false;
  }
}

const char* cstr(const xmlChar* s) {
  return reinterpret_cast<const char*>(s);
}

const xmlChar* xstr(const char* s) {
  return reinterpret_cast<const xmlChar*>(s);
}

// XPath errors of a path that does not compile are not printed: such a
// query simply finds nothing.
void quietXPathError(void*, xmlErrorPtr) {}

std::string escaped(const char* text) {
  CStr s(text);
  s.convert(ConvertXmlEscape);
  return std::string(s.getString(), s.getLength());
}

void put(TextStream& out, const std::string& s) {
  if (!s.empty()) out.write(s.data(), int(s.size()));
}

// Prefix "a" and name "b" give "a:b"; a default namespace has no prefix and leaves the plain name.
std::string qualifiedName(const xmlChar* name, xmlNsPtr ns) {
  std::string q;
  if (ns && ns->prefix) {
    q = cstr(ns->prefix);
    q += ':';
  }
  if (name) q += cstr(name);
  return q;
}

// The own indented writer: the node and its following siblings.
int writeNodes(TextStream& out, xmlNodePtr node, int level) {
  // Counts the elements among these siblings only, not deeper ones. The call one level up uses the
  // count to choose the layout: above 0 the closing tag gets a line of its own, at 0 the text and
  // closing tag follow on the same line.
  int elements = 0;
  for (xmlNodePtr n = node; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) {
      ++elements;
      const std::string name = qualifiedName(n->name, n->ns);
      out.printf("\n");
      out.printfIndented(level, "<");
      put(out, name);
      // Namespace declarations are written with the element, so that a
      // saved document keeps its namespaces.
      for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
        put(out, ns->prefix ? std::string(" xmlns:") + cstr(ns->prefix) : std::string(" xmlns"));
        put(out, "=\"" + escaped(ns->href ? cstr(ns->href) : "") + "\"");
      }
      for (xmlAttrPtr a = n->properties; a; a = a->next) {
        const char* text = a->children && a->children->content ? cstr(a->children->content) : "";
        put(out, " " + qualifiedName(a->name, a->ns) + "=\"" + escaped(text) + "\"");
      }
      out.printf(">");
      if (!n->children) {
        put(out, "</" + name + ">");
        continue;
      }
      int inner = writeNodes(out, n->children, level + 1);
      if (inner > 0) {
        out.printf("\n");
        out.printfIndented(level, "</");
        put(out, name + ">");
      } else {
        // The element's text: its first text child (a comment or
        // processing instruction before it was written above and is not
        // text of the element).
        const xmlChar* content = nullptr;
        for (xmlNodePtr c = n->children; c; c = c->next) {
          if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE ||
              c->type == XML_ENTITY_REF_NODE) {
            content = c->content;
            break;
          }
        }
        put(out, escaped(content ? cstr(content) : "") + "</" + name + ">");
      }
    } else if (n->type == XML_COMMENT_NODE) {
      xmlChar* enc = xmlEncodeSpecialChars(n->doc, n->content ? n->content : xstr(""));
      out.printf("\n");
      out.printfIndented(level, "<!-- ");
      put(out, std::string(enc ? cstr(enc) : "") + " -->");
      if (enc) xmlFree(enc);
    }
  }
  return elements;
}

// Deletes the TarnNodes of a list of sibling nodes and everything below
// them (attributes included) before libxml2 frees them, so that none is
// left behind when no TarnXmlScope is installing the callbacks.
void dropList(xmlNodePtr first);

// Works from the bottom up and deletes only wrappers; the libxml2 nodes stay linked and allocated.
// Clearing _private keeps a later pass, or tarnXmlNodeDestroyed, from deleting the same wrapper
// twice.
void dropNode(xmlNodePtr n) {
  if (n->type == XML_ELEMENT_NODE) {
    // xmlAttr begins with the same fields as xmlNode, up to and including the document pointer, so
    // the cast may be used for type, children and _private.
    for (xmlAttrPtr a = n->properties; a; a = a->next) dropNode(reinterpret_cast<xmlNodePtr>(a));
  }
  // An entity reference's children are the entity's own nodes, reached
  // through the document type.
  if (n->type != XML_ENTITY_REF_NODE && n->children) dropList(n->children);
  if (carriesTarnNode(n) && n->_private) {
    delete static_cast<TarnNode*>(n->_private);
    n->_private = nullptr;
  }
}

void dropList(xmlNodePtr first) {
  for (xmlNodePtr n = first; n; n = n->next) dropNode(n);
}

void dropTarnNodes(xmlNodePtr first) {
  dropList(first);
}

}  // namespace

void tarnXmlDropSubtree(xmlNodePtr first) {
  dropTarnNodes(first);
}

void tarnXmlNodeDestroyed(xmlNodePtr node) {
  if (node && carriesTarnNode(node) && node->_private) {
    delete static_cast<TarnNode*>(node->_private);
    node->_private = nullptr;
  }
}

namespace {
// Goes up in the constructor and down in the destructor; a count that stays above its starting
// value means wrappers were left behind.
long g_liveTarnNodes = 0;
}  // namespace

TarnNode::TarnNode(xmlNodePtr node) : m_node(node), m_convertedText(nullptr) {
  ++g_liveTarnNodes;
}

TarnNode::~TarnNode() {
  std::free(m_convertedText);
  --g_liveTarnNodes;
}

long TarnNode::liveCount() {
  return g_liveTarnNodes;
}

bool TarnNode::carries(xmlNodePtr node) {
  return node && carriesTarnNode(node);
}

// The wrapper belongs to the tree node and is deleted with it, so callers must not delete it or
// keep it after the node is removed. Null and document nodes give null, which lets find pass on a
// failed lookup unchecked.
TarnNode* TarnNode::of(xmlNodePtr node) {
  if (!node || !carriesTarnNode(node)) return nullptr;
  if (!node->_private) node->_private = new TarnNode(node);
  return static_cast<TarnNode*>(node->_private);
}

void TarnNode::getName(CStr& name) const {
  name = m_node->name ? cstr(m_node->name) : "";
}

void TarnNode::setName(const char* name) {
  if (name) xmlNodeSetName(m_node, xstr(name));
}

// The result is never null and points into the tree, so it ends with the node that holds it. For
// elements and attributes only the first child counts: with the text "ab", a child element and
// then "cd", the result is "ab".
const char* TarnNode::contentOf(xmlNodePtr node) {
  const xmlChar* content = nullptr;
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      content = node->content;
      break;
    case XML_ENTITY_REF_NODE:
      break;  // never the entity's replacement text
    default:
      if (node->children && node->children->type != XML_ENTITY_DECL) content = node->children->content;
      break;
  }
  return content ? cstr(content) : "";
}

bool TarnNode::convertsText(xmlNodePtr node) {
  TarnXmlDoc* doc = TarnXmlDoc::of(node->doc);
  return doc && doc->getConvertMacText();
}

// Fills the caller's string, so unlike getText it needs no wrapper and leaves no cached copy
// behind.
void TarnNode::textOf(xmlNodePtr node, std::string& out) {
  const char* content = contentOf(node);
  if (*content && convertsText(node)) {
    CStr text(content);
    text.convert(ConvertMacUtf8ToUtf8);
    out.assign(text.getString(), text.getLength());
  } else {
    out.assign(content);
  }
}

const char* TarnNode::getText() {
  const char* content = contentOf(m_node);
  if (!*content) return "";
  if (convertsText(m_node)) {
    CStr text(content);
    text.convert(ConvertMacUtf8ToUtf8);
    // The previous converted copy goes away here, so a pointer from an earlier getText on this
    // node is valid only until the next call that converts.
    std::free(m_convertedText);
    m_convertedText = strdup(text.getString());
    return m_convertedText ? m_convertedText : "";
  }
  return content;
}

TarnNode* TarnNode::setText(const char* text) {
  if (m_node->type != XML_ELEMENT_NODE) return nullptr;
  if (!text) text = "";
  // xmlNodeSetContent reads entity references in its argument, so special characters must be
  // escaped for the text to arrive unchanged. Escaping also makes a copy before the old children,
  // which the text may point into, are freed.
  xmlChar* enc = xmlEncodeSpecialChars(m_node->doc, xstr(text));
  // Must come before xmlNodeSetContent, which frees the old children; their wrappers could not be
  // reached afterwards.
  dropTarnNodes(m_node->children);
  xmlNodeSetContent(m_node, enc ? enc : xstr(text));
  if (enc) xmlFree(enc);
  return this;
}

TarnNode* TarnNode::addChild(const char* name) {
  // xmlValidateName returns 0 for a valid name. Steps such as "a[1]" or "@id" are refused here, so
  // findOrCreate can find them but not create them.
  if (m_node->type != XML_ELEMENT_NODE || !name || xmlValidateName(xstr(name), 0) != 0) {
    return nullptr;
  }
  xmlNsPtr ns = (m_node->ns && !m_node->ns->prefix) ? m_node->ns : nullptr;
  return of(xmlNewChild(m_node, ns, xstr(name), nullptr));
}

TarnNode* TarnNode::addCopy(TarnNode* other) {
  if (!other || m_node->type != XML_ELEMENT_NODE) return nullptr;
  xmlNodePtr copy = xmlDocCopyNode(other->m_node, m_node->doc, 1);
  if (!copy) return nullptr;
  // When the copy is a text node and the last child is text too, xmlAddChild merges them and frees
  // the copy. From here on only the returned node may be used.
  xmlNodePtr added = xmlAddChild(m_node, copy);
  if (!added) {
    dropNode(copy);
    xmlFreeNode(copy);
    return nullptr;
  }
  return of(added);
}

// Returns null when the path does not compile; otherwise the caller owns the result and must
// release it with xmlXPathFreeObject.
xmlXPathObjectPtr TarnNode::evaluate(const char* path) {
  if (!path || !m_node->doc) return nullptr;
  xmlXPathContextPtr ctx = xmlXPathNewContext(m_node->doc);
  if (!ctx) return nullptr;
  ctx->node = m_node;
  ctx->error = quietXPathError;
  std::string p(path);
  xmlNodePtr root = xmlDocGetRootElement(m_node->doc);
  if (root && root->ns) {
    for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next) {
      if (ns->prefix) xmlXPathRegisterNs(ctx, ns->prefix, ns->href);
    }
    // In XPath 1.0 a name without a prefix matches only nodes in no namespace. The root's default
    // namespace is therefore registered under a prefix of its own and the path rewritten to use
    // it. A path starting with "@" stays as it is, since a default namespace does not apply to
    // attributes.
    if (!root->ns->prefix) {
      xmlXPathRegisterNs(ctx, xstr("tarn"), root->ns->href);
      if (p.empty() || p[0] != '@') p = tarnPrefixPath(p, "tarn");
    }
  }
  xmlXPathObjectPtr result = xmlXPathEvalExpression(xstr(p.c_str()), ctx);
  xmlXPathFreeContext(ctx);
  return result;
}

// The list is never null, and the caller must delete it. Its elements belong to the tree, while a
// TList destructor deletes what it holds, so empty it first with removeAll(0), as TListRef does.
TList<TarnNode>* TarnNode::findAll(const char* path) {
  TList<TarnNode>* list = new TList<TarnNode>();
  if (!path) return list;
  if (const TarnPath* direct = TarnPath::walks(m_node) ? TarnPath::direct(path) : nullptr) {
    std::vector<xmlNodePtr> nodes;
    direct->all(m_node, nodes);
    for (xmlNodePtr n : nodes) {
      if (TarnNode* t = of(n)) list->addTail(t);
    }
    return list;
  }
  xmlXPathObjectPtr r = evaluate(path);
  if (r) {
    // A path that yields a number, string or boolean instead of nodes leaves the list empty.
    if (r->type == XPATH_NODESET && r->nodesetval) {
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
        if (TarnNode* t = of(r->nodesetval->nodeTab[i])) list->addTail(t);
      }
    }
    xmlXPathFreeObject(r);
  }
  return list;
}

// Returns the bare libxml2 node, so getValue can read text without creating a wrapper for it.
xmlNodePtr TarnNode::firstNode(const char* path) {
  if (!path) return nullptr;
  if (const TarnPath* direct = TarnPath::walks(m_node) ? TarnPath::direct(path) : nullptr) {
    return direct->first(m_node);
  }
  xmlXPathObjectPtr r = evaluate(path);
  xmlNodePtr found = nullptr;
  if (r) {
    if (r->type == XPATH_NODESET && r->nodesetval) {
      for (int i = 0; i < r->nodesetval->nodeNr && !found; ++i) {
        if (carriesTarnNode(r->nodesetval->nodeTab[i])) found = r->nodesetval->nodeTab[i];
      }
    }
    xmlXPathFreeObject(r);
  }
  return found;
}

TarnNode* TarnNode::find(const char* path) {
  return of(firstNode(path));
}

TarnNode* TarnNode::findOrCreate(const char* path, const char* text) {
  if (!path) return nullptr;
  std::string p(path);
  // A leading "/" does not mean the document root here: "/a/b", "./a/b" and "a/b" all start from
  // this node.
  if (p.compare(0, 2, "./") == 0) p.erase(0, 2);
  else if (p.compare(0, 1, "/") == 0) p.erase(0, 1);
  TarnNode* current = this;
  size_t start = 0;
  // The last step sets start to one past the size, which ends the loop. "a//b" gives the steps
  // "a", "" and "b", and the empty one is skipped; an empty path returns this node itself.
  while (start <= p.size()) {
    size_t slash = p.find('/', start);
    if (slash == std::string::npos) slash = p.size();
    std::string step = p.substr(start, slash - start);
    start = slash + 1;
    if (step.empty()) continue;
    TarnNode* next = current->find(step.c_str());
    if (!next) next = current->addChild(step.c_str());
    // Elements created for earlier steps stay in the tree when a later step fails.
    if (!next) return nullptr;
    current = next;
  }
  if (text && current->setText(text) == nullptr) return nullptr;
  return current;
}

// Never null: a missing node reads as empty text, so the typed getters below return false, 0.0 or
// 0 for it.
const char* TarnNode::getValue(const char* path) {
  xmlNodePtr n = firstNode(path);
  if (!n) return "";
  // Text that needs no conversion is read where it lies.
  if (!convertsText(n)) return contentOf(n);
  return of(n)->getText();
}

bool TarnNode::getBool(const char* path) {
  return strCaseCompare(getValue(path), "true") == 0;
}

double TarnNode::getDouble(const char* path) {
  double d = 0.0;
  // A leading number is enough: "12.5 x" gives 12.5, while text without one gives 0.0.
  if (std::sscanf(getValue(path), "%lf", &d) != 1) return 0.0;
  return d;
}

int TarnNode::getInt(const char* path) {
  return std::atoi(getValue(path));
}

// Siblings that follow this node are written too, not just its own subtree; the result is the
// number of elements at this level.
int TarnNode::write(TextStream& out, int level) {
  return writeNodes(out, m_node, level);
}
