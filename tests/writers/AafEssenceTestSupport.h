#pragma once

// Helpers of the AAF writer's essence tests: a writer whose open medium the
// tests can look into, project types and compressions as the options hold
// them, identifiers as the independent reader prints them, and file bytes.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/FcpCompressionInfo.h"
#include "model/FcpProjectInfo.h"
#include "tests/writers/AafWriterTestSupport.h"

namespace aaftest {

// The options of an export that embeds its media.
const uint32_t kEmbedOptions =
    OptAaf | OptVideo | OptAudio | OptAudioEmbed | OptAudioMedia | OptVideoEmbed | OptVideoMedia;

constexpr uint32_t fourCC(const char* c) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
         uint8_t(c[3]);
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

inline std::string auidText(const aafUID_t& a) {
  char t[40];
  std::snprintf(t, sizeof t, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", a.Data1, a.Data2, a.Data3,
                a.Data4[0], a.Data4[1], a.Data4[2], a.Data4[3], a.Data4[4], a.Data4[5], a.Data4[6], a.Data4[7]);
  return t;
}

inline std::string mobIdText(const aafMobID_t& id) {
  char b[16];
  std::snprintf(b, sizeof b, ".%02x.%02x%02x%02x.", id.length, id.instanceHigh, id.instanceMid, id.instanceLow);
  return "mobid:" + hex(id.SMPTELabel, 12) + b + auidText(id.material);
}

inline FcpProjectInfo project(const char* name, int32_t width, int32_t height, int32_t fields = 2) {
  FcpProjectInfo p;
  p.name = name;
  p.width = width;
  p.height = height;
  p.fields = fields;
  p.enabled = 1;
  return p;
}

inline FcpCompressionInfo compression(const char* name, const char* codec, int32_t id, int32_t bits, int32_t frame,
                                      int32_t line1 = 0, int32_t line2 = 0) {
  FcpCompressionInfo c;
  c.name = name;
  c.codec = fourCC(codec);
  c.id = id;
  c.bits = bits;
  c.frame = frame;
  c.lineMap[0] = line1;
  c.lineMap[1] = line2;
  return c;
}

// The project type offering only that compression.
inline FcpProjectInfo offering(FcpProjectInfo p, const FcpCompressionInfo& c) {
  p.compressions.addTail(new FcpCompressionInfo(c));
  return p;
}

// Makes the project type and its first compression the options' current ones.
inline void choose(FcpPreferences& preferences, const FcpProjectInfo& p) {
  preferences.setCurrentProjectInfo(p);
  preferences.rebuildCompressionList(0);
}

// A writer whose open medium the tests can look into.
class EssenceWriter : public TestWriter {
 public:
  using TestWriter::TestWriter;
  IAAFEssenceAccess* access() const { return essenceAccess; }
  IAAFEssenceData* data() const { return essenceData; }
  uint64_t written() const { return samplesWritten; }
  // The mob id of the open medium's file mob (its essence data's).
  aafMobID_t fileMobId() const {
    aafMobID_t id{};
    EXPECT_TRUE(essenceData);
    if (essenceData) {
      EXPECT_EQ(essenceData->GetFileMobID(&id), 0);
    }
    return id;
  }
};

}  // namespace aaftest
