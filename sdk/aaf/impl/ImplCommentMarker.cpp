/*
 * Keeps a comment marker's annotation as a single child object, checked to be a source reference
 * when it is set and handed out through its interface when it is read; a marker without one
 * answers AAFRESULT_PROP_NOT_PRESENT.
 */
#include "sdk/aaf/impl/ImplCommentMarker.h"

#include "sdk/aaf/impl/ImplSourceReference.h"

void* ImplCommentMarker::queryInterface(REFIID riid) {
  if (riid == IID_IAAFCommentMarker) return static_cast<IAAFCommentMarker*>(this);
  return ImplEvent::queryInterface(riid);
}

HRESULT ImplCommentMarker::GetAnnotation(IAAFSourceReference** pp) {
  if (!pp) return AAFRESULT_NULL_PARAM;
  ImplObject* a = child(PID_CommentMarker_Annotation);
  if (!a) return AAFRESULT_PROP_NOT_PRESENT;
  return omQueryInterface(a, IID_IAAFSourceReference, reinterpret_cast<void**>(pp));
}

HRESULT ImplCommentMarker::SetAnnotation(IAAFSourceReference* p) {
  auto* s = implCast<ImplSourceReference>(p);
  if (!s) return AAFRESULT_NULL_PARAM;
  return setChild(PID_CommentMarker_Annotation, s);
}
