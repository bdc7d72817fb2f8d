#pragma once

#include <cstdio>

class DFile;

// The program-wide diagnostic log call. A null handle writes nothing and
// returns 0; the standard output and error streams are written directly
// (returns the byte count); a registered log stream (PlogStream) writes
// through it (returns 0); any other handle writes nothing. What is written
// is in the file when plog returns (the standard streams are flushed; a log
// file is written through a mapping of it, see PlogStream), so the log is
// complete however the process ends; unknown handles are never touched.
int plog(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Closes the stream of the handle (if any) and clears it; an empty name
// opens nothing and returns 0. Otherwise ".out" becomes ".log" in the name
// and the log is opened in FolderLogs (openLogFile); returns 1. The
// setting "plainlogenable" makes every log plain.
int openLog(FILE** handle, const char* name, bool plain, bool append, bool rotate);
// Opens "<folder>/<name>" (the folder gets a "logs" component when its path
// holds no "Logs", and is created): with rotation the five older copies
// move up one number ("x 4.log" becomes "x 5.log", ..., "x.log" becomes
// "x 1.log") and "x 5.log" is deleted first; the file is opened with "a+"
// when appending, else "w+", scrambled unless plain, and gets the Finder
// type 'TEXT' and creator 'RimQ'. Returns 1.
int openLogFile(FILE** handle, DFile& folder, const char* name, bool plain, bool append,
                bool rotate);
// A new registered stream on the path; its FILE*, or null when the file
// could not be opened (no stream is kept then).
FILE* openPlogStream(const char* path, const char* mode, bool scrambled);
// Closes and forgets the registered stream of the handle; unknown handles
// are ignored.
void closePlog(FILE* handle);
// Rows of up to 32 bytes, each starting with a tab and ending with a line
// feed: when the format holds "08x", up to eight big-endian 32-bit words
// "0x%08x "; otherwise up to eight groups of up to four bytes "0x%02x,",
// each group followed by a blank. With ascii, each row ends with
// "  /* <the bytes as characters, '.' for non-printing> */".
void plogHexDump(FILE* stream, const char* format, const void* data, int size, bool ascii);
