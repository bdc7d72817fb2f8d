#pragma once

// The precondition check of the string class and of the code that shares
// its rules. A failed check writes "<file>:<line>: failed assertion `<cond>'"
// to standard error, flushes it and aborts the process: a violated
// precondition is a programming error, never a state to recover from.
[[noreturn]] void strAssertFailed(const char* file, unsigned line, const char* condition);

#define CSTR_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : strAssertFailed(__FILE__, __LINE__, #cond))
