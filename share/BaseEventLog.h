#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/PartFileSet.h"
#include "share/DFile.h"
#include "share/LogEvent.h"
#include "share/RootObject.h"
#include "share/TList.h"

class EventLogObject;

// The events of one export, written at its end as an HTML page beside the
// output file from a template: the template's lines are copied with their
// macros expanded, and the block between the lines "<!--BODY-->" and
// "<!--/BODY-->" is repeated once per event, in order of position.
class BaseEventLog : public RootObject {
 public:
  BaseEventLog();
  ~BaseEventLog() override;

  // Stores the output file and, when given, the title; the template is the
  // file named by resource string 17 in the resources folder.
  virtual void init(const DFile& output, const char* title);
  // Writes the page; false (after a log line) when the template or the
  // output cannot be opened or the output path is empty.
  virtual bool write();
  virtual void clear();
  // Ascending frame order; events of one frame keep their order (the
  // newest posted first).
  virtual void sort();
  virtual const char* messageText(int code) = 0;
  virtual const char* categoryText(int code) = 0;
  virtual bool expandLine(char* line, int size, LogEvent* event);
  virtual bool prepareEvent(LogEvent* event);
  virtual void setMacroFile(const DFile& file) = 0;
  virtual const char* getTemplatePath();
  virtual DFile& getOutputFile() { return m_output; }
  // The stream of the page while it is written (null otherwise).
  virtual FILE* getOutputStream() const { return m_stream; }
  virtual const char* objectIdText(LogEvent* event);

  // frame + offset (clamped to 0 ... 4294967295) becomes the event's frame;
  // the event goes to the head of the list (the tail when addAtHead is off).
  LogEvent* addEvent(uint32_t frame, uint32_t dropFrame, uint32_t fps, double offset, int code,
                     EventLogObject* object, const char* text);

  TList<LogEvent>& events() { return m_events; }
  int eventCount() const { return m_events.count(); }
  void setLog(FILE* log) { m_log = log; }
  FILE* getLog() const { return m_log; }
  const CStr& getTitle() const { return m_title; }
  void setAddAtHead(bool atHead) { m_addAtHead = atHead; }
  // The template to use instead of the one of resource string 17.
  void setTemplate(const DFile& file) { m_template = file; }
  // The set of an export's new files that the page joins (committed with
  // them); without one the page replaces its file as soon as it is whole.
  void setOutputs(PartFileSet* outputs) { m_outputs = outputs; }

  // A frame count as the event log stores it: truncated toward zero and
  // kept within 0 ... 4294967295 (not-a-number gives 0).
  static uint32_t clampFrame(double frames);

 protected:
  // The empty event that stands in for the events of a log without any
  // while the page is written (it has no position to show).
  bool isPlaceholder(const LogEvent* event) const { return event && event == m_placeholder; }

  bool m_addAtHead;
  TList<LogEvent> m_events;
  DFile m_output;
  CStr m_title;
  FILE* m_log;
  DFile m_template;
  LogEvent* m_placeholder;
  PartFileSet* m_outputs = nullptr;
  FILE* m_stream = nullptr;
};
