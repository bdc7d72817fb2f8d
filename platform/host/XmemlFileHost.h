#pragma once

#include <memory>
#include <string>

#include "platform/host/HostServices.h"

// A host of our own whose XML is an xmeml file.
//
// The element tree is built from the file: the root holds the file's
// projects (a file without a project element gets one named after the
// file, holding its top-level bins and sequences); projects and bins hold
// their bins and sequences. Clips and containers without any sequence below
// them are left out, so that a file without sequences offers none. A nested
// sequence (inside a clip item) is part of its sequence, not an element.
//
// Selection: every sequence is selected, or, with a name, only the
// sequences of that name (surrounding blanks ignored); projects holding
// sequences are selected, bins are partially selected. So one sequence is
// found, several without a name are too many, and a name that is not there
// finds none.
//
// The XML of a sequence is a document of its own: the file's root element
// "xmeml" (with the file's version) around a copy of the sequence, in which
// a reference to an element defined elsewhere in the file (an element with
// an "id" and no children, such as <file id="f1"/>) is replaced by the
// first full definition when the sequence itself does not define it first.
//
// The default element is the whole file: not a container, its XML the
// file's bytes as they are (also when the file is not well-formed XML).
//
// Loading parses the file once, building its tree without layout (as the
// XML layer parses the host's XML). When the file is plain XML (UTF-8, no
// namespaces, DTD declarations or entity references) and no sequence needs
// a definition from elsewhere, a sequence's XML is its own bytes inside the
// root element, which parse to the same tree as the copy, and the sequence
// is also offered parsed (HostElement::retrieveParsedXml): the file's tree
// made into the document of that sequence, handed over once. Otherwise the
// tree is let go, and the file's parse with its layout is made and the
// sequence copied out of it.
class XmemlFileHost : public HostServices {
 public:
  // copiesBytes false: every sequence's XML is copied out of the file's
  // parse (for tests that compare the two ways).
  explicit XmemlFileHost(bool copiesBytes = true);
  ~XmemlFileHost() override;

  // Reads the file and builds the tree; false when the file cannot be read
  // (a folder, a file that is not there or not readable: errno says why;
  // the host then has no elements at all). A file that is not well-formed
  // XML is read, but offers only its default element.
  bool load(const std::string& path, const std::string& sequenceName = "");
  // The same from bytes in memory; name stands for the file's name.
  bool loadBytes(const std::string& bytes, const std::string& name, const std::string& sequenceName = "");

  // (When the parse is made, it is kept from loading until a sequence's XML
  // has been copied out of it, then let go; asking for a sequence again
  // parses the file's bytes anew.)

  // How many sequences the file offers, and how many are selected.
  int sequenceCount() const { return sequenceCount_; }
  int selectedCount() const { return selectedCount_; }
  bool wellFormed() const { return wellFormed_; }
  // The name of the file's root element ("" when it is not well-formed),
  // and the parser's first complaint about a file that is not: its line,
  // column and message.
  const std::string& rootElementName() const { return rootName_; }
  struct ParseError {
    int line = 0;
    int column = 0;
    std::string message;
    bool refused = false;  // well-formed, but refused (entities that expand too far)
  };
  const ParseError& parseError() const { return parseError_; }

 private:
  bool loadOwned(std::string bytes, const std::string& name, const std::string& sequenceName);

  struct Document;
  std::shared_ptr<Document> doc_;
  int sequenceCount_ = 0;
  int selectedCount_ = 0;
  bool wellFormed_ = false;
  std::string rootName_;
  ParseError parseError_;
  bool copiesBytes_ = true;
};
