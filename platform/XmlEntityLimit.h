#pragma once

#include <cstddef>

#include <libxml/tree.h>

// Entities declared in a document's own DTD are kept as references when it
// is parsed (no substitution), but every read of a text that holds one
// expands it: a small file whose references stand for large texts, used
// many times, would grow to gigabytes when read. A document whose entity
// references would expand to more than ten times its size (plus 1 MiB) is
// refused where it is parsed.
//
// True when the references of the document expand too far (the line of the
// first reference past the limit in *line).
bool xmlEntitiesExpandTooFar(xmlDocPtr doc, size_t inputSize, int* line = nullptr);

// The message that says so, for the parser's place.
extern const char* const kXmlEntitiesTooLarge;
