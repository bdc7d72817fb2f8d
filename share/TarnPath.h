#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

// The queries the program makes are mostly plain child steps ("rate/
// timebase", "./name"), some with one predicate on a child's value
// ("sourcetrack[mediatype = 'audio']/trackindex") and an attribute at the
// end ("@id"). Such a path is followed directly over the tree, with
// XPath's meaning in a document whose root element has no namespace: an
// element step matches elements without a namespace, an attribute step an
// attribute without one, a predicate compares the child's whole string
// value, and matches come in document order. Any other path (and any path
// in a document whose root has a namespace) is XPath's to answer.
class TarnPath {
 public:
  struct Step {
    std::string name;  // element name, or the attribute's for "@name"
    bool attribute = false;
    std::string predicateChild;  // empty: no predicate
    std::string predicateValue;
  };

  // The parsed form of a path, made once per text: null when the path is
  // not one the direct walk follows.
  static const TarnPath* direct(std::string_view path);
  // Whether the walk answers for this context node: an element of a
  // document whose root element has no namespace.
  static bool walks(xmlNodePtr context) {
    if (!context || context->type != XML_ELEMENT_NODE || !context->doc) return false;
    // The root element, as xmlDocGetRootElement finds it.
    for (xmlNodePtr n = context->doc->children; n; n = n->next) {
      if (n->type == XML_ELEMENT_NODE) return !n->ns;
    }
    return false;
  }

  // The first match below the context node, or null.
  xmlNodePtr first(xmlNodePtr context) const;
  // Every match, in document order, appended.
  void all(xmlNodePtr context, std::vector<xmlNodePtr>& out) const;

 private:
  // direct's answer when its table of recent texts has none: the path
  // parsed (once per text), entered in the table's set of the text.
  static const TarnPath* parsedOnce(std::string_view path, void* recentSet);
  bool parse(const std::string& path);
  xmlNodePtr first(xmlNodePtr node, size_t index) const;
  void all(xmlNodePtr node, size_t index, std::vector<xmlNodePtr>& out) const;

  std::vector<Step> steps_;
};
