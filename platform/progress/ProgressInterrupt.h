#pragma once

// Ctrl-C while an export runs: the first interrupt asks the export to stop
// (the progress windows turn it into their cancelled flag at their next
// event pumping); a second one ends the process at once with status 130.

// Installs the SIGINT handler (the command-line host does this).
void installInterruptHandler();
// True once an interrupt was asked for.
bool interruptRequested();
// What the handler does on the first interrupt (also for tests).
void requestInterrupt();
// Forgets an interrupt (tests, and a host that runs several exports).
void clearInterrupt();
