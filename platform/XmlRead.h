#pragma once

#include <libxml/parser.h>

// What every parse of outside XML shares, the host's and the XML layer's:
// the parser's options and the tree builder's text handler that leaves out
// the blank text of layout. (The host may hand the plug-in a tree it parsed
// itself: it is the tree the plug-in's own parse of the text would make.)

// No network, no external entities or DTD loaded, no entity substitution
// (XML_PARSE_NOENT and XML_PARSE_DTDLOAD stay off). Short texts are kept in
// their nodes (one allocation less for most of a large document's values).
constexpr int kXmlReadOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;

// The tree builder's text handler (characters and ignorable white space of
// a parser context whose user data is the context) without the blank text
// of layout: white space only, before a start tag or after an element of
// the same parent, the line feeds and indentation of a pretty-printed file.
// An element's own text, blank or not, and text, CDATA, comments and
// processing instructions beside other text stay.
void xmlTextWithoutLayout(void* context, const xmlChar* text, int length);
