#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>

#include "share/str/CStr.h"

class TextStream;
template <class T>
class TList;

// The object that stands for one libxml2 node: every node but the document
// itself carries one in its application-private field. The node owns it:
// it is made on first use (TarnNode::of; a large document's nodes are
// mostly read through paths and never need one) and deleted with the node.
//
// Queries are XPath paths relative to the node. In a document whose root
// element is in a default namespace every element step is looked for in
// that namespace, so "a/b" finds the namespaced children (see
// TarnXPathPrefix.h); the namespace is also registered as the prefix "tarn".
// Plain child and attribute paths are followed over the tree without XPath
// (TarnPath.h), with the same result.
class TarnNode {
 public:
  explicit TarnNode(xmlNodePtr node);
  virtual ~TarnNode();
  TarnNode(const TarnNode&) = delete;
  TarnNode& operator=(const TarnNode&) = delete;

  // The TarnNode of a libxml2 node (made when it has none yet); null for a
  // null node or the document node.
  static TarnNode* of(xmlNodePtr node);

  xmlNodePtr getNode() const { return m_node; }
  // Whether a node of this type carries a TarnNode (every tree node but the
  // document, declarations and namespace nodes).
  static bool carries(xmlNodePtr node);
  // The number of TarnNode objects alive in the process (for tests).
  static long liveCount();

  void getName(CStr& name) const;
  void setName(const char* name);
  // The node's text: for an element or attribute the content of its first
  // child, for a text, CDATA or comment node its own content; the empty
  // text when there is none. Converted from the Mac's decomposed UTF-8 when
  // the document asks for it (the result stays valid until the next call).
  const char* getText();
  // getText's text of any node, without a TarnNode: where it lies
  // (contentOf, never converted; "" when there is none), or copied and
  // converted as getText would (textOf).
  static const char* contentOf(xmlNodePtr node);
  static void textOf(xmlNodePtr node, std::string& out);
  // Elements only: the text becomes the content (null result otherwise).
  TarnNode* setText(const char* text);
  // Elements only: a new last child element. In a default-namespace
  // document it joins the parent's namespace, so that queries find it.
  TarnNode* addChild(const char* name);
  // A deep copy of the other node, made for this node's document, appended.
  TarnNode* addCopy(TarnNode* other);

  // The XPath result of the path relative to this node (the caller frees it
  // with xmlXPathFreeObject); null when the path does not compile.
  xmlXPathObjectPtr evaluate(const char* path);
  // Every node of the result in document order, as a new list that the
  // caller deletes without its elements (TListRef).
  TList<TarnNode>* findAll(const char* path);
  TarnNode* find(const char* path);
  // The first node of the result that can carry a TarnNode, or null.
  xmlNodePtr firstNode(const char* path);
  // Finds each "/"-separated step of the path below the one before,
  // creating the elements that are missing; sets the text on the last one
  // when given. Returns the last element (null when one cannot be made).
  TarnNode* findOrCreate(const char* path, const char* text);

  // Typed values of the first match of a path.
  const char* getValue(const char* path);
  bool getBool(const char* path);      // "true" in any case
  double getDouble(const char* path);  // "%lf", 0.0 when absent or unreadable
  int getInt(const char* path);        // atoi rules, 0 when absent

  // Writes this node and its following siblings as indented XML; returns
  // the number of elements written at this level.
  int write(TextStream& out, int level);

 private:
  // Whether the node's document asks for the Mac's text to be converted.
  static bool convertsText(xmlNodePtr node);

  xmlNodePtr m_node;
  char* m_convertedText;
};

// The libxml2 node callback that deletes a node's TarnNode with the node.
void tarnXmlNodeDestroyed(xmlNodePtr node);
// Deletes the TarnNodes of a list of sibling nodes and of everything below
// them, before libxml2 frees those nodes without the callbacks installed.
void tarnXmlDropSubtree(xmlNodePtr first);
