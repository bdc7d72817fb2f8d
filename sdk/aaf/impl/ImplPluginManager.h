#pragma once
// The plug-in manager. Every codec of the library is built in, so the
// registrations succeed without loading anything.

#include "sdk/aaf/impl/ImplUnknown.h"

class ImplPluginManager : public ImplUnknown, public IAAFPluginManager {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  AAFMETHOD(RegisterSharedPlugins)() override;
  AAFMETHOD(RegisterPluginDirectory)(aafCharacter_constptr pDirectoryName) override;
  AAFMETHOD(RegisterPluginFile)(aafCharacter_constptr pFileName) override;

 protected:
  void* queryInterface(REFIID riid) override;
};
