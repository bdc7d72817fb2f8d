/*
 * Adds events through the base log's addEvent, deletes those tied to a given object, and owns the
 * macro expander that setMacroFile supplies with the output file.
 */
#include "share/ConvertEventLog.h"

ConvertEventLog::ConvertEventLog() : m_convertExpander(new ConvertMacroExpand()) {}

ConvertEventLog::~ConvertEventLog() {
  delete m_convertExpander;
}

void ConvertEventLog::setMacroFile(const DFile& file) {
  m_convertExpander->setFile(file);
}

bool ConvertEventLog::logObjectEvent(uint32_t frame, uint32_t dropFrame, uint32_t fps, int code,
                                     EventLogObject* object, const char* text) {
  addEvent(frame, dropFrame, fps, 0.0, code, object, text);
  return true;
}

bool ConvertEventLog::logMessage(uint32_t frame, uint32_t dropFrame, uint32_t fps, int code,
                                 const char* text) {
  addEvent(frame, dropFrame, fps, 0.0, code, nullptr, text);
  return true;
}

bool ConvertEventLog::removeObjectEvents(EventLogObject* object) {
  if (!object) return false;
  bool any = false;
  for (LogEvent* e = m_events.getFirst(); e; e = m_events.getNext()) {
    if (e->object == object) {
      // The event leaves the list before it is deleted, so the list keeps no pointer to freed
      // memory.
      m_events.remove(e);
      delete e;
      any = true;
    }
  }
  return any;
}
