// The independent reader: a toolkit-written sample reads whole and its dump is golden; a
// damaged file gets a message and a failing status, never a traceback.
#include <fstream>
#include <iterator>
#include <sstream>

#include "OmfTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TempHome.h"

namespace {

const std::string kSample = std::string(VANTREL_FIXTURES) + "/sdk_omf/aafsdk_Complx2x_omf2.omf";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(OmfReader, ToolkitSampleDumpIsGolden) {
  ToolResult r = omfdump(kSample);
  // A dump that failed would only give a confusing golden mismatch, so the test stops here.
  ASSERT_EQ(0, r.status) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("objects: 112 omf")) << r.out.substr(0, 400);
  EXPECT_TRUE(matchesGolden(r.out, "sdk_omf/aafsdk_Complx2x_omf2.dump.txt"));
}

TEST(OmfReader, ToolkitSampleMediaExtracts) {
  TempHome home;
  ToolResult r = omfdump(kSample, "--no-tree --extract " + shellQuote(home.file("media")));
  ASSERT_EQ(0, r.status) << r.out;
  ToolResult sox = runCommand("soxi -s " + shellQuote(home.file("media/media-2.aif")));
  EXPECT_EQ(0, sox.status) << sox.out;
  EXPECT_EQ("29429\n", sox.out);
}

// Each case spoils one thing in a good file. The byte offsets used belong to this sample alone and
// have to be found anew if it is ever replaced.
TEST(OmfReader, DamagedFilesAreRefusedWithAMessage) {
  TempHome home;
  const std::string sample = readAll(kSample);
  ASSERT_FALSE(sample.empty());
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  std::string badMagic = sample;
  // The label is the last 24 bytes, with the magic at its start and the TOC offset at its byte 16,
  // which is 8 from the end.
  badMagic[sample.size() - 24] = 'X';
  std::string badToc = sample;
  badToc[sample.size() - 8] = char(0xFF);  // the TOC offset points elsewhere
  std::string badCode = sample;
  badCode[127244] = char(0x30);  // an unknown TOC code
  std::string crossing = sample;
  // Only four bytes are left of a 1024-byte block at 1020, too few for the entry this code
  // announces.
  crossing[127244 + 1020] = 0x01;  // a NewObject that runs over the block's end
  // The "cut" case puts the label back after half of the file, so the magic is still found and the
  // damage shows only when the label is followed.
  std::vector<Case> cases = {
      {"empty", std::string(), "no container label"},
      {"short", sample.substr(0, 20), "no container label"},
      {"magic", badMagic, "no Bento label magic"},
      {"toc offset", badToc, "error:"},
      {"toc code", badCode, "unknown TOC code"},
      {"cut", sample.substr(0, sample.size() / 2) + sample.substr(sample.size() - 24), "error:"},
      {"block", crossing, "error:"},
  };
  for (const Case& c : cases) {
    std::string path = home.file("damaged.omf");
    TempHome::writeFile(path, c.bytes);
    ToolResult r = omfdump(path, "--no-tree");
    EXPECT_EQ(1, r.status) << c.name << "\n" << r.out;
    EXPECT_NE(std::string::npos, r.out.find(c.message)) << c.name << "\n" << r.out;
    // An uncaught Python exception also ends with status 1, so the status alone would not tell a
    // crash from a proper refusal.
    EXPECT_EQ(std::string::npos, r.out.find("Traceback")) << c.name << "\n" << r.out;
  }
}

TEST(OmfReader, BigEndianFileReadsAsTheLittleEndianOne) {
  TempHome home;
  std::string be = home.file("be.omf");
  ToolResult swap = runCommand("/usr/bin/python3 " + shellQuote(std::string(VANTREL_TOOLS) + "/omfswap.py") + " " +
                               shellQuote(kSample) + " " + shellQuote(be));
  ASSERT_EQ(0, swap.status) << swap.out;
  ToolResult le = omfdump(kSample), big = omfdump(be);
  ASSERT_EQ(0, big.status) << big.out;
  EXPECT_NE(std::string::npos, big.out.find("order=BE flags=0x0000")) << big.out.substr(0, 200);
  // Line by line the same tree, but for the byte order marks ('II' 18761, 'MM' 19789).
  std::istringstream a(le.out), b(big.out);
  std::string la, lb;
  // The first lines name the byte order and differ by design, so both are taken off before the
  // comparison.
  std::getline(a, la);
  std::getline(b, lb);
  int differing = 0;
  while (std::getline(a, la) && std::getline(b, lb)) {
    if (la == lb) continue;
    ++differing;
    EXPECT_NE(std::string::npos, la.find("ByteOrder (omfi:Int16) = 18761")) << la;
    EXPECT_NE(std::string::npos, lb.find("ByteOrder (omfi:Int16) = 19789")) << lb;
  }
  // An exact count: more would mean a value swapped wrongly, fewer a mark left unswapped.
  EXPECT_EQ(2, differing);
}
