#pragma once

#include <libxml/globals.h>

// Installs the node callbacks of the XML layer (tarnXmlNodeCreated and
// tarnXmlNodeDestroyed) as libxml2's register and deregister defaults, for
// this thread and as the defaults of new threads, for the life of the
// object; the destructor puts the four previous callbacks back. Scopes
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
  xmlRegisterNodeFunc m_register;
  xmlDeregisterNodeFunc m_deregister;
  xmlRegisterNodeFunc m_threadRegister;
  xmlDeregisterNodeFunc m_threadDeregister;
};
