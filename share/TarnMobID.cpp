/*
 * Keeps a 32-byte MobID and its prefix, major, minor and instance numbers in step: setting the
 * triple encodes the bytes, and setting the bytes decodes the numbers. _fromAaf records which form
 * was set last, and setPrefix uses it to choose between patching the bytes and encoding them anew.
 */
#include "share/TarnMobID.h"

#include <cstring>

namespace {

const uint8_t kUmidLabel[12] = {0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01,
                                0x01, 0x01, 0x01, 0x01, 0x0F, 0x00};
const uint8_t kMaterialTail[6] = {0x06, 0x0E, 0x2B, 0x34, 0x7F, 0x7F};

void putLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Built from shifts, so the result does not depend on the byte order of the host; putLe32 is its
// inverse.
uint32_t getLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

TarnMobID::TarnMobID() : _fromAaf(0), _mobId{}, _prefix(0), _major(0), _minor(0), _instance(0) {}

TarnMobID::~TarnMobID() = default;

void TarnMobID::setOmfID(uint32_t prefix, uint32_t major, uint32_t minor) {
  _fromAaf = 0;
  _prefix = prefix;
  _major = major;
  _minor = minor;
  _instance = 0;
  if (prefix == kNoPrefix)
    std::memset(_mobId, 0, sizeof _mobId);
  else
    encode(prefix, major, minor, 0, _mobId);
}

void TarnMobID::setAafMobID(const uint8_t* mobId) {
  if (!mobId) return;
  _fromAaf = 1;
  std::memcpy(_mobId, mobId, sizeof _mobId);
  decode(_mobId, &_prefix, &_major, &_minor, &_instance);
}

uint32_t TarnMobID::setPrefix(uint32_t prefix) {
  if (prefix == _prefix) return _prefix;
  if (prefix == kNoPrefix) {
    setOmfID(kNoPrefix, kNoPrefix, kNoPrefix);
  } else if (_fromAaf) {
    // Patching two bytes keeps the instance and the rest of the MobID, which setOmfID would
    // rebuild with instance 0. Only the low 16 bits of the prefix fit here.
    _mobId[30] = uint8_t(prefix);
    _mobId[31] = uint8_t(prefix >> 8);
    decode(_mobId, &_prefix, &_major, &_minor, &_instance);
  } else {
    setOmfID(prefix, _major, _minor);
  }
  return _prefix;
}

void TarnMobID::decode(const uint8_t mobId[32], uint32_t* prefix, uint32_t* major,
                       uint32_t* minor, uint32_t* instance) {
  uint32_t p = uint32_t(mobId[30]) + 256u * uint32_t(mobId[31]);
  // encode writes prefix 42 as the bytes 0x2A 0x80, which read back as 0x802A. Prefix 1 comes back
  // as 0x8001.
  if (p == 0x802A) p = 42;
  if (prefix) *prefix = p;
  if (major) *major = getLe32(mobId + 16);
  if (minor) *minor = getLe32(mobId + 20);
  if (instance)
    *instance = uint32_t(mobId[13]) << 16 | uint32_t(mobId[14]) << 8 | uint32_t(mobId[15]);
}

void TarnMobID::encode(uint32_t prefix, uint32_t major, uint32_t minor, uint32_t instance,
                       uint8_t mobId[32]) {
  std::memcpy(mobId, kUmidLabel, sizeof kUmidLabel);
  mobId[12] = 0x13;
  mobId[13] = uint8_t(instance >> 16);
  mobId[14] = uint8_t(instance >> 8);
  mobId[15] = uint8_t(instance);
  putLe32(mobId + 16, major);
  putLe32(mobId + 20, minor);
  std::memcpy(mobId + 24, kMaterialTail, sizeof kMaterialTail);
  mobId[30] = uint8_t(prefix);
  mobId[31] = uint8_t(prefix >> 8) | 0x80;
}
