#pragma once

#include <cstdint>
#include <cstring>

// Little-endian stores for the compound file and the structured storage in it: on a
// little-endian host the value's own bytes in one store (byte loops are not merged into one by
// the compiler, and a large file's directory and properties take millions of them).
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline void storeLe16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void storeLe32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void storeLe64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
#else
inline void storeLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void storeLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void storeLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
#endif
