#include "platform/host/XmemlFileHost.h"
#include "platform/XmlEntityLimit.h"
#include "platform/XmlRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's bytes and, while it is needed, their parse. The parse of a
// large file is many times its size: it is let go once a sequence's XML has
// been copied out of it, and made again from the bytes when another
// sequence is asked for. The tree of a plain file's parse without layout
// is kept from loading until a sequence is handed over in it. Then the
// bytes of a file read from disk are let go too (after the tree, they are
// the largest thing the host holds); they are read again when they are
// asked for, from the file if it is still the one that was read.
struct XmemlFileHost::Document {
  xmlDocPtr xml = nullptr;
  xmlDocPtr tree = nullptr;
  std::string bytes;
  std::string path;            // the file read, or empty for bytes in memory
  struct stat identity = {};   // its device, number, size and modification time then
  bool bytesLetGo = false;
  // The bytes, read again if they were let go; null when the file is no
  // longer the one that was read (or cannot be read).
  const std::string* currentBytes();
  // (element name, id) -> the first element of that name and id that has
  // element children: the full definition a reference stands for.
  std::map<std::string, xmlNodePtr> definitions;
  ~Document() {
    release();
    if (tree) xmlFreeDoc(tree);
  }
  // Parses the bytes (once) and collects the definitions; false when they
  // are not well-formed XML (error then holds the parser's first complaint).
  bool parse(XmemlFileHost::ParseError* error = nullptr);
  void release() {
    definitions.clear();
    if (xml) xmlFreeDoc(xml);
    xml = nullptr;
  }
  // The tree made into the document of one of its sequences, handed over
  // (null when it has been handed over before).
  xmlDocPtr takeSequence(xmlNodePtr sequence, const std::string& version);
};

namespace {

bool isElement(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool hasElementChild(xmlNodePtr n) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return true;
  }
  return false;
}

xmlNodePtr child(xmlNodePtr n, const char* name) {
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next) {
    if (isElement(c, name)) return c;
  }
  return nullptr;
}

std::string text(xmlNodePtr n) {
  if (!n) return "";
  xmlChar* t = xmlNodeGetContent(n);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string attribute(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

std::string definitionKey(xmlNodePtr n, const std::string& id) {
  return std::string(reinterpret_cast<const char*>(n->name)) + '\x1f' + id;
}

void collectDefinitions(xmlNodePtr n, std::map<std::string, xmlNodePtr>* out) {
  for (xmlNodePtr c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    std::string id = attribute(c, "id");
    if (!id.empty() && hasElementChild(c)) out->emplace(definitionKey(c, id), c);
    collectDefinitions(c, out);
  }
}

// Walks the copy in document order and puts full definitions in place of
// references whose definition the copy does not hold before them.
void resolveReferences(xmlNodePtr n, xmlDocPtr doc, const std::map<std::string, xmlNodePtr>& definitions,
                       std::set<std::string>* defined, int depth) {
  if (depth > 256) return;  // deeper than any real edit; stop rather than recurse without end
  for (xmlNodePtr c = n->children; c;) {
    xmlNodePtr next = c->next;
    if (c->type == XML_ELEMENT_NODE) {
      std::string id = attribute(c, "id");
      if (!id.empty()) {
        std::string key = definitionKey(c, id);
        if (hasElementChild(c)) {
          defined->insert(key);
        } else if (!defined->count(key)) {
          auto found = definitions.find(key);
          if (found != definitions.end()) {
            xmlNodePtr copy = xmlDocCopyNode(found->second, doc, 1);
            if (copy) {
              xmlReplaceNode(c, copy);
              xmlFreeNode(c);
              c = copy;
              defined->insert(key);
            }
          }
        }
      }
      resolveReferences(c, doc, definitions, defined, depth + 1);
    }
    c = next;
  }
}

// A node's place below the document's root element: the index of each
// node among its parent's children, from the root element down.
std::vector<int> placeOf(xmlNodePtr node) {
  std::vector<int> place;
  for (xmlNodePtr n = node; n && n->parent && n->parent->type == XML_ELEMENT_NODE; n = n->parent) {
    int index = 0;
    for (xmlNodePtr c = n->parent->children; c && c != n; c = c->next) ++index;
    place.push_back(index);
  }
  return std::vector<int>(place.rbegin(), place.rend());
}

xmlNodePtr nodeAt(xmlNodePtr top, const std::vector<int>& place) {
  xmlNodePtr n = top;
  for (int index : place) {
    xmlNodePtr c = n ? n->children : nullptr;
    for (int i = 0; c && i < index; ++i) c = c->next;
    n = c;
  }
  return n;
}

// Reads a file whole; false (errno says why) when it cannot.
bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (::access(path.c_str(), R_OK) != 0) return false;  // errno says why
    errno = EIO;
    return false;
  }
  bytes->clear();
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes->resize(static_cast<size_t>(size));
    in.read(&(*bytes)[0], size);
    bytes->resize(static_cast<size_t>(in.gcount()));
  }
  return !in.bad();
}

std::string leafWithoutExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = leaf.find_last_of('.');
  if (dot != std::string::npos && dot > 0) leaf.erase(dot);
  return leaf;
}

// The one pass of libxml2's parser over the file: it builds the file's tree
// without layout (as the XML layer parses the host's XML) and notes what the
// host needs of it on the way: the projects, bins and sequences with their
// names, where each sequence's element lies in the bytes and in the tree,
// and whether a sequence refers to a definition it does not hold before the
// reference. When the file is plain (well-formed UTF-8, no namespaces, no
// DTD declarations, no entity references, ids without character
// references), a sequence's XML is its own bytes inside the file's root
// element: parsed, they make the same tree as a copy out of the file's
// parse, and the same tree as the sequence's element in the file's tree
// under a root element of its own. Anything else is left to the parse with
// layout (run() false), which copies the sequence out.
struct ScanNode {
  enum Kind { kRoot, kSequence, kBin, kProject, kChildren, kName };
  Kind kind;
  int name = -1;      // the first "name" child
  int children = -1;  // the first "children" child (bins and projects)
  std::vector<int> items;  // sequences, bins and projects below, in document order
  std::string text;        // a name's text
  size_t begin = 0, end = 0;  // a sequence's bytes
  xmlNodePtr element = nullptr;  // a sequence's element in the tree
  explicit ScanNode(Kind k) : kind(k) {}
};

class FileScan {
 public:
  explicit FileScan(const std::string& bytes) : bytes_(bytes) {
    // Edits hold an element with an id in every one or two kilobytes.
    definitions_.reserve(bytes.size() / 1024);
  }
  ~FileScan() {
    if (tree_) xmlFreeDoc(tree_);
  }

  // False when the parse with layout is needed: the scan and its tree are
  // usable only when true.
  bool run();
  // The file's tree without layout (the caller frees it).
  xmlDocPtr takeTree() {
    xmlDocPtr tree = tree_;
    tree_ = nullptr;
    return tree;
  }

  const std::vector<ScanNode>& nodes() const { return nodes_; }
  bool rootIsXmeml() const { return rootName_ == "xmeml"; }
  const std::string& rootName() const { return rootName_; }
  const std::string& version() const { return version_; }

 private:
  struct Open {
    int node = -1;
    bool hasElementChild = false;
    std::string key;  // element name and id, for an element with an id
  };

  // The handlers see the parser's context (the tree builder's user data);
  // the scan is its private data.
  static FileScan* of(void* ctx) { return static_cast<FileScan*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
  static void onStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                      int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                      const xmlChar** attributes);
  static void onEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  static void onText(void* ctx, const xmlChar* text, int length) {
    of(ctx)->nameText(text, length);
    xmlTextWithoutLayout(ctx, text, length);
  }
  static void onCData(void* ctx, const xmlChar* text, int length) {
    of(ctx)->nameText(text, length);
    xmlSAX2CDataBlock(ctx, text, length);
  }
  static void onReference(void* ctx, const xmlChar* name) {
    of(ctx)->plain_ = false;
    xmlSAX2Reference(ctx, name);
  }
  // A document type that names an outer DTD.
  static void onInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
    if (externalId || systemId) of(ctx)->plain_ = false;
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
  }
  static void onEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content) {
    of(ctx)->plain_ = false;
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
  }
  static void onNotationDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId) {
    of(ctx)->plain_ = false;
    xmlSAX2NotationDecl(ctx, name, publicId, systemId);
  }
  static void onAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                              const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    of(ctx)->plain_ = false;
    xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, tree);
  }
  static void onElementDecl(void* ctx, const xmlChar* name, int type, xmlElementContentPtr content) {
    of(ctx)->plain_ = false;
    xmlSAX2ElementDecl(ctx, name, type, content);
  }
  static void onUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId,
                                   const xmlChar* notationName) {
    of(ctx)->plain_ = false;
    xmlSAX2UnparsedEntityDecl(ctx, name, publicId, systemId, notationName);
  }
  void nameText(const xmlChar* text, int length) {
    if (nameNode_ >= 0) nodes_[nameNode_].text.append(reinterpret_cast<const char*>(text), length);
  }

  int add(ScanNode::Kind kind) {
    nodes_.emplace_back(kind);
    return static_cast<int>(nodes_.size()) - 1;
  }
  // The node a child element of that name makes below a node of the tree,
  // or -1 when the host does not look at it.
  int childNode(int parent, const char* name);
  size_t offset() const { return static_cast<size_t>(xmlByteConsumed(ctxt_)); }

  const std::string& bytes_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  xmlDocPtr tree_ = nullptr;
  std::vector<ScanNode> nodes_;
  std::vector<Open> open_;
  bool plain_ = true;
  std::string rootName_;
  std::string version_;
  int nameNode_ = -1;   // the name whose text is being read
  int sequence_ = -1;   // the sequence being read
  // Keys of the definitions (elements with an id and element children) in
  // the whole file, each with the number of the sequence being read when it
  // was last defined (sequences are numbered from 1 as they start; 0:
  // outside one), so that one table answers for the sequence too.
  std::unordered_map<std::string, unsigned> definitions_;
  unsigned sequenceNumber_ = 0;
  // References of the sequences that come before any definition in them.
  std::vector<std::string> undefined_;
};

bool isName(const xmlChar* a, const char* b) {
  return std::strcmp(reinterpret_cast<const char*>(a), b) == 0;
}

int FileScan::childNode(int parent, const char* name) {
  ScanNode::Kind kind = nodes_[parent].kind;
  auto item = [&](ScanNode::Kind k) {
    int n = add(k);
    nodes_[parent].items.push_back(n);
    return n;
  };
  switch (kind) {
    case ScanNode::kRoot:
      if (!std::strcmp(name, "sequence")) return item(ScanNode::kSequence);
      if (!std::strcmp(name, "bin")) return item(ScanNode::kBin);
      if (!std::strcmp(name, "project")) return item(ScanNode::kProject);
      return -1;
    case ScanNode::kChildren:
      if (!std::strcmp(name, "sequence")) return item(ScanNode::kSequence);
      if (!std::strcmp(name, "bin")) return item(ScanNode::kBin);
      return -1;
    case ScanNode::kSequence:
    case ScanNode::kBin:
    case ScanNode::kProject:
      if (!std::strcmp(name, "name") && nodes_[parent].name < 0) {
        int n = add(ScanNode::kName);
        nodes_[parent].name = n;
        return n;
      }
      if (kind != ScanNode::kSequence && !std::strcmp(name, "children") && nodes_[parent].children < 0) {
        int n = add(ScanNode::kChildren);
        nodes_[parent].children = n;
        return n;
      }
      return -1;
    case ScanNode::kName:
      return -1;
  }
  return -1;
}

void FileScan::onStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                       int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                       const xmlChar** attributes) {
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
  FileScan* s = of(ctx);
  if (prefix || nbNamespaces > 0 || nbDefaulted > 0) s->plain_ = false;
  const char* name = reinterpret_cast<const char*>(localname);
  Open open;
  if (!s->open_.empty()) {
    Open& parent = s->open_.back();
    if (!parent.hasElementChild) {
      parent.hasElementChild = true;
      if (!parent.key.empty()) {
        unsigned in = s->sequence_ >= 0 ? s->sequenceNumber_ : 0;
        auto filed = s->definitions_.try_emplace(std::move(parent.key), in);
        if (!filed.second) filed.first->second = in;
      }
    }
    if (parent.node >= 0) open.node = s->childNode(parent.node, name);
  }
  // Attributes come as (name, prefix, URI, value, end of value); the first
  // "id" is the element's, as the tree's attribute lookup finds it.
  bool root = s->open_.empty();
  bool idSeen = false, versionSeen = false;
  for (int i = 0; i < nbAttributes; ++i) {
    const xmlChar** a = attributes + 5 * i;
    if (a[1] && !isName(a[1], "xml")) s->plain_ = false;
    const char* begin = reinterpret_cast<const char*>(a[3]);
    const char* end = reinterpret_cast<const char*>(a[4]);
    // The parser hands an attribute with "&" in it to the tree builder in
    // a form of its own.
    if (std::memchr(begin, '&', static_cast<size_t>(end - begin))) s->plain_ = false;
    if (root && !versionSeen && isName(a[0], "version")) {
      versionSeen = true;
      s->version_.assign(begin, end);
      // Written again as the root's attribute: only text that needs no escape.
      if (s->version_.find_first_of("<>\"&\t\r\n") != std::string::npos) s->plain_ = false;
    }
    if (!root && !idSeen && isName(a[0], "id")) {
      idSeen = true;
      if (end > begin) {
        size_t length = std::strlen(name);
        open.key.reserve(length + 1 + static_cast<size_t>(end - begin));
        open.key.append(name, length).append(1, '\x1f').append(begin, end);
      }
    }
  }
  if (root) {
    s->rootName_ = name;
    open.node = s->add(ScanNode::kRoot);
  }
  if (open.node >= 0) {
    ScanNode& n = s->nodes_[open.node];
    if (n.kind == ScanNode::kSequence) {
      // The parser reports an element at the end of its start tag, which
      // holds no "<" of its own.
      size_t at = std::min(s->offset(), s->bytes_.size());
      size_t lt = s->bytes_.rfind('<', at);
      size_t len = std::strlen(name);
      if (lt == std::string::npos || s->bytes_.compare(lt + 1, len, name) != 0) s->plain_ = false;
      n.begin = lt == std::string::npos ? 0 : lt;
      n.element = s->ctxt_->node;
      s->sequence_ = open.node;
      ++s->sequenceNumber_;
    } else if (n.kind == ScanNode::kName) {
      s->nameNode_ = open.node;
    }
  }
  s->open_.push_back(std::move(open));
}

void FileScan::onEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  FileScan* s = of(ctx);
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (s->open_.empty()) return;
  Open& top = s->open_.back();
  if (!top.key.empty() && !top.hasElementChild && s->sequence_ >= 0) {
    auto filed = s->definitions_.find(top.key);
    if (filed == s->definitions_.end() || filed->second != s->sequenceNumber_) s->undefined_.push_back(top.key);
  }
  if (top.node >= 0) {
    ScanNode& n = s->nodes_[top.node];
    if (n.kind == ScanNode::kSequence) {
      // Reported after the end tag's ">".
      n.end = s->offset();
      if (n.end <= n.begin || n.end > s->bytes_.size() || s->bytes_[n.end - 1] != '>') s->plain_ = false;
      s->sequence_ = -1;
    } else if (n.kind == ScanNode::kName) {
      s->nameNode_ = -1;
    }
  }
  s->open_.pop_back();
}

bool FileScan::run() {
  if (bytes_.empty() || bytes_.size() > static_cast<size_t>(INT32_MAX)) return false;
  ctxt_ = xmlCreateMemoryParserCtxt(bytes_.data(), static_cast<int>(bytes_.size()));
  if (!ctxt_ || !ctxt_->sax) {
    if (ctxt_) xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
    return false;
  }
  // The options of the XML layer's parse; nothing is printed (a file that
  // is not well-formed is parsed again for the parser's complaint).
  xmlCtxtUseOptions(ctxt_, kXmlReadOptions | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The context's own handlers are the tree builder's: the scan's stand in
  // front of those it looks at.
  xmlSAXHandlerPtr sax = ctxt_->sax;
  sax->startElementNs = onStart;
  sax->endElementNs = onEnd;
  sax->characters = onText;
  sax->ignorableWhitespace = onText;
  sax->cdataBlock = onCData;
  sax->reference = onReference;
  sax->internalSubset = onInternalSubset;
  sax->entityDecl = onEntityDecl;
  sax->notationDecl = onNotationDecl;
  sax->attributeDecl = onAttributeDecl;
  sax->elementDecl = onElementDecl;
  sax->unparsedEntityDecl = onUnparsedEntityDecl;
  ctxt_->_private = this;
  xmlParseDocument(ctxt_);
  bool wellFormed = ctxt_->wellFormed && !nodes_.empty();
  // Bytes in another encoding are converted before they are parsed, and
  // their offsets are not the file's.
  if (ctxt_->input && ctxt_->input->buf && ctxt_->input->buf->encoder) plain_ = false;
  tree_ = ctxt_->myDoc;
  ctxt_->myDoc = nullptr;
  xmlFreeParserCtxt(ctxt_);
  ctxt_ = nullptr;
  bool usable = wellFormed && plain_ && tree_ && xmlDocGetRootElement(tree_);
  for (size_t i = 0; usable && i < undefined_.size(); ++i) {
    if (definitions_.count(undefined_[i])) usable = false;
  }
  if (!usable && tree_) {
    xmlFreeDoc(tree_);
    tree_ = nullptr;
  }
  return usable;
}

void replaceText(xmlChar** field, const char* text) {
  if (*field) xmlFree(*field);
  *field = xmlStrdup(reinterpret_cast<const xmlChar*>(text));
}

}  // namespace

bool XmemlFileHost::Document::parse(XmemlFileHost::ParseError* error) {
  if (xml) return true;
  // Outside input: no network, no external entities, no entity expansion.
  // The parser's first complaint is kept, nothing is printed.
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return false;
  XmemlFileHost::ParseError first;
  ctxt->_private = &first;
  ctxt->sax->serror = [](void* data, xmlErrorPtr e) {
    auto* kept = static_cast<XmemlFileHost::ParseError*>(static_cast<xmlParserCtxtPtr>(data)->_private);
    if (!e || !kept->message.empty() || e->level < XML_ERR_ERROR) return;
    kept->line = e->line;
    kept->column = e->int2;
    kept->message = e->message ? trimmed(e->message) : "not well-formed";
  };
  xml = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  int line = 0;
  if (xml && xmlEntitiesExpandTooFar(xml, bytes.size(), &line)) {
    xmlFreeDoc(xml);
    xml = nullptr;
    first.line = line;
    first.column = 0;
    first.message = kXmlEntitiesTooLarge;
    first.refused = true;
  }
  xmlNodePtr top = xml ? xmlDocGetRootElement(xml) : nullptr;
  if (!top && error) {
    *error = first;
    if (error->message.empty()) error->message = "not well-formed";
    if (bytes.empty()) {
      error->message = "the file is empty";
    } else if (std::memchr(bytes.data(), 0, std::min<size_t>(bytes.size(), 4096)) &&
               !(bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                       (bytes[0] == '\xFE' && bytes[1] == '\xFF')))) {
      // NUL bytes without a UTF-16 byte order mark: not text at all.
      error->line = error->column = 1;
      error->message = "the file holds binary data, not text";
    }
  }
  xmlFreeParserCtxt(ctxt);
  if (top) collectDefinitions(top, &definitions);
  return top != nullptr;
}

// What the sequence's bytes in the root element of the file's version
// (laid out as the bytes that the sequence's XML source gives) parse to
// without layout: the document's type "xmeml" before the root element,
// which holds the file version's attribute and the sequence alone (the
// blanks around it are layout). The rest of the file's tree goes; the
// parse's names and short texts stay in the file's dictionary, which the
// document keeps. (Its nodes keep the file's line numbers.)
xmlDocPtr XmemlFileHost::Document::takeSequence(xmlNodePtr sequence, const std::string& version) {
  xmlNodePtr root = tree ? xmlDocGetRootElement(tree) : nullptr;
  if (!root || !sequence || sequence->doc != tree) return nullptr;
  xmlDocPtr out = tree;
  tree = nullptr;
  xmlUnlinkNode(sequence);
  for (xmlNodePtr n = out->children; n;) {
    xmlNodePtr next = n->next;
    if (n != root) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    }
    n = next;
  }
  xmlFreeNodeList(root->children);
  root->children = root->last = nullptr;
  xmlFreePropList(root->properties);
  root->properties = nullptr;
  if (!version.empty()) {
    xmlNewProp(root, reinterpret_cast<const xmlChar*>("version"), reinterpret_cast<const xmlChar*>(version.c_str()));
  }
  xmlAddChild(root, sequence);
  xmlCreateIntSubset(out, reinterpret_cast<const xmlChar*>("xmeml"), nullptr, nullptr);
  replaceText(const_cast<xmlChar**>(&out->version), "1.0");
  replaceText(const_cast<xmlChar**>(&out->encoding), "UTF-8");
  out->standalone = -2;  // a declaration without "standalone"
  if (!path.empty()) {
    std::string().swap(bytes);
    bytesLetGo = true;
  }
  return out;
}

const std::string* XmemlFileHost::Document::currentBytes() {
  if (!bytesLetGo) return &bytes;
  struct stat now;
  if (::stat(path.c_str(), &now) != 0 || now.st_dev != identity.st_dev || now.st_ino != identity.st_ino ||
      now.st_size != identity.st_size || now.st_mtim.tv_sec != identity.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != identity.st_mtim.tv_nsec) {
    return nullptr;
  }
  std::string again;
  if (!readFile(path, &again) || again.size() != static_cast<size_t>(now.st_size)) {
    return nullptr;
  }
  bytes = std::move(again);
  bytesLetGo = false;
  return &bytes;
}

XmemlFileHost::XmemlFileHost(bool copiesBytes) : copiesBytes_(copiesBytes) {}

XmemlFileHost::~XmemlFileHost() {
  // The elements' XML sources share the document; the tree goes first.
  root_.reset(new HostElement("", "root", true));
  defaultElement_.reset();
}

bool XmemlFileHost::load(const std::string& path, const std::string& sequenceName) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  std::string bytes;
  if (!readFile(path, &bytes)) return false;
  bool loaded = loadOwned(std::move(bytes), leafWithoutExtension(path), sequenceName);
  // The bytes can be read again only from a file that was read whole.
  if (doc_->bytes.size() == static_cast<size_t>(st.st_size)) {
    doc_->path = path;
    doc_->identity = st;
  }
  return loaded;
}

bool XmemlFileHost::loadBytes(const std::string& bytes, const std::string& name, const std::string& sequenceName) {
  return loadOwned(bytes, name, sequenceName);
}

bool XmemlFileHost::loadOwned(std::string bytes, const std::string& name, const std::string& sequenceName) {
  root_.reset(new HostElement("", "root", true));
  defaultElement_.reset();
  sequenceCount_ = selectedCount_ = 0;
  rootName_.clear();
  parseError_ = ParseError();
  doc_ = std::make_shared<Document>();
  doc_->bytes = std::move(bytes);

  // The whole file, whatever it holds.
  std::shared_ptr<Document> doc = doc_;
  defaultElement_.reset(new HostElement(name, "xmeml", false));
  defaultElement_->setXmlSource([doc](double, std::string* data) {
    const std::string* bytes = doc->currentBytes();
    if (!bytes) return false;
    *data = *bytes;
    return true;
  });

  std::string wanted = trimmed(sequenceName);
  // A sequence element of the tree, selected as the name asks.
  auto newSequence = [&](const std::string& seqName) {
    std::unique_ptr<HostElement> e(new HostElement(seqName, "sequence", false));
    ++sequenceCount_;
    bool selected = wanted.empty() || trimmed(seqName) == wanted;
    e->setSelected(selected);
    if (selected) ++selectedCount_;
    return e;
  };
  // The projects in the root, in order: the file's own first.
  auto addProjects = [&](std::unique_ptr<HostElement> fileProject, std::vector<std::unique_ptr<HostElement>> projects) {
    if (fileProject->childCount() > 0) projects.insert(projects.begin(), std::move(fileProject));
    for (auto& p : projects) {
      if (p->childCount() == 0) continue;
      p->setSelected(true);
      root_->addChild(std::move(p));
    }
  };

  FileScan scan(doc_->bytes);
  if (copiesBytes_ && scan.run()) {
    wellFormed_ = true;
    rootName_ = scan.rootName();
    if (!scan.rootIsXmeml()) return true;
    doc_->tree = scan.takeTree();
    const std::vector<ScanNode>& nodes = scan.nodes();
    auto nameOf = [&](const ScanNode& n) { return n.name >= 0 ? nodes[n.name].text : std::string(); };
    std::string version = scan.version();
    auto makeSequence = [&](const ScanNode& n) {
      std::unique_ptr<HostElement> e = newSequence(nameOf(n));
      size_t begin = n.begin, end = n.end;
      e->setXmlSource([doc, begin, end, version](double, std::string* data) {
        // The sequence's own bytes in a root element of the file's version,
        // laid out as a copy out of the file's parse would be.
        static const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xmeml>\n<xmeml";
        static const char kTail[] = "\n</xmeml>\n";
        const std::string* bytes = doc->currentBytes();
        if (!bytes || end > bytes->size()) return false;
        data->clear();
        data->reserve(sizeof kHead + version.size() + 16 + (end - begin) + sizeof kTail);
        data->append(kHead);
        if (!version.empty()) data->append(" version=\"").append(version).append("\"");
        data->append(">\n");
        data->append(*bytes, begin, end - begin);
        data->append(kTail);
        return true;
      });
      // Or the same as the file's tree, once.
      xmlNodePtr element = n.element;
      e->setXmlDocumentSource([doc, element, version](double) { return doc->takeSequence(element, version); });
      return e;
    };
    std::function<void(HostElement*, int, int)> fill = [&](HostElement* parent, int list, int depth) {
      if (list < 0 || depth > 64) return;
      for (int i : nodes[list].items) {
        const ScanNode& c = nodes[i];
        if (c.kind == ScanNode::kSequence) {
          parent->addChild(makeSequence(c));
        } else if (c.kind == ScanNode::kBin) {
          std::unique_ptr<HostElement> bin(new HostElement(nameOf(c), "bin", true));
          fill(bin.get(), c.children, depth + 1);
          if (bin->childCount() > 0) parent->addChild(std::move(bin));
        }
      }
    };
    std::unique_ptr<HostElement> fileProject(new HostElement(name, "project", true));
    fill(fileProject.get(), 0, 0);
    std::vector<std::unique_ptr<HostElement>> projects;
    for (int i : nodes[0].items) {
      const ScanNode& c = nodes[i];
      if (c.kind != ScanNode::kProject) continue;
      std::unique_ptr<HostElement> p(new HostElement(nameOf(c), "project", true));
      fill(p.get(), c.children, 0);
      projects.push_back(std::move(p));
    }
    addProjects(std::move(fileProject), std::move(projects));
    if (sequenceCount_ == 0) {
      xmlFreeDoc(doc_->tree);
      doc_->tree = nullptr;
    }
    return true;
  }

  // The file's parse: for a file that is not plain enough for its bytes
  // to be handed over, and for one that is not well-formed.
  wellFormed_ = doc_->parse(&parseError_);
  xmlNodePtr top = doc_->xml ? xmlDocGetRootElement(doc_->xml) : nullptr;
  if (top) rootName_ = reinterpret_cast<const char*>(top->name);
  if (!isElement(top, "xmeml")) {
    doc_->release();
    return true;
  }
  std::string version = attribute(top, "version");

  auto makeSequence = [&](xmlNodePtr node) {
    std::unique_ptr<HostElement> e = newSequence(text(child(node, "name")));
    // The sequence is found again by its place when the file's parse has
    // been let go and made anew.
    std::vector<int> place = placeOf(node);
    e->setXmlSource([doc, place, version](double, std::string* data) {
      if (!doc->parse()) return false;
      xmlNodePtr node = nodeAt(xmlDocGetRootElement(doc->xml), place);
      if (!node) return false;
      xmlDocPtr out = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
      xmlCreateIntSubset(out, reinterpret_cast<const xmlChar*>("xmeml"), nullptr, nullptr);
      xmlNodePtr root = xmlNewDocNode(out, nullptr, reinterpret_cast<const xmlChar*>("xmeml"), nullptr);
      xmlDocSetRootElement(out, root);
      if (!version.empty()) {
        xmlNewProp(root, reinterpret_cast<const xmlChar*>("version"), reinterpret_cast<const xmlChar*>(version.c_str()));
      }
      xmlAddChild(root, xmlNewDocText(out, reinterpret_cast<const xmlChar*>("\n")));
      xmlNodePtr copy = xmlDocCopyNode(node, out, 1);
      xmlAddChild(root, copy);
      xmlAddChild(root, xmlNewDocText(out, reinterpret_cast<const xmlChar*>("\n")));
      std::set<std::string> defined;
      resolveReferences(root, out, doc->definitions, &defined, 0);
      xmlChar* mem = nullptr;
      int size = 0;
      xmlDocDumpMemoryEnc(out, &mem, &size, "UTF-8");
      bool ok = mem != nullptr;
      if (ok) data->assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
      xmlFree(mem);
      xmlFreeDoc(out);
      // The copy is made: the file's parse is not needed until another
      // sequence is asked for.
      doc->release();
      return ok;
    });
    return e;
  };

  // Bins and sequences below a node's "children" element (or, for the
  // file's own top level, directly below it); empty containers are dropped.
  std::function<void(HostElement*, xmlNodePtr, int)> fill = [&](HostElement* parent, xmlNodePtr list, int depth) {
    if (!list || depth > 64) return;
    for (xmlNodePtr c = list->children; c; c = c->next) {
      if (isElement(c, "sequence")) {
        parent->addChild(makeSequence(c));
      } else if (isElement(c, "bin")) {
        std::unique_ptr<HostElement> bin(new HostElement(text(child(c, "name")), "bin", true));
        fill(bin.get(), child(c, "children"), depth + 1);
        if (bin->childCount() > 0) parent->addChild(std::move(bin));
      }
    }
  };

  std::unique_ptr<HostElement> fileProject(new HostElement(name, "project", true));
  fill(fileProject.get(), top, 0);
  std::vector<std::unique_ptr<HostElement>> projects;
  for (xmlNodePtr c = top->children; c; c = c->next) {
    if (!isElement(c, "project")) continue;
    std::unique_ptr<HostElement> p(new HostElement(text(child(c, "name")), "project", true));
    fill(p.get(), child(c, "children"), 0);
    projects.push_back(std::move(p));
  }
  addProjects(std::move(fileProject), std::move(projects));
  // The tree of elements is built; a sequence's XML parses the bytes again
  // only if the parse has been let go by then.
  return true;
}
