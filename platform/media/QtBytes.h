#pragma once

#include <cstddef>
#include <cstdint>

// Numbers as movie and sound files store them, read from bytes that the
// caller has checked are there.

inline uint16_t qtBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t qtBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint64_t qtBe64(const uint8_t* p) { return (static_cast<uint64_t>(qtBe32(p)) << 32) | qtBe32(p + 4); }
inline uint16_t qtLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t qtLe32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void qtPutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void qtPutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
inline void qtPutBe64(uint8_t* p, uint64_t v) {
  qtPutBe32(p, static_cast<uint32_t>(v >> 32));
  qtPutBe32(p + 4, static_cast<uint32_t>(v));
}

// A four-char code from its text ('soun'), high byte first.
constexpr uint32_t qtFourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// The code as text for log lines: four characters, '.' for bytes that do
// not print. Kept in the caller's buffer of at least 5 bytes.
const char* qtFourCCText(uint32_t code, char out[5]);
