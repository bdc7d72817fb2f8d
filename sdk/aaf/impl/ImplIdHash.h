#pragma once
// Hashes of class, definition and mob identities, for the tables that look
// objects up by them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sdk/aaf/AAFTypes.h"

// The identity's bytes mixed eight at a time (then any left one by one),
// with a final fold so that the low bits a table uses depend on them all.
inline size_t hashIdentityBytes(const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = 0xcbf29ce484222325ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  for (; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  h ^= h >> 29;
  return size_t(h);
}

struct AafUidHash {
  size_t operator()(const aafUID_t& id) const { return hashIdentityBytes(&id, sizeof id); }
};

struct AafMobIdHash {
  size_t operator()(const aafMobID_t& id) const { return hashIdentityBytes(&id, sizeof id); }
};
