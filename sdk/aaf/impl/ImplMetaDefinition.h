#pragma once
// The common part of class, property and type definitions: identifier, name
// and description. Meta definitions belong to the file's session: a caller's
// reference keeps the session (and so the definition) alive, and the last
// release does not delete the definition.

#include <string>

#include "sdk/aaf/impl/ImplUnknown.h"

class OmSession;

class ImplMetaDefinition : public ImplUnknown, public IAAFMetaDefinition {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  AAFMETHOD(GetAUID)(aafUID_t* pAuid) override;
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override;
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override;
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) override;
  AAFMETHOD(GetDescription)(aafCharacter* pDescription, aafUInt32 bufSize) override;
  AAFMETHOD(GetDescriptionBufLen)(aafUInt32* pBufSize) override;

  const aafUID_t& auid() const { return _auid; }
  const std::wstring& name() const { return _name; }
  bool hasDescription() const { return _hasDescription; }
  const std::wstring& description() const { return _description; }
  // Part of the baseline model (readers know it without the MetaDictionary).
  bool builtin() const { return _builtin; }
  bool initialized() const { return _initialized; }
  bool registered() const { return _registered; }
  void setRegistered() { _registered = true; }
  OmSession* session() const { return _session; }

  // Deletes the definition; only the session calls this.
  void destroy() { delete this; }

 protected:
  explicit ImplMetaDefinition(OmSession* session) : _session(session) {}
  void* queryInterface(REFIID riid) override;
  void firstReference() override;
  void lastReference() override;
  void setIdentity(const aafUID_t& id, const std::wstring& name, bool builtin);

  aafUID_t _auid{};
  std::wstring _name;
  std::wstring _description;
  bool _hasDescription = false;
  bool _builtin = false;
  bool _initialized = false;
  bool _registered = false;
  OmSession* _session;
};
