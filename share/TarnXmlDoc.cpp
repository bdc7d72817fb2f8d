/*
 * Holds one libxml2 document and replaces it as a whole: each way in frees the old document first,
 * parses, and hands the result to adopt, which checks it and links it back to this object through
 * its _private field. A failed parse therefore leaves the object empty, not with its former
 * content. Before a document or DTD is freed, the TarnNodes below it are dropped. Validation and
 * saving work on the document held at that moment.
 */
#include "share/TarnXmlDoc.h"

#include <cstdarg>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include <sys/stat.h>

#include "platform/XmlEntityLimit.h"
#include "platform/XmlRead.h"
#include "share/DFile.h"
#include "share/TarnNode.h"
#include "share/TextStream.h"

namespace {

void validityMessage(void* ctx, const char* msg, ...) {
  va_list args;
  va_start(args, msg);
  std::vfprintf(static_cast<FILE*>(ctx), msg, args);
  va_end(args);
}

}  // namespace

TarnXmlDoc::TarnXmlDoc() : m_document(nullptr), m_convertMacText(false), m_file(new DFile()) {}

TarnXmlDoc::~TarnXmlDoc() {
  delete m_file;
  m_file = nullptr;
  freeDocument();
}

TarnXmlDoc* TarnXmlDoc::of(xmlDocPtr document) {
  if (!document || document->type != XML_DOCUMENT_NODE) return nullptr;
  // Reads the link that adopt sets and freeDocument clears. The cast relies on nothing else being
  // stored in a document's _private.
  return static_cast<TarnXmlDoc*>(document->_private);
}

void TarnXmlDoc::freeDocument() {
  if (!m_document) return;
  // The TarnNodes go first, while the tree can still be walked; this way they are deleted even
  // when no TarnXmlScope is open to do it from the callback.
  tarnXmlDropSubtree(m_document->children);
  m_document->_private = nullptr;
  xmlFreeDoc(m_document);
  m_document = nullptr;
}

TarnNode* TarnXmlDoc::adopt(xmlDocPtr document, size_t inputSize) {
  if (!document) return nullptr;
  xmlNodePtr root = xmlDocGetRootElement(document);
  // Entity references that would expand a small input to gigabytes when
  // their texts are read: refused as a document that does not parse.
  if (!root || xmlEntitiesExpandTooFar(document, inputSize)) {
    tarnXmlDropSubtree(document->children);
    xmlFreeDoc(document);
    return nullptr;
  }
  // Overwrites the pointer without freeing anything, so callers must have run freeDocument before
  // they get here.
  m_document = document;
  m_document->_private = this;
  return TarnNode::of(root);
}

TarnNode* TarnXmlDoc::take(xmlDocPtr document, size_t inputSize) {
  freeDocument();
  return adopt(document, inputSize);
}

TarnNode* TarnXmlDoc::getRoot() const {
  return m_document ? TarnNode::of(xmlDocGetRootElement(m_document)) : nullptr;
}

TarnNode* TarnXmlDoc::parse(const char* text) {
  return parse(text, text ? int(std::strlen(text)) : 0);
}

TarnNode* TarnXmlDoc::parse(const char* buffer, int size) {
  // The old document goes before the buffer is read, so the buffer must not point into that
  // document's own text.
  freeDocument();
  if (!buffer || size <= 0) return nullptr;
  return adopt(xmlReadMemory(buffer, size, nullptr, nullptr, kXmlReadOptions), size_t(size));
}

TarnNode* TarnXmlDoc::parseWithoutLayout(const char* buffer, int size) {
  freeDocument();
  if (!buffer || size <= 0) return nullptr;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return nullptr;
  if (ctxt->sax) {
    // Both handlers are replaced because the parser may report blank text through either. The
    // handler table belongs to this context, so other parses are unaffected.
    ctxt->sax->characters = xmlTextWithoutLayout;
    ctxt->sax->ignorableWhitespace = xmlTextWithoutLayout;
  }
  xmlDocPtr document = xmlCtxtReadMemory(ctxt, buffer, size, nullptr, nullptr, kXmlReadOptions);
  xmlFreeParserCtxt(ctxt);
  return adopt(document, size_t(size));
}

TarnNode* TarnXmlDoc::load(const char* path) {
  freeDocument();
  if (!path) return nullptr;
  m_file->set(path, PathKindPosix);
  // The path is read as given: a relative path stays relative to the
  // working folder.
  struct stat st;
  // The size serves just the entity check in adopt; a file that cannot be examined counts as 0
  // bytes there.
  size_t size = ::stat(path, &st) == 0 ? size_t(st.st_size) : 0;
  return adopt(xmlReadFile(path, nullptr, kXmlReadOptions), size);
}

TarnNode* TarnXmlDoc::load(DFile* file, DFile* dtd, int* validity, FILE* errors) {
  // Set first, so that every early way out, a failed load included, reports that no validation
  // took place.
  if (validity) *validity = -1;
  if (!file) return nullptr;
  CStr path(file->posixPath());
  TarnNode* root = load(path.getString());
  if (root && dtd) {
    CStr dtdPath(dtd->posixPath());
    int v = validateDtd(dtdPath.getString(), errors);
    if (validity) *validity = v;
  }
  return root;
}

int TarnXmlDoc::validateDtd(const char* dtdPath, FILE* errors) {
  if (!m_document || !dtdPath) return -1;
  xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(dtdPath));
  if (!dtd) return -1;
  xmlValidCtxtPtr ctx = xmlNewValidCtxt();
  if (!ctx) {
    tarnXmlDropSubtree(reinterpret_cast<xmlNodePtr>(dtd));
    xmlFreeDtd(dtd);
    return -1;
  }
  // libxml2 passes this pointer to validityMessage as its first argument, where it is cast back to
  // FILE*.
  ctx->userData = errors ? errors : stderr;
  ctx->error = validityMessage;
  ctx->warning = validityMessage;
  int result = xmlValidateDtd(ctx, m_document, dtd);
  xmlFreeValidCtxt(ctx);
  tarnXmlDropSubtree(reinterpret_cast<xmlNodePtr>(dtd));
  xmlFreeDtd(dtd);
  return result;
}

int TarnXmlDoc::save(const char* path, bool useLibxml) {
  if (!path) return -1;
  if (useLibxml) {
    if (!m_document) return -1;
    // This result counts bytes written, while the other branch returns a count of elements.
    return xmlSaveFormatFileEnc(path, m_document, "UTF-8", 1);
  }
  TextStream out(path);
  if (!out.getFile()) return -1;
  out.printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  out.setIndentEnabled(true);
  int written = 0;
  // Without a document the file holds just the XML declaration and the result is 0.
  if (TarnNode* root = getRoot()) written = root->write(out, 0);
  out.close();
  return written;
}

int TarnXmlDoc::save(DFile* file, bool useLibxml) {
  if (!file) return -1;
  CStr path(file->posixPath());
  return save(path.getString(), useLibxml);
}
