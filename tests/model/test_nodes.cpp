/*
 * These tests build small chains of FcpPlugin nodes by hand and check what a node answers on its
 * own and through its parents. Queries a node has no answer for go up the parent chain, so a clip
 * two levels down gets the values of the node at the top. Text output is captured in memory
 * streams, which lets the tests compare both the exact bytes and the returned counts. The rest
 * covers the byte limit on names, flag lookup, copying a node, and how export phase 0 hands a node
 * its writer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/FcpPlugin.h"
#include "model/FcpSequence.h"
#include "tests/support/RecordingExport.h"

namespace {

// Hands back the dumped text, and through written the count that dump itself returned, so a test
// can compare the two.
std::string dumpOf(FcpRoot& node, int depth, int level, int* written = nullptr) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  int n = node.dump(f, depth, level);
  // buf and size are only dependable after the stream is flushed or closed, so the close has to
  // come before the string is built. The buffer belongs to the caller and is freed after the copy.
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  if (written) *written = n;
  return s;
}

std::string indentOf(FcpRoot& node, int levels, int* result) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  *result = node.indent(f, levels);
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

// A node that answers the queries a sequence answers, to see them travel
// up from its children.
class Answering : public FcpPlugin {
 public:
  Answering() : FcpPlugin("top", nullptr, "SEQUENCE") {}
  bool frameSize(int* w, int* h) override {
    *w = 1920;
    *h = 1080;
    return true;
  }
  Rational editRate() override { return Rational{25, 1}; }
  double sampleRate() override { return 48000.0; }
  uint32_t codecType() override { return 0x6170636E; }
};

TEST(FcpPluginNames, CutAtByteLimitAndCharacter) {
  struct Case {
    std::string in;
    size_t kept;
  } cases[] = {
      {std::string(300, 'a'), 255},
      {std::string(255, 'b'), 255},
      {std::string(254, 'c') + "\xC3\xA9", 254},       // "é" would end at byte 256: left out whole
      {std::string(253, 'd') + "\xC3\xA9", 255},       // fits exactly
      {std::string(253, 'e') + "\xE2\x82\xAC", 253},   // "€" needs 3 bytes: left out
      {"", 0},
  };
  // The limit counts bytes, not characters: 254 letters plus a two-byte character make 256, so the
  // name stops at 254 instead of keeping half a character.
  for (const Case& c : cases) {
    FcpPlugin node(c.in.c_str(), nullptr, "CLIP");
    EXPECT_EQ(std::string(node.name()), c.in.substr(0, c.kept));
  }
  FcpPlugin none(static_cast<const char*>(nullptr), nullptr, "CLIP");
  EXPECT_STREQ(none.name(), "");
}

TEST(FcpPluginQueries, DefaultsWithoutParentAndAnswersThroughParents) {
  FcpPlugin lone("lone", nullptr, "TRACK");
  EXPECT_EQ(lone.editRate(), (Rational{30, 1}));
  int w = 0, h = 0;
  EXPECT_FALSE(lone.frameSize(&w, &h));
  EXPECT_FALSE(lone.isFirst(nullptr));
  EXPECT_FALSE(lone.isFirst(&lone));
  EXPECT_EQ(lone.trackCount(2), 1);
  EXPECT_EQ(lone.timecode(), nullptr);
  EXPECT_EQ(lone.sequence(), nullptr);
  EXPECT_DOUBLE_EQ(lone.absoluteStart(), 0.0);

  // Only top overrides the queries. The clip's questions pass through the plain track node before
  // they are answered.
  Answering top;
  FcpPlugin track("V1", &top, "TRACK");
  FcpPlugin clip("clip", &track, "FILECLIP");
  EXPECT_EQ(clip.editRate(), (Rational{25, 1}));
  EXPECT_TRUE(clip.frameSize(&w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_DOUBLE_EQ(clip.sampleRate(), 48000.0);
  EXPECT_EQ(clip.codecType(), 0x6170636Eu);
  EXPECT_EQ(clip.parent(), &track);
  EXPECT_TRUE(clip.isType("FILECLIP"));
  EXPECT_FALSE(clip.isType("CLIP"));
}

TEST(FcpPluginFlags, HasFlagWithAndWithoutFound) {
  FcpPlugin node("n", nullptr, "FILEINFO");
  node.flags = 0x400000;
  // One shared bit is enough: the mask also holds 0x10, which the node lacks. A null found pointer
  // is accepted.
  EXPECT_TRUE(node.hasFlag(0x400000 | 0x10, nullptr));
  FcpPlugin* found = nullptr;
  EXPECT_FALSE(node.hasFlag(0x10, &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(node.hasFlag(0x400000, &found));
  EXPECT_EQ(found, &node);
  EXPECT_TRUE(node.contains(&node));
  EXPECT_FALSE(node.contains(nullptr));
}

TEST(FcpRootDump, StarsIndentationAndCounts) {
  FcpPlugin node("clip 1", nullptr, "FILECLIP");
  int written = 0;
  std::string flat = dumpOf(node, 0, 0, &written);
  EXPECT_EQ(flat, "FILECLIP name='clip 1'\n");
  EXPECT_EQ(written, static_cast<int>(flat.size()));
  // Level 2 gives four spaces and depth 3 gives three stars followed by a space. With depth 0 the
  // stars and their space are both left out.
  std::string deep = dumpOf(node, 3, 2, &written);
  EXPECT_EQ(deep, "    *** FILECLIP name='clip 1'\n");
  EXPECT_EQ(written, static_cast<int>(deep.size()));
  int result = 0;
  // Indentation is two spaces a level but stops at 38, which is 19 levels. The return value is
  // still the 25 levels asked for.
  EXPECT_EQ(indentOf(node, 25, &result), std::string(38, ' '));
  EXPECT_EQ(result, 25);
  EXPECT_EQ(indentOf(node, 3, &result), std::string(6, ' '));
}

TEST(FcpRootCopy, CopiesNameFlagsAndLinks) {
  FcpPlugin parent("p", nullptr, "TRACK");
  FcpPlugin source("source", &parent, "FILECLIP");
  source.flags = 0x20000;
  RecordingExport writer(RecordingExport::Format::Aaf);
  // Phase 0 gives source a writer first, so the copy has one to take over.
  source.exportPhase(&writer, 0, nullptr, 0.0);
  FcpPlugin copy;
  EXPECT_EQ(source.copyTo(&copy), &copy);
  EXPECT_STREQ(copy.typeName(), "FILECLIP");
  EXPECT_STREQ(copy.name(), "source");
  EXPECT_EQ(copy.flags, 0x20000u);
  EXPECT_EQ(copy.parent(), &parent);
  EXPECT_EQ(copy.writer, &writer);
  EXPECT_EQ(source.copyTo(nullptr), nullptr);
}

TEST(FcpRootPhase, PhaseZeroAttachesTheWriter) {
  FcpPlugin node("n", nullptr, "CLIP");
  RecordingExport a(RecordingExport::Format::Aaf), b(RecordingExport::Format::Omf);
  EXPECT_EQ(node.exportPhase(&a, 0, nullptr, 0.0), 0);
  EXPECT_EQ(node.writer, &a);
  // A later phase with another writer does not replace the one attached in phase 0.
  node.exportPhase(&b, 5, nullptr, 0.0);
  EXPECT_EQ(node.writer, &a);
}

}  // namespace
