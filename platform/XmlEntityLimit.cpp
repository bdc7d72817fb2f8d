#include "platform/XmlEntityLimit.h"

#include <libxml/entities.h>

#include <cstring>
#include <map>
#include <string>

const char* const kXmlEntitiesTooLarge =
    "the entity references of the file expand to more than ten times its size; it is refused";

namespace {

size_t saturatingAdd(size_t a, size_t b, size_t cap) { return a >= cap || b >= cap - a ? cap : a + b; }

class Expansion {
 public:
  Expansion(xmlDocPtr doc, size_t cap) : doc_(doc), cap_(cap) {}

  // The length of an entity's text with the references in it replaced.
  size_t of(xmlEntityPtr entity, int depth) {
    if (!entity) return 0;
    auto known = memo_.find(entity);
    if (known != memo_.end()) return known->second;
    if (depth > 16) return cap_;  // nested deeper than any honest document
    memo_[entity] = cap_;         // a reference to itself expands without end
    size_t length = 0;
    const char* text = reinterpret_cast<const char*>(entity->content);
    size_t n = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < n && length < cap_; ++i) {
      if (text[i] != '&') {
        ++length;
        continue;
      }
      const char* end = static_cast<const char*>(std::memchr(text + i, ';', n - i));
      if (!end || text[i + 1] == '#') {
        ++length;
        continue;
      }
      std::string name(text + i + 1, end);
      xmlEntityPtr nested = xmlGetDocEntity(doc_, reinterpret_cast<const xmlChar*>(name.c_str()));
      length = saturatingAdd(length, nested ? of(nested, depth + 1) : name.size() + 2, cap_);
      i = size_t(end - text);
    }
    memo_[entity] = length;
    return length;
  }

  // Adds the expansion of every reference below node; false once past the
  // limit (the line of that reference in *line).
  bool walk(xmlNodePtr node, size_t* total, int* line) {
    for (xmlNodePtr n = node; n; n = n->next) {
      if (n->type == XML_ENTITY_REF_NODE) {
        *total = saturatingAdd(*total, of(xmlGetDocEntity(doc_, n->name), 0), cap_);
        if (*total >= cap_) {
          if (line) *line = int(xmlGetLineNo(n));
          return false;
        }
        continue;  // the entity's own nodes are counted by its length
      }
      if (n->type == XML_ELEMENT_NODE) {
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
          if (!walk(a->children, total, line)) return false;
        }
      }
      if (n->children && n->type != XML_ENTITY_DECL && !walk(n->children, total, line)) return false;
    }
    return true;
  }

 private:
  xmlDocPtr doc_;
  size_t cap_;
  std::map<xmlEntityPtr, size_t> memo_;
};

}  // namespace

bool xmlEntitiesExpandTooFar(xmlDocPtr doc, size_t inputSize, int* line) {
  // Documents without entities of their own (every real one) pass at once.
  if (!doc || !doc->intSubset || !doc->intSubset->entities) return false;
  size_t limit = saturatingAdd(inputSize > (size_t(-1) / 10) ? size_t(-1) : inputSize * 10, size_t(1) << 20, size_t(-1));
  Expansion expansion(doc, limit);
  size_t total = 0;
  return !expansion.walk(doc->children, &total, line);
}
