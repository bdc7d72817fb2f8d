#pragma once

#include <cstddef>
#include <string>

#include "share/TarnXmlDoc.h"

class TarnNode;

// The host's XML document: the data the host returns, scrubbed of the
// control character the host writes into empty names, then parsed from
// memory. The parse result is the root element, or null when the data could
// not be parsed (or there was none). The data is parsed without its layout
// (TarnXmlDoc::parseWithoutLayout: what the model reads is the same),
// unless the document is to be saved as it came.
class FcpxXmlDoc : public TarnXmlDoc {
 public:
  FcpxXmlDoc(const char* data, size_t length, bool keepLayout = false);
  // The same from data the document takes over: scrubbed in place and let
  // go once parsed (the data of a long sequence is large).
  explicit FcpxXmlDoc(std::string&& data, bool keepLayout = false);
  // A document that the host parsed without layout (the one its data
  // parses to), taken over. It needs no scrub: a parsed document holds no
  // control character. (Such a document declares no entities; were there
  // any, they could expand by no more than the least input's limit.)
  explicit FcpxXmlDoc(xmlDocPtr parsed);
  ~FcpxXmlDoc() override;

  TarnNode* root() const { return root_; }

 private:
  void parseScrubbed(std::string& bytes, bool keepLayout);

  TarnNode* root_ = nullptr;
};

// Every "<name>", 0x03, "</name>" in the bytes has its control character
// replaced by "?"; logs "** scrub: %d edits" when one was. Returns the count.
int ScrubXml(char* bytes, size_t length);

// Fills every "file" element that has no child elements (a reference) with
// copies of the element children of the first complete "file" element of the
// same "id", wherever that lies in the document. 0 done, 4 for a null root,
// 5 when the user cancelled.
int PreprocessXml(TarnNode* root);
