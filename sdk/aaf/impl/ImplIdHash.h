#pragma once
// Hashes of class, definition and mob identities, for the tables that look
// objects up by them.

#include <cstddef>
#include <cstdint>

#include "sdk/aaf/AAFTypes.h"

// FNV-1a over the identity's bytes.
inline size_t hashIdentityBytes(const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return size_t(h);
}

struct AafUidHash {
  size_t operator()(const aafUID_t& id) const { return hashIdentityBytes(&id, sizeof id); }
};

struct AafMobIdHash {
  size_t operator()(const aafMobID_t& id) const { return hashIdentityBytes(&id, sizeof id); }
};
