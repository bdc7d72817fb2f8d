#include "platform/progress/ProgressInterrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

#include "platform/PartFile.h"

namespace {

volatile sig_atomic_t gInterrupts = 0;
std::atomic<int> gProgressLines{0};

void say(const char* text, size_t size) {
  ssize_t ignored = write(STDERR_FILENO, text, size);
  (void)ignored;
}

// Moves up over the progress lines and clears to the end of the screen
// (async-signal-safe: no stdio).
void clearProgressLines() {
  int lines = gProgressLines.exchange(0);
  if (lines <= 0 || lines > 9) return;
  char seq[] = "\r\033[0A\033[J";
  seq[3] = static_cast<char>('0' + lines);
  say(seq, sizeof seq - 1);
}

void onInterrupt(int) {
  if (gInterrupts > 0) {
    PartFile::removeAllParts();
    clearProgressLines();
    static const char kStop[] = "vantrel: stopped; no file was left half-written\n";
    say(kStop, sizeof kStop - 1);
    _exit(130);
  }
  gInterrupts = 1;
  clearProgressLines();
  static const char kAsk[] = "vantrel: cancelling the export (Ctrl-C again stops at once)\n";
  say(kAsk, sizeof kAsk - 1);
}

}  // namespace

void installInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A write past the file-size limit fails (EFBIG) instead of ending the
  // process with its part files.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool interruptRequested() { return gInterrupts != 0; }

void requestInterrupt() { gInterrupts = 1; }

void clearInterrupt() { gInterrupts = 0; }

void setTerminalProgressLines(int lines) { gProgressLines.store(lines); }

int terminalProgressLines() { return gProgressLines.load(); }
