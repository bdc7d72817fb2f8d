/*
 * Declares a property definition that is filled once through set and then read in two ways: by
 * callers through checked interface methods, and by the library through the plain inline
 * accessors. The type and owning class are held as bare pointers, so this object does not keep
 * them alive.
 */
#pragma once
// A property definition: type, local id, whether optional or the class's
// unique identifier.

#include "sdk/aaf/impl/ImplMetaDefinition.h"

class ImplClassDef;
class ImplTypeDef;

class ImplPropertyDef : public ImplMetaDefinition, public IAAFPropertyDef {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplPropertyDef(OmSession* session) : ImplMetaDefinition(session) {}

  // This and the next two overrides forward by hand because, in C++, a method inherited from one
  // base does not implement a virtual of the same name from another unrelated base.
  AAFMETHOD(GetName)(aafCharacter* pName, aafUInt32 bufSize) override {
    return ImplMetaDefinition::GetName(pName, bufSize);
  }
  AAFMETHOD(GetNameBufLen)(aafUInt32* pBufSize) override {
    return ImplMetaDefinition::GetNameBufLen(pBufSize);
  }
  AAFMETHOD(SetDescription)(aafCharacter_constptr pDescription) override {
    return ImplMetaDefinition::SetDescription(pDescription);
  }

  AAFMETHOD(GetTypeDef)(IAAFTypeDef** ppTypeDef) override;
  AAFMETHOD(GetIsOptional)(aafBoolean_t* pIsOptional) override;
  AAFMETHOD(GetIsUniqueIdentifier)(aafBoolean_t* pIsUniqueIdentifier) override;
  AAFMETHOD(GetLocalID)(aafUInt16* pLocalID) override;

  void set(const aafUID_t& id, const std::wstring& name, ImplTypeDef* type, uint16_t pid,
           bool optional, bool unique, ImplClassDef* owner, bool builtin);

  // Null until set has supplied a type; GetTypeDef turns that case into an error.
  ImplTypeDef* type() const { return _type; }
  uint16_t pid() const { return _pid; }
  bool optional() const { return _optional; }
  bool unique() const { return _unique; }
  ImplClassDef* owner() const { return _owner; }
  int ordinal() const { return _ordinal; }

 protected:
  void* queryInterface(REFIID riid) override;

 private:
  ImplTypeDef* _type = nullptr;
  uint16_t _pid = 0;
  // Until set is called, a property counts as optional and not as a unique identifier.
  bool _optional = true;
  bool _unique = false;
  ImplClassDef* _owner = nullptr;
  int _ordinal = 0;
};
