#pragma once

// The common base of the model nodes and writers, the media operations and
// sample blocks, the event logs, text streams, timers and the other objects
// that are owned and deleted through a base pointer.
class RootObject {
 public:
  RootObject() = default;
  RootObject(const RootObject&) = default;
  RootObject& operator=(const RootObject&) = default;
  virtual ~RootObject() = default;
};
