#pragma once

#include <libxml/globals.h>

// Installs the node callback of the XML layer (tarnXmlNodeDestroyed) as
// libxml2's deregister default, for this thread and as the default of new
// threads, for the life of the object; the destructor puts the two previous
// callbacks back. (TarnNodes are made on first use, so no callback attaches
// them when nodes are made: the register defaults stay as they are.) Scopes
// nest (they must end in reverse order). libxml2's global clean-up runs
// once, when the process ends, never at the end of a scope: a clean-up
// there would pull the parser from under an enclosing scope.
class TarnXmlScope {
 public:
  TarnXmlScope();
  virtual ~TarnXmlScope();
  TarnXmlScope(const TarnXmlScope&) = delete;
  TarnXmlScope& operator=(const TarnXmlScope&) = delete;

  // The number of scopes open now.
  static int depth();

 private:
  xmlDeregisterNodeFunc m_deregister;
  xmlDeregisterNodeFunc m_threadDeregister;
};
