/*
 * Writes one log line per cycle in two calls, ending in (NULL) when the stack holds no packet.
 */
#include "media/OpPlogMsg.h"

#include "share/Plog.h"
#include "share/Rates.h"

// Only the pointer is kept, so the message has to outlive the object.
OpPlogMsg::OpPlogMsg(const char* message, bool errorMark, FILE* logStream)
    : OpBase(logStream, "Plog"), message_(message ? message : ""), errorMark_(errorMark) {}

bool OpPlogMsg::open(OpStack*) { return true; }

bool OpPlogMsg::execute(OpStack* stack) {
  plog(log, "%s %s ", errorMark_ ? "**" : "  ", message_);
  OpStackData* top = stack ? stack->top() : nullptr;
  if (top) {
    plog(log, "%dHz [%d] %d\n", wholeInt(top->rate[0]), top->bits, top->count);
  } else {
    plog(log, "(NULL)\n");
  }
  return true;
}

bool OpPlogMsg::close(OpStack*) { return true; }
