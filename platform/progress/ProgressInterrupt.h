#pragma once

// Ctrl-C while an export runs: the first interrupt asks the export to stop
// (the export's cancel points read it, through the progress window when
// there is one, directly when there is none); a second one removes every
// part file the process is writing and ends it at once with status 130.
// A terminate or hang-up signal (SIGTERM, SIGHUP) is taken as Ctrl-C is; a
// file-size limit (SIGXFSZ) does not end the process: the write that
// passes it fails, and the export with it.

// Installs the handlers (the command-line host does this first thing).
void installInterruptHandler();
// True once an interrupt was asked for.
bool interruptRequested();
// What the handler does on the first interrupt (also for tests).
void requestInterrupt();
// Forgets an interrupt (tests, and a host that runs several exports).
void clearInterrupt();

// The lines a progress display keeps drawn on the terminal just above the
// cursor: the handler clears them before its message, so that the display
// starts anew below it and nothing stale is left.
void setTerminalProgressLines(int lines);
int terminalProgressLines();
