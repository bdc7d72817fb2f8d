/*
 * Maps an event's calls straight onto two stored properties, a position and a comment string, and
 * passes back the result codes of the property helpers.
 */
#include "sdk/aaf/impl/ImplEvent.h"

void* ImplEvent::queryInterface(REFIID riid) {
  if (riid == IID_IAAFEvent) return static_cast<IAAFEvent*>(this);
  return ImplSegment::queryInterface(riid);
}

// A new event has a position from the start, but no comment.
void ImplEvent::initDefaults() { setPod(PID_Event_Position, aafPosition_t(0)); }

HRESULT ImplEvent::GetPosition(aafPosition_t* p) { return getPod(PID_Event_Position, p); }
HRESULT ImplEvent::SetPosition(aafPosition_t p) { return setPod(PID_Event_Position, p); }
HRESULT ImplEvent::SetComment(aafCharacter_constptr p) { return setString(PID_Event_Comment, p); }
HRESULT ImplEvent::GetComment(aafCharacter* p, aafUInt32 n) { return copyString(PID_Event_Comment, p, n); }
HRESULT ImplEvent::GetCommentBufLen(aafUInt32* p) { return stringBufLen(PID_Event_Comment, p); }
