#pragma once

// What the event log asks of a node of the edit model that an event
// concerns. The model's node classes implement it; the event log never owns
// such an object, and a node that is being destroyed drops its events with
// forgetLogObject first.
class EventLogObject {
 public:
  enum Kind {
    KindOther = 0,     // any other node: the event keeps its frame
    KindSequence = 1,  // a sequence: its absolute start is added to the frame
    KindClip = 2,      // a clip: the frame is its record start plus its absolute start
  };

  virtual ~EventLogObject() = default;

  virtual Kind eventLogKind() const = 0;
  // The offset in frames of the node's time origin in the outermost
  // sequence (the node's absoluteStart).
  virtual double eventLogAbsoluteStart() = 0;
  // A clip's record start in frames (its _start); unused for other kinds.
  virtual double eventLogRecordStart() = 0;
  // The track label ("V1", "A2"...) and the clip label (names joined by
  // ":" down to the node) of this node, appended to the buffer of size
  // bytes; true when something was written.
  virtual bool eventLogTrackLabel(char* buffer, int size) = 0;
  virtual bool eventLogClipLabel(char* buffer, int size) = 0;
};
