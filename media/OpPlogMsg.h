#pragma once

#include "media/OpBase.h"

// A diagnostic operation: each cycle it logs its message and the top
// packet's rate, bits and count, and leaves the packet where it is.
class OpPlogMsg : public OpBase {
 public:
  OpPlogMsg(const char* message, bool errorMark, FILE* log);

  bool open(OpStack* stack) override;     // true
  bool execute(OpStack* stack) override;  // true
  bool close(OpStack* stack) override;    // true

 private:
  const char* message_;
  bool errorMark_;
};
