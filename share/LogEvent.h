#pragma once

#include <cstdint>
#include <cstdlib>

class EventLogObject;

// One user-facing event of an export, owned by its event log's list.
struct LogEvent {
  uint32_t frame = 0;      // position in frames in the outermost sequence's time, as posted
  uint32_t dropFrame = 0;  // 0 or 1
  uint32_t fps = 0;        // nominal frame rate; only the low 16 bits are used
  int32_t code = 0;        // an event code of the event-code table
  char* text = nullptr;    // owned copy, or null
  EventLogObject* object = nullptr;  // the node concerned, not owned, or null
  // The frame the page shows: the posted frame placed by the object
  // (prepareEvent), made again from the posted frame at every write.
  uint32_t shownFrame = 0;

  LogEvent() = default;
  LogEvent(const LogEvent&) = delete;
  LogEvent& operator=(const LogEvent&) = delete;
  ~LogEvent() { std::free(text); }
};
