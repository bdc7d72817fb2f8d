/*
 * Swaps libxml2's deregister callbacks in when a scope starts and puts the saved ones back when it
 * ends, keeping a count of open scopes; the first scope also initialises the parser and registers
 * the clean-up at exit.
 */
#include "share/TarnXmlScope.h"

#include <cstdlib>
#include <libxml/parser.h>

#include "share/TarnNode.h"

namespace {

int g_depth = 0;

void cleanupParserAtExit() {
  xmlCleanupParser();
}

}  // namespace

TarnXmlScope::TarnXmlScope() {
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) {
    xmlInitParser();
    std::atexit(cleanupParserAtExit);
    cleanupRegistered = true;
  }
  m_deregister = xmlDeregisterNodeDefault(tarnXmlNodeDestroyed);
  m_threadDeregister = xmlThrDefDeregisterNodeDefault(tarnXmlNodeDestroyed);
  ++g_depth;
}

TarnXmlScope::~TarnXmlScope() {
  xmlDeregisterNodeDefault(m_deregister);
  xmlThrDefDeregisterNodeDefault(m_threadDeregister);
  --g_depth;
}

int TarnXmlScope::depth() {
  return g_depth;
}
