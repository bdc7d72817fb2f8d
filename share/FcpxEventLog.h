#pragma once

#include "share/ConvertEventLog.h"
#include "share/FcpEventLogMacroExpand.h"

// The export's event log: localised message texts by event code (the
// "InfoPlist" strings of the resources), events placed in the outermost
// sequence's time through their objects, and the page macros of
// FcpEventLogMacroExpand.
class FcpxEventLog : public ConvertEventLog {
 public:
  // The product version is the program's short version text.
  explicit FcpxEventLog(const char* productVersion);
  ~FcpxEventLog() override;

  // The message of the first table row whose code is 0 or the code (the
  // key itself when the strings have no text for it).
  const char* messageText(int code) override;
  // The row's category, as a link to the page's footnotes.
  const char* categoryText(int code) override;
  bool expandLine(char* line, int size, LogEvent* event) override;
  bool prepareEvent(LogEvent* event) override;
  void setMacroFile(const DFile& file) override;

  FcpEventLogMacroExpand* getExpander() const { return m_expander; }
  // The export options' summary text shown by $(SUMMARY).
  void setSummary(const char* text) { m_expander->setSummary(text); }

 private:
  FcpEventLogMacroExpand* m_expander;
  CStr m_message;
  CStr m_category;
};

// The event codes and their message and category keys (29 rows; the row of
// code 0 matches every code and comes last).
struct EventCodeRow {
  int code;
  const char* messageKey;
  const char* categoryKey;  // or null
};
extern const EventCodeRow kEventCodeTable[];
int eventCodeCount();

// Posts an event of an object at a time in frames of the timebase: the
// frame is the time truncated and kept within 0 ... 4294967295, the rate
// the timebase's nominal rate (eventLogNominalFps). True.
bool postLogEvent(ConvertEventLog* log, double time, int timebase, bool dropFrame, int code,
                  EventLogObject* object, const char* text);
// The same without object.
bool postLogMessage(ConvertEventLog* log, double time, int timebase, bool dropFrame, int code,
                    const char* text);
// Deletes every event of the object (called by a node that is being
// destroyed); true when there was one.
bool forgetLogObject(ConvertEventLog* log, EventLogObject* object);
// True when no event has the same code and text (byte compare; a missing
// text counts as empty).
bool isNewLogEvent(ConvertEventLog* log, int code, const char* text);
// 0 and 2997 give 30, 2398 gives 24, 5994 gives 60, other values above 1000
// are hundredths rounded up, (value + 99) / 100 (2500 gives 25); the rest
// stay.
int eventLogNominalFps(int timebase);
