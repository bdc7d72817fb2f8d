#pragma once

#include <cstdint>

// One mob identity in the two forms the writers need: the 32-byte MobID of
// AAF and MXF files (a SMPTE basic UMID, laid out as the AAF library keeps it
// in memory) and the OMF form, the triple prefix, major, minor, plus the
// UMID's 24-bit instance number. Either form can be set; the other is derived.
//
// MobID layout made from a triple:
//   0-11  06 0A 2B 34 01 01 01 01 01 01 0F 00   UMID label
//   12    0x13                                  length of the rest
//   13-15 instance, big-endian 24 bits
//   16-19 major, little-endian
//   20-23 minor, little-endian
//   24-29 06 0E 2B 34 7F 7F
//   30    prefix bits 0-7
//   31    prefix bits 8-15, with 0x80 set
// Decoding reads the prefix back as byte 30 + 256 x byte 31, so the 0x80 bit
// stays in it, except that 0x802A reads as 42: only the prefix 42 survives a
// round trip through a MobID unchanged (files and peers rely on that form).
//
// The accessors major() and minor() are declared with parenthesised names so
// that the C library's major()/minor() macros cannot expand them here.
class TarnMobID {
 public:
  static constexpr uint32_t kNoPrefix = 0xFFFFFFFFu;

  TarnMobID();
  TarnMobID(const TarnMobID&) = default;
  TarnMobID& operator=(const TarnMobID&) = default;
  virtual ~TarnMobID();

  // 1 when the identity was set from a MobID, 0 when set from the triple.
  uint32_t fromAaf() const { return _fromAaf; }
  const uint8_t* mobId() const { return _mobId; }
  uint32_t prefix() const { return _prefix; }
  uint32_t (major)() const { return _major; }
  uint32_t (minor)() const { return _minor; }
  uint32_t instance() const { return _instance; }

  // Sets the triple (instance 0) and encodes the MobID from it; the prefix
  // kNoPrefix gives a MobID of 32 zero bytes.
  void setOmfID(uint32_t prefix, uint32_t major, uint32_t minor);
  // Copies a 32-byte MobID and decodes the triple and instance from it;
  // nothing happens for a null argument.
  void setAafMobID(const uint8_t* mobId);
  // Changes the prefix and returns the prefix field. kNoPrefix clears the
  // identity to (kNoPrefix, kNoPrefix, kNoPrefix); an identity set from a
  // MobID gets bytes 30-31 rewritten (without the 0x80 bit) and is decoded
  // again; an OMF identity is encoded again with the new prefix.
  uint32_t setPrefix(uint32_t prefix);

  static void decode(const uint8_t mobId[32], uint32_t* prefix, uint32_t* major,
                     uint32_t* minor, uint32_t* instance);
  static void encode(uint32_t prefix, uint32_t major, uint32_t minor, uint32_t instance,
                     uint8_t mobId[32]);

 private:
  uint32_t _fromAaf;
  uint8_t _mobId[32];
  uint32_t _prefix;
  uint32_t _major;
  uint32_t _minor;
  uint32_t _instance;
};
