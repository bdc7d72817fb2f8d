#include "platform/progress/ProgressInterrupt.h"

#include <csignal>
#include <unistd.h>

namespace {

volatile sig_atomic_t gInterrupts = 0;

void onInterrupt(int) {
  if (gInterrupts > 0) {
    static const char kStop[] = "\nvantrel: stopped\n";
    ssize_t ignored = write(STDERR_FILENO, kStop, sizeof kStop - 1);
    (void)ignored;
    _exit(130);
  }
  gInterrupts = 1;
  static const char kAsk[] = "\nvantrel: cancelling the export (Ctrl-C again stops at once)\n";
  ssize_t ignored = write(STDERR_FILENO, kAsk, sizeof kAsk - 1);
  (void)ignored;
}

}  // namespace

void installInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

bool interruptRequested() { return gInterrupts != 0; }

void requestInterrupt() { gInterrupts = 1; }

void clearInterrupt() { gInterrupts = 0; }
