#include "platform/XmlRead.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

namespace {

bool isBlank(const xmlChar* text, int length) {
  for (int i = 0; i < length; ++i) {
    xmlChar c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

bool isNameStart(xmlChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

}  // namespace

// Such text is left out only when it is not part of a text node (the node
// before it is no text) and the parser hands it over from its input (text
// made of character references is content, never layout): then the input
// after it shows what follows. It goes before a start tag, and after an
// element before any tag but CDATA.
void xmlTextWithoutLayout(void* context, const xmlChar* text, int length) {
  xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(context);
  xmlParserInputPtr input = ctxt->input;
  xmlNodePtr last = ctxt->node ? ctxt->node->last : nullptr;
  bool afterText = last && (last->type == XML_TEXT_NODE || last->type == XML_CDATA_SECTION_NODE);
  if (!afterText && input && input->base && text >= input->base && text + length <= input->end &&
      isBlank(text, length)) {
    const xmlChar* next = text + length;
    while (next < input->end && (*next == ' ' || *next == '\t' || *next == '\n' || *next == '\r')) ++next;
    if (next + 1 < input->end && next[0] == '<') {
      bool startTag = isNameStart(next[1]);
      bool cdata = next[1] == '!' && next + 2 < input->end && next[2] == '[';
      bool afterElement = last && last->type == XML_ELEMENT_NODE;
      if (startTag || (afterElement && !cdata)) return;
    }
  }
  xmlSAX2Characters(context, text, length);
}
