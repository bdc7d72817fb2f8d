/*
 * Backs CSTR_ASSERT: prints where a condition failed, then aborts.
 */
#include "share/str/StrAssert.h"

#include <cstdio>
#include <cstdlib>

void strAssertFailed(const char* file, unsigned line, const char* condition) {
  std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, condition);
  // abort need not flush stdio streams, so this must come first.
  std::fflush(stderr);
  std::abort();
}
