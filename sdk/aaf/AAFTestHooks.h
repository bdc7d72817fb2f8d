#pragma once
// Hooks that tests use to make the library's behaviour reproducible or to
// make it fail on purpose. Not for the program's own use.

#include "sdk/aaf/AAFTypes.h"

// Every AAFLoad returns `result` while it is non-zero; 0 restores the normal start.
void AAFTestSetLoadResult(AAFRESULT result);
// Every AAFFileOpenNewModifyEx returns `result` and no file while it is
// non-zero; 0 restores the normal creation.
void AAFTestSetOpenResult(AAFRESULT result);
// Timestamps come from `clock` (null: the system clock, UTC).
void AAFTestSetClock(const aafTimeStamp_t* clock);
// Mob ids and generation identifiers come from a counter started at `seed`
// (0: random identifiers).
void AAFTestSetIdSeed(aafUInt64 seed);
// Files of 512-byte sectors created while `bytes` is non-zero refuse essence
// past `bytes` (AAFRESULT_FILE_SIZE_LIMIT) in place of their 2 GiB limit;
// 0 restores the real limit.
void AAFTestSetEssenceLimit512(aafUInt64 bytes);
