/*
 * Declares a locator whose URL is kept in the inherited property list, so the class needs no field
 * for it.
 */
#pragma once
// A network locator: a URL.

#include "sdk/aaf/impl/ImplLocator.h"

class ImplNetworkLocator : public ImplLocator, public IAAFNetworkLocator {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplNetworkLocator(OmSession* session) : ImplLocator(session) {}

  void initDefaults() override;

  AAFMETHOD(Initialize)() override;

 protected:
  void* queryInterface(REFIID riid) override;
};
