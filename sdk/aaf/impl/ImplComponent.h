/*
 * Base for objects that have a data definition and may have a length, giving derived classes both
 * the public interface and plain accessors that need no result code.
 */
#pragma once
// A component: data definition, length, comments, attributes, KLV data.

#include "sdk/aaf/impl/ImplObject.h"

class ImplDataDef;

class ImplComponent : public ImplObject, public IAAFComponent {
 public:
  AAF_IMPLEMENT_IUNKNOWN

  explicit ImplComponent(OmSession* session) : ImplObject(session) {}

  AAFMETHOD(SetLength)(aafLength_constref length) override;
  AAFMETHOD(GetLength)(aafLength_t* pLength) override;
  AAFMETHOD(SetDataDef)(IAAFDataDef* pDataDef) override;
  AAFMETHOD(GetDataDef)(IAAFDataDef** ppDatadef) override;
  AAFMETHOD(AppendKLVData)(IAAFKLVData* pData) override;
  AAFMETHOD(CountKLVData)(aafUInt32* pNumData) override;
  AAFMETHOD(GetKLVData)(IEnumAAFKLVData** ppEnum) override;
  AAFMETHOD(AppendComment)(aafCharacter_constptr pName, aafCharacter_constptr pValue) override;
  AAFMETHOD(CountComments)(aafUInt32* pNumComments) override;
  AAFMETHOD(GetComments)(IEnumAAFTaggedValues** ppEnum) override;

  // The length, or -1 when the component has none.
  aafLength_t length() const;
  bool hasDataDef() const { return has(PID_Component_DataDefinition); }
  // Gives the stored id without resolving it, so the definition itself needn't be found.
  aafUID_t dataDefId() const;
  bool isTransition() const;

 protected:
  void* queryInterface(REFIID riid) override;
  // Meant for the Initialize methods of derived classes; pass a null length when the component
  // should start without one.
  AAFRESULT initializeComponent(IAAFDataDef* pDataDef, const aafLength_t* length);
};
