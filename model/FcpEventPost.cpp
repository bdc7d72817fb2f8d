/*
 * Passes events of the model on to the export's event log and drops them silently while the
 * context has none, as before start() or after finish().
 */
#include "model/FcpEventPost.h"

#include "model/FcpExportContext.h"
#include "model/FcpPlugin.h"
#include "share/FcpxEventLog.h"

void postModelEventAt(FcpPlugin* object, double frame, const FcpTimecode* timecode, int code, const char* text) {
  FcpxEventLog* log = FcpExportContext::instance().eventLog;
  if (!log) return;
  // Without a timecode record the event is placed at rate 30, non-drop; postModelEvent also uses
  // frame 0 then.
  int rate = timecode ? timecode->rate : 30;
  bool drop = timecode && timecode->dropFrame;
  if (object) {
    object->noteEventPosted();
    postLogEvent(log, frame, rate, drop, code, object, text);
  } else {
    postLogMessage(log, frame, rate, drop, code, text);
  }
}

void postModelEvent(FcpPlugin* object, const FcpTimecode* timecode, int code, const char* text) {
  postModelEventAt(object, timecode ? timecode->startFrame : 0.0, timecode, code, text);
}
