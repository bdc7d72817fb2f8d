/*
 * Keeps an ordered list of components and updates the sequence length as they come and go.
 * Insertions at either end share InsertComponentAt, so the data definition check and the length
 * update happen in one place.
 */
#include "sdk/aaf/impl/ImplSequence.h"

#include "sdk/aaf/impl/ImplDataDef.h"
#include "sdk/aaf/impl/ImplEnumerator.h"

void* ImplSequence::queryInterface(REFIID riid) {
  if (riid == IID_IAAFSequence) return static_cast<IAAFSequence*>(this);
  return ImplSegment::queryInterface(riid);
}

// Stores an empty collection, so a new sequence has the property present even before anything is
// added.
void ImplSequence::initDefaults() { setEmptyCollection(PID_Sequence_Components); }

HRESULT ImplSequence::Initialize(IAAFDataDef* pDataDef) {
  aafLength_t zero = 0;
  return initializeComponent(pDataDef, &zero);
}

// Adds a component's length with sign 1 and takes it away with -1. A transition counts the other
// way, since it overlaps its neighbours. From 100, inserting a clip of 50 gives 150, and a
// transition of 10 then gives 140; removing that transition gives 150 again. A component with a
// negative length changes nothing.
void ImplSequence::adjustLength(ImplComponent* c, int sign) {
  aafLength_t l = c->length();
  if (l < 0) return;
  aafLength_t mine = length() < 0 ? 0 : length();
  mine += c->isTransition() ? -sign * l : sign * l;
  SetLength(mine);
}

HRESULT ImplSequence::InsertComponentAt(aafUInt32 index, IAAFComponent* pComponent) {
  auto* c = implCast<ImplComponent>(pComponent);
  if (!c) return AAFRESULT_NULL_PARAM;
  // The component's data definition must convert to that of the sequence, not the reverse. The
  // check is skipped if either side has none.
  if (hasDataDef() && c->hasDataDef() && !ImplDataDef::convertsTo(c->dataDefId(), dataDefId()))
    return AAFRESULT_INVALID_DATADEF;
  AAFRESULT r = insertChild(PID_Sequence_Components, index, c);
  if (!r) adjustLength(c, 1);
  return r;
}

HRESULT ImplSequence::AppendComponent(IAAFComponent* pComponent) {
  return InsertComponentAt(aafUInt32(childCount(PID_Sequence_Components)), pComponent);
}

HRESULT ImplSequence::PrependComponent(IAAFComponent* pComponent) {
  return InsertComponentAt(0, pComponent);
}

HRESULT ImplSequence::GetComponentAt(aafUInt32 index, IAAFComponent** ppComponent) {
  if (!ppComponent) return AAFRESULT_NULL_PARAM;
  ImplObject* c = childAt(PID_Sequence_Components, index);
  if (!c) return AAFRESULT_BADINDEX;
  return omQueryInterface(c, IID_IAAFComponent, reinterpret_cast<void**>(ppComponent));
}

HRESULT ImplSequence::RemoveComponentAt(aafUInt32 index) {
  auto* c = static_cast<ImplComponent*>(childAt(PID_Sequence_Components, index));
  if (!c) return AAFRESULT_BADINDEX;
  // Holds a reference across the removal, because adjustLength still reads the component after the
  // collection has let go of it.
  OmRef<ImplObject> keep(c);
  AAFRESULT r = removeChild(PID_Sequence_Components, index);
  if (!r) adjustLength(c, -1);
  return r;
}

HRESULT ImplSequence::CountComponents(aafUInt32* pResult) {
  if (!pResult) return AAFRESULT_NULL_PARAM;
  *pResult = aafUInt32(childCount(PID_Sequence_Components));
  return AAFRESULT_SUCCESS;
}

// The cast relies on InsertComponentAt, which accepts only an ImplComponent.
HRESULT ImplSequence::GetComponents(IEnumAAFComponents** ppEnum) {
  std::vector<IAAFComponent*> items;
  for (ImplObject* o : childList(PID_Sequence_Components))
    items.push_back(static_cast<ImplComponent*>(o));
  return omMakeEnumerator<IEnumAAFComponents, IAAFComponent>(IID_IEnumAAFComponents, items, ppEnum);
}
