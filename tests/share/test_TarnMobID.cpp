/*
 * Checks the conversions between a 32-byte MobID and the OMF triple of prefix, major and minor. An
 * id is filled from either side, by setOmfID or setAafMobID, and fromAaf tells which one it was.
 * That origin matters later, because setPrefix encodes a triple again but only patches two bytes
 * of a foreign MobID. The expected bytes are written out as hex text, which pins the layout itself
 * and not just the round trip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "share/TarnMobID.h"

namespace {

// `to` is inclusive, so hex(m, 30, 31) gives two bytes.
std::string hex(const uint8_t* p, int from, int to) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = from; i <= to; ++i) {
    if (i > from) s += ' ';
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

bool allZero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

TEST(TarnMobID, ConstructionZeroesEverything) {
  TarnMobID id;
  EXPECT_EQ(id.fromAaf(), 0u);
  EXPECT_TRUE(allZero(id.mobId(), 32));
  EXPECT_EQ(id.prefix(), 0u);
  // The parentheses around the name keep the preprocessor away: some system headers define major
  // and minor as function-like macros, which expand only when "(" follows directly.
  EXPECT_EQ((id.major)(), 0u);
  EXPECT_EQ((id.minor)(), 0u);
  EXPECT_EQ(id.instance(), 0u);
}

// setOmfID: the MobID bytes it encodes and the triple that decoding them gives back.
TEST(TarnMobID, OmfTripleEncodesAndDecodes) {
  struct Case {
    uint32_t prefix, major, minor;
    const char* bytes16to23;
    const char* bytes30to31;
    // Prefixes are stored low byte first with 0x80 set in the high byte: 0x1234 becomes 34 92.
    // Decoding leaves that bit in, giving 0x9234, except that 42 comes back as 42.
    uint32_t decodedPrefix;
  } cases[] = {
      {42, 1000, 7, "E8 03 00 00 07 00 00 00", "2A 80", 42},
      {5, 1, 1, "01 00 00 00 01 00 00 00", "05 80", 0x8005},
      {0x1234, 0xDEADBEEF, 0x01020304, "EF BE AD DE 04 03 02 01", "34 92", 0x9234},
      {0, 0, 0, "00 00 00 00 00 00 00 00", "00 80", 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    TarnMobID id;
    id.setOmfID(c.prefix, c.major, c.minor);
    EXPECT_EQ(id.fromAaf(), 0u);
    // The object keeps the prefix it was given, even where decoding its bytes yields another.
    EXPECT_EQ(id.prefix(), c.prefix);
    EXPECT_EQ((id.major)(), c.major);
    EXPECT_EQ((id.minor)(), c.minor);
    const uint8_t* m = id.mobId();
    EXPECT_EQ(hex(m, 0, 15), "06 0A 2B 34 01 01 01 01 01 01 0F 00 13 00 00 00");
    EXPECT_EQ(hex(m, 16, 23), c.bytes16to23);
    EXPECT_EQ(hex(m, 24, 29), "06 0E 2B 34 7F 7F");
    EXPECT_EQ(hex(m, 30, 31), c.bytes30to31);

    // Non-zero start values show that decode writes all four.
    uint32_t p = 9, ma = 9, mi = 9, in = 9;
    TarnMobID::decode(m, &p, &ma, &mi, &in);
    EXPECT_EQ(p, c.decodedPrefix);
    EXPECT_EQ(ma, c.major);
    EXPECT_EQ(mi, c.minor);
    EXPECT_EQ(in, 0u);

    TarnMobID back;
    back.setAafMobID(m);
    EXPECT_EQ(back.fromAaf(), 1u);
    EXPECT_EQ(back.prefix(), c.decodedPrefix);
    EXPECT_EQ((back.major)(), c.major);
    EXPECT_EQ(0, std::memcmp(back.mobId(), m, 32));
  }
}

TEST(TarnMobID, NoPrefixGivesZeroMobId) {
  TarnMobID id;
  // Gives the id real bytes first, so the zeros below prove that they were cleared.
  id.setOmfID(42, 3, 4);
  id.setOmfID(0xFFFFFFFF, 1, 1);
  EXPECT_TRUE(allZero(id.mobId(), 32));
  EXPECT_EQ(id.prefix(), 0xFFFFFFFFu);
  EXPECT_EQ((id.major)(), 1u);
  EXPECT_EQ((id.minor)(), 1u);
}

TEST(TarnMobID, InstanceIsBigEndianInBytes13To15) {
  uint8_t m[32];
  TarnMobID::encode(42, 1, 2, 0x00ABCDEF, m);
  EXPECT_EQ(hex(m, 12, 15), "13 AB CD EF");
  uint32_t instance = 0;
  // Outputs that are not wanted may be null.
  TarnMobID::decode(m, nullptr, nullptr, nullptr, &instance);
  EXPECT_EQ(instance, 0x00ABCDEFu);
}

TEST(TarnMobID, SetAafMobIdIgnoresNull) {
  TarnMobID id;
  id.setOmfID(42, 5, 6);
  id.setAafMobID(nullptr);
  EXPECT_EQ(id.fromAaf(), 0u);
  EXPECT_EQ((id.major)(), 5u);
}

TEST(TarnMobID, SetPrefix) {
  // A MobID that did not come from a triple: a UUID-style material number.
  uint8_t foreign[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f,
                         0x20, 0x13, 0x00, 0x00, 0x01, 0xaa, 0x3f, 0x09, 0x9d, 0xda, 0x93,
                         0x54, 0x4a, 0x88, 0xd2, 0x01, 0xa9, 0x63, 0xb4, 0x36, 0xe8};

  {  // From a MobID: bytes 30-31 get the prefix without the 0x80 bit.
    TarnMobID id;
    id.setAafMobID(foreign);
    EXPECT_EQ(id.setPrefix(42), 42u);
    EXPECT_EQ(hex(id.mobId(), 30, 31), "2A 00");
    EXPECT_EQ(id.prefix(), 42u);
    EXPECT_EQ(id.fromAaf(), 1u);
    // Bytes 13 to 15 of the foreign id are 00 00 01.
    EXPECT_EQ(id.instance(), 1u);
    // Nothing but the two prefix bytes may change.
    EXPECT_EQ(hex(id.mobId(), 0, 29), hex(foreign, 0, 29));
    EXPECT_EQ(id.setPrefix(0x0105), 0x0105u);
    EXPECT_EQ(hex(id.mobId(), 30, 31), "05 01");
  }
  {  // From a triple: encoded again with the new prefix.
    TarnMobID id;
    id.setOmfID(42, 1000, 7);
    EXPECT_EQ(id.setPrefix(7), 7u);
    EXPECT_EQ(hex(id.mobId(), 30, 31), "07 80");
    EXPECT_EQ((id.major)(), 1000u);
    EXPECT_EQ((id.minor)(), 7u);
  }
  {  // The current prefix changes nothing.
    TarnMobID id;
    id.setAafMobID(foreign);
    uint32_t p = id.prefix();
    EXPECT_EQ(id.setPrefix(p), p);
    EXPECT_EQ(0, std::memcmp(id.mobId(), foreign, 32));
  }
  {  // The no-prefix value clears the identity.
    TarnMobID id;
    id.setAafMobID(foreign);
    EXPECT_EQ(id.setPrefix(0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_TRUE(allZero(id.mobId(), 32));
    EXPECT_EQ(id.fromAaf(), 0u);
    // Here major becomes the no-prefix value too, whereas setOmfID with that prefix keeps the
    // major it is given.
    EXPECT_EQ((id.major)(), 0xFFFFFFFFu);
  }
}

}  // namespace
