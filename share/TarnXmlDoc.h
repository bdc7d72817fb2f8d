#pragma once

#include <cstdio>
#include <libxml/tree.h>

class DFile;
class TarnNode;

// One libxml2 document: parsed from memory or a file, validated against a
// DTD, saved through libxml2 or the layer's own indented writer.
//
// The text parsed is outside input (the host's XML, files users edit): it
// is read with network access off, without loading external entities or
// a DTD and without substituting entities.
class TarnXmlDoc {
 public:
  TarnXmlDoc();
  virtual ~TarnXmlDoc();
  TarnXmlDoc(const TarnXmlDoc&) = delete;
  TarnXmlDoc& operator=(const TarnXmlDoc&) = delete;

  // The root element's TarnNode, or null on a parse error or an empty
  // document (which leaves no document). A document held before is freed.
  TarnNode* parse(const char* text);
  TarnNode* parse(const char* buffer, int size);
  // The same without the text nodes of layout (xmlTextWithoutLayout): blank
  // text before a start tag or after an element of the same parent, the
  // line feeds and indentation of a pretty-printed file, which nothing
  // reads (about half of such a document's nodes).
  TarnNode* parseWithoutLayout(const char* buffer, int size);
  // Takes over a document parsed elsewhere from an input of inputSize bytes
  // (the same checks as a parse of that input; a refused one is freed).
  TarnNode* take(xmlDocPtr document, size_t inputSize);
  // Records the path (POSIX kind) and parses the file.
  TarnNode* load(const char* path);
  // Loads the file's POSIX path; with a DTD file, validates the document
  // and stores the result (1 valid, 0 not, -1 no DTD) in validity.
  TarnNode* load(DFile* file, DFile* dtd, int* validity, FILE* errors);
  // -1 without a document or with an unreadable DTD; else 1 valid, 0 not.
  // Messages go to the given stream (standard error when null).
  int validateDtd(const char* dtdPath, FILE* errors);
  // useLibxml: libxml2's formatted UTF-8 save and its result; otherwise the
  // own writer: the number of top-level elements written, -1 when the file
  // cannot be opened.
  int save(const char* path, bool useLibxml);
  int save(DFile* file, bool useLibxml);

  TarnNode* getRoot() const;
  xmlDocPtr getDocument() const { return m_document; }
  DFile* getFile() const { return m_file; }
  bool getConvertMacText() const { return m_convertMacText; }
  void setConvertMacText(bool on) { m_convertMacText = on; }

  // The TarnXmlDoc that owns a libxml2 document, or null.
  static TarnXmlDoc* of(xmlDocPtr document);

 private:
  void freeDocument();
  // Takes the parse of an input of inputSize bytes (refused when it has no
  // root, or entity references that expand too far).
  TarnNode* adopt(xmlDocPtr document, size_t inputSize);

  xmlDocPtr m_document;
  bool m_convertMacText;
  DFile* m_file;
};
