#include "platform/host/XmemlFileHost.h"
#include "platform/XmlEntityLimit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's bytes and, while it is needed, their parse. The parse of a
// large file is many times its size: it is let go once a sequence's XML has
// been copied out of it, and made again from the bytes when another
// sequence is asked for.
struct XmemlFileHost::Document {
  xmlDocPtr xml = nullptr;
  std::string bytes;
  // (element name, id) -> the first element of that name and id that has
  // element children: the full definition a reference stands for.
  std::map<std::string, xmlNodePtr> definitions;
  ~Document() { release(); }
  // Parses the bytes (once) and collects the definitions; false when they
  // are not well-formed XML (error then holds the parser's first complaint).
  bool parse(XmemlFileHost::ParseError* error = nullptr);
  void release() {
    definitions.clear();
    if (xml) xmlFreeDoc(xml);
    xml = nullptr;
  }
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

std::string leafWithoutExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = leaf.find_last_of('.');
  if (dot != std::string::npos && dot > 0) leaf.erase(dot);
  return leaf;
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

XmemlFileHost::XmemlFileHost() = default;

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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (::access(path.c_str(), R_OK) != 0) return false;  // errno says why
    errno = EIO;
    return false;
  }
  std::string bytes;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    in.read(&bytes[0], size);
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return false;
  return loadOwned(std::move(bytes), leafWithoutExtension(path), sequenceName);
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
    *data = doc->bytes;
    return true;
  });

  wellFormed_ = doc_->parse(&parseError_);
  xmlNodePtr top = doc_->xml ? xmlDocGetRootElement(doc_->xml) : nullptr;
  if (top) rootName_ = reinterpret_cast<const char*>(top->name);
  if (!isElement(top, "xmeml")) {
    doc_->release();
    return true;
  }
  std::string version = attribute(top, "version");
  std::string wanted = trimmed(sequenceName);

  auto makeSequence = [&](xmlNodePtr node) {
    std::string seqName = text(child(node, "name"));
    std::unique_ptr<HostElement> e(new HostElement(seqName, "sequence", false));
    ++sequenceCount_;
    bool selected = wanted.empty() || trimmed(seqName) == wanted;
    e->setSelected(selected);
    if (selected) ++selectedCount_;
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
  if (fileProject->childCount() > 0) projects.insert(projects.begin(), std::move(fileProject));
  for (auto& p : projects) {
    if (p->childCount() == 0) continue;
    p->setSelected(true);
    root_->addChild(std::move(p));
  }
  // The tree of elements is built; a sequence's XML parses the bytes again
  // only if the parse has been let go by then.
  return true;
}
