/*
 * Writes the maker, model and length of a tape as properties. There are setters but no getters
 * here, and Initialize succeeds without storing anything.
 */
#include "sdk/aaf/impl/ImplTapeDescriptor.h"

void* ImplTapeDescriptor::queryInterface(REFIID riid) {
  if (riid == IID_IAAFTapeDescriptor) return static_cast<IAAFTapeDescriptor*>(this);
  return ImplEssenceDescriptor::queryInterface(riid);
}

HRESULT ImplTapeDescriptor::Initialize() { return AAFRESULT_SUCCESS; }
// The string setters pass the pointer on unchecked, so setString decides about null.
HRESULT ImplTapeDescriptor::SetTapeManufacturer(aafCharacter_constptr p) {
  return setString(PID_TapeDescriptor_ManufacturerID, p);
}
HRESULT ImplTapeDescriptor::SetTapeModel(aafCharacter_constptr p) {
  return setString(PID_TapeDescriptor_Model, p);
}
HRESULT ImplTapeDescriptor::SetTapeLength(aafUInt32 l) { return setPod(PID_TapeDescriptor_Length, l); }
