#pragma once
// Keys, tags and byte mappings that the MXF writer and reader share: the
// two must agree on them for a file to read back as it was written.
#include <cstdint>
#include <vector>

namespace mxf {

// A partition pack's key; byte 13 says which partition (2 header, 3 body,
// 4 footer) and byte 14 its status.
const uint8_t kPartitionKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                   0x0d, 0x01, 0x02, 0x01, 0x01, 0x00, 0x04, 0x00};
constexpr int kPartitionPrefixSize = 13;
const uint8_t kPrimerKey[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                0x0d, 0x01, 0x02, 0x01, 0x01, 0x05, 0x01, 0x00};
// The local tag of every set's identity.
constexpr uint16_t kTagInstanceUID = 0x3c0a;

// An AUID in its stored (little-endian) form as 16 MXF bytes: Data4, then
// Data1, Data2 and Data3 big-endian.
inline void ulFromAuid(const uint8_t* p, std::vector<uint8_t>& out) {
  out.insert(out.end(), p + 8, p + 16);
  out.insert(out.end(), {p[3], p[2], p[1], p[0], p[5], p[4], p[7], p[6]});
}

// 16 MXF bytes back into an AUID's stored form.
inline void auidFromUl(const uint8_t* ul, std::vector<uint8_t>& out) {
  out.insert(out.end(), {ul[11], ul[10], ul[9], ul[8], ul[13], ul[12], ul[15], ul[14]});
  out.insert(out.end(), ul, ul + 8);
}

// A MobID in its stored form as a 32-byte UMID, or back: label, length and
// instance as they are, the material number's AUID fields byte-swapped (the
// same swap either way).
inline void swapUmid(const uint8_t* p, std::vector<uint8_t>& out) {
  out.insert(out.end(), p, p + 16);
  out.insert(out.end(), {p[19], p[18], p[17], p[16], p[21], p[20], p[23], p[22]});
  out.insert(out.end(), p + 24, p + 32);
}

// A big-endian 32-bit number, as a batch's count and element size are.
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace mxf
