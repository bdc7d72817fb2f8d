#pragma once

#include "share/BaseEventLog.h"
#include "share/ConvertMacroExpand.h"

// An event log with a macro expander of its own and the operations to post
// and drop events.
class ConvertEventLog : public BaseEventLog {
 public:
  ConvertEventLog();
  ~ConvertEventLog() override;

  const char* messageText(int) override { return nullptr; }
  const char* categoryText(int) override { return nullptr; }
  void setMacroFile(const DFile& file) override;

  // An event of an object (not used by this program).
  virtual bool logObjectEvent(uint32_t frame, uint32_t dropFrame, uint32_t fps, int code,
                              EventLogObject* object, const char* text);
  // An event without object.
  virtual bool logMessage(uint32_t frame, uint32_t dropFrame, uint32_t fps, int code,
                          const char* text);
  // Deletes every event of the object; true when there was one.
  virtual bool removeObjectEvents(EventLogObject* object);

  ConvertMacroExpand* getConvertExpander() const { return m_convertExpander; }

 private:
  ConvertMacroExpand* m_convertExpander;
};
