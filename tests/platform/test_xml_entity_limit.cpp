/*
 * Checks the limit on how far a document's entities may expand, on documents built in memory.
 * Small helpers assemble a DOCTYPE and a body with repeated references, and each text is parsed by
 * libxml2 before the parsed tree and the input's length go to the check.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>

#include "platform/XmlEntityLimit.h"

namespace {

// Parses as the program does (no substitution, no network; the parser
// accepts every case here: nested entities that grow are its own to refuse)
// and answers whether the document's entities expand too far.
bool expandsTooFar(const std::string& text, int* line = nullptr) {
  // Without the option to substitute entities, references stay in the tree as nodes, so a text
  // that would expand to a gigabyte parses cheaply.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << "the parser refused it";
  // EXPECT only records the failure, and ASSERT can't be used in a function that returns a value.
  if (!doc) return false;
  bool far = xmlEntitiesExpandTooFar(doc, text.size(), line);
  xmlFreeDoc(doc);
  return far;
}

std::string withEntity(const std::string& declarations, const std::string& body) {
  return "<!DOCTYPE x [" + declarations + "]>\n<x>\n" + body + "</x>";
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(XmlEntityLimit, RefusesOnlyWhatExpandsFarPastTheInput) {
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  } cases[] = {
      {"noDoctype", "<x><a>1</a></x>", false},
      {"smallEntityOften", withEntity("<!ENTITY e \"Harbour\">", times("<n>&e;</n>", 1000)), false},
      {"largeEntityOnce", withEntity("<!ENTITY e \"" + std::string(300000, 'x') + "\">", "<n>&e;</n>"), false},
      {"largeEntityOften", withEntity("<!ENTITY e \"" + std::string(200000, 'x') + "\">", "<n>" + times("&e;", 5000) + "</n>"),
       true},
      {"inAttributes", withEntity("<!ENTITY e \"" + std::string(100000, 'x') + "\">", times("<n v='&e;'/>", 200)), true},
  };
  // 5000 references to 200000 bytes make a gigabyte from an input of about 215 kB. One reference
  // to 300000 bytes adds little beyond the input's own size and passes.
  for (const Case& c : cases) EXPECT_EQ(expandsTooFar(c.text), c.refused) << c.name;
  int line = 0;
  EXPECT_TRUE(expandsTooFar(withEntity("<!ENTITY e \"" + std::string(200000, 'x') + "\">", "<n/>\n<n>" + times("&e;", 100) + "</n>"),
                            &line));
  EXPECT_EQ(line, 4);
}

}  // namespace
