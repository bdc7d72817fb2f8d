// The compound-file writer, read back by cfbcheck.py (own parser + python3-olefile) and by
// libgsf's `gsf list`.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "sdk/aaf/cfb/CfbWriter.h"
#include "tests/sdk_aaf/test_cfb_util.h"

using cfbtest::Sha256;
using cfbtest::TempDir;
using cfbtest::Tree;
using cfbtest::pattern;
using cfbtest::u16;
using cfbtest::utf8;
using cfbtest::writeAndCheck;

namespace {

// name becomes part of a test's name, so it must be unique and made of letters and digits. build
// fills a Tree for either sector size.
struct LayoutCase {
  const char* name;
  std::function<void(Tree&)> build;
};

const uint8_t kClassA[16] = {0x01, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x00, 0x2f,
                             0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01};
const uint8_t kClassB[16] = {0x01, 0x01, 0x01, 0x0d, 0x01, 0x01, 0x34, 0x00,
                             0x06, 0x0e, 0x2b, 0x34, 0x02, 0x06, 0x01, 0x01};

const LayoutCase kLayouts[] = {
    {"RootOnly", [](Tree&) {}},
    {"SizesAtMiniAndSectorEdges",
     [](Tree& t) {
       // The sizes stand around the 64-byte mini sector, both sector sizes and the cutoff: 4095
       // bytes still go to the mini stream, 4096 get sectors of their own.
       uint32_t i = 0;
       for (size_t size : {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 8191, 8192, 8193})
         t.stream(t.w.root(), u"s" + u16(std::to_string(size)), pattern(i++, size));
     }},
    {"DeepStorages",
     [](Tree& t) {
       CfbWriter::NodeId s = t.w.root();
       for (int depth = 0; depth < 40; ++depth) {
         // s moves down one level per round, so the last path has 40 storages. The properties grow
         // from 0 bytes at depth 0 to 39 * 37 = 1443, which keeps them in the mini stream.
         s = t.storage(s, u"Level-" + u16(std::to_string(depth)), depth % 2 ? kClassA : kClassB);
         t.stream(s, u"properties", pattern(uint32_t(depth), size_t(depth) * 37));
       }
       t.stream(s, u"Data-2702", pattern(99, 70000));
     }},
    {"WideStorage",
     [](Tree& t) {
       // Like a content storage holding many mobs: 1500 element storages in one set.
       CfbWriter::NodeId set = t.storage(t.w.root(), u"Content-3b03", kClassA);
       t.stream(set, u"Mobs-1901 index", pattern(1, 1500 * 40 + 15));
       for (uint32_t i = 0; i < 1500; ++i) {
         char name[32];
         // The index is in hexadecimal, as CfbWriter::Name writes it: the last one, 1499, gives
         // Mobs-1901{5db}.
         std::snprintf(name, sizeof name, "Mobs-1901{%x}", i);
         CfbWriter::NodeId m = t.storage(set, u16(name), kClassB);
         t.stream(m, u"properties", pattern(i, 20 + i % 300));
       }
     }},
    {"SiblingNamesOutsideAscii",
     [](Tree& t) {
       // Orders that depend on upper-casing beyond ASCII (and on length first).
       for (const char16_t* n : {u"a", u"B", u"c", u"\u00e9", u"\u00c8", u"\u00ff", u"\u03c9",
                                 u"\u0416", u"\u0434", u"\u01c5", u"\u00df", u"\ufb00", u"\u00b5",
                                 u"aa", u"AB", u"\u0430\u0431", u"x\U0001F600", u"Zz", u"zzz"})
         t.stream(t.w.root(), n, pattern(n[0], 10));
       CfbWriter::NodeId s = t.storage(t.w.root(), u"\u00c9t\u00e9", kClassA);
       t.stream(s, u"\u00e9T\u00c9-1", pattern(3, 5000));
     }},
    {"ManyLargeAndSmallStreams",
     [](Tree& t) {
       for (uint32_t i = 0; i < 40; ++i) {
         CfbWriter::NodeId s = t.storage(t.w.root(), u"EssenceData-1902{" + u16(std::to_string(i)) + u"}", kClassA);
         t.stream(s, u"properties", pattern(i, 69));
         // The first of these has 4096 bytes, the smallest size outside the mini stream, the last
         // 4096 + 39 * 9973 = 393043. Seeds from 1000 up differ from those of the properties.
         t.stream(s, u"Data-2702", pattern(i + 1000, 4096 + i * 9973));
       }
     }},
    {"SpooledStreams",
     [](Tree& t) {
       // Several MiB of small and large streams given as bytes: most of them lie in the
       // writer's spool file, not in memory, until the file is written (the spool's folder
       // cannot be used, so the one of temporary files serves).
       t.w.setSpoolFolder("/nonexistent/folder");
       for (uint32_t i = 0; i < 1500; ++i) {
         CfbWriter::NodeId s = t.storage(t.w.root(), u"Mob{" + u16(std::to_string(i)) + u"}", kClassA);
         t.stream(s, u"properties", pattern(i, 600 + i % 1200));
         // True for i = 7, 307, 607, 907 and 1207: five streams of 5013 to 162213 bytes lie
         // between the small ones.
         if (i % 300 == 7) t.stream(s, u"index", pattern(i + 7, 4096 + i * 131));
       }
       t.stream(t.w.root(), u"big", pattern(5, 3 << 20));
     }},
    {"GeneratedStreams",
     [](Tree& t) {
       t.generatedStream(t.w.root(), u"Data-2702", 3 << 20);
       // Below the cutoff, so a generated stream must also work as part of the mini stream; the
       // next one has no bytes to fetch.
       t.generatedStream(t.w.root(), u"SampleIndex-2b01", 3000);
       t.generatedStream(t.w.root(), u"Empty", 0);
     }},
};

class CfbLayout : public ::testing::TestWithParam<std::tuple<size_t, uint32_t>> {};

TEST_P(CfbLayout, ReadersFindEveryEntryWithItsBytes) {
  const LayoutCase& c = kLayouts[std::get<0>(GetParam())];
  TempDir dir;
  Tree t(std::get<1>(GetParam()));
  c.build(t);
  writeAndCheck(t, dir.file("out.aaf"));
}

// Every layout runs with both sector sizes. The range follows the size of kLayouts, so a new entry
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfbLayout,
    ::testing::Combine(::testing::Range(size_t(0), std::size(kLayouts)), ::testing::Values(512u, 4096u)),
    [](const ::testing::TestParamInfo<CfbLayout::ParamType>& info) {
      // Gives names such as RootOnly_512. GoogleTest takes letters, digits and underscores here
      // and requires unique names, which the sector size ensures.
      return std::string(kLayouts[std::get<0>(info.param)].name) + "_" +
             std::to_string(std::get<1>(info.param));
    });

// FAT and DIFAT sizes are found by a fixed point (FAT sectors cover themselves); stream sizes
// where one more sector tips the FAT into another sector, or past the 109 FAT sectors that the
// header lists (so a DIFAT sector appears), are where an off-by-one would show.
TEST(CfbWriter, FatAndDifatAtTheirEdges) {
  TempDir dir;
  // A FAT sector of 512 bytes lists 128 sectors. Beside the data there is one sector each for
  // directory, mini FAT and mini stream: 124 + 3 + 1 FAT sector = 128 fills one, 125 needs a
  // second. Likewise 13840 + 3 + 109 = 13952 = 109 * 128 fills the header's list, and 13841 needs
  // a DIFAT sector. 30000 needs 237 FAT sectors, 128 more than the header lists, and since a DIFAT
  // sector holds 127 of them, two of those.
  for (uint64_t sectors : {124, 125, 126, 127, 128, 129, 13840, 13841, 13842, 13843, 13844, 30000}) {
    SCOPED_TRACE("stream sectors " + std::to_string(sectors));
    Tree t(512);
    // These 100 bytes are what makes the mini FAT and the mini stream exist.
    t.stream(t.w.root(), u"properties", pattern(1, 100));
    // 3 bytes short of a full sector, so the size still rounds up to this count while the last
    // sector is partly filled.
    t.generatedStream(t.w.root(), u"Data-2702", sectors * 512 - 3);
    writeAndCheck(t, dir.file("edge.aaf"));
  }
}

TEST(CfbWriter, StreamFromFileTakesItsRange) {
  TempDir dir;
  std::vector<uint8_t> source = pattern(7, 300000);
  {
    // The enclosing block closes the file, so its bytes are flushed before the writer reads them.
    std::ofstream f(dir.file("essence.bin"), std::ios::binary);
    f.write(reinterpret_cast<const char*>(source.data()), std::streamsize(source.size()));
  }
  for (uint32_t ss : {512u, 4096u}) {
    Tree t(ss);
    CfbWriter::NodeId s = t.storage(t.w.root(), u"EssenceData-1902{0}", kClassA);
    struct Range { const char* name; size_t offset, size; };
    // A range inside the file, one small enough for the mini stream, one that ends exactly at the
    // end of the file, and one of no bytes that starts there.
    for (Range r : {Range{"Data-2702", 1234, 250000}, Range{"Small", 17, 1000},
                    Range{"Tail", 300000 - 5000, 5000}, Range{"Nothing", 300000, 0}}) {
      std::vector<uint8_t> part(source.begin() + long(r.offset), source.begin() + long(r.offset + r.size));
      // Tree has no method for file ranges, so the expected size and hash are recorded by hand,
      // under the path that the readers will report.
      t.streams[t.pathOf(s, u16(r.name))] = {part.size(), Sha256::of(part)};
      ASSERT_NE(t.w.addStreamFromFile(s, u16(r.name), dir.file("essence.bin"), r.offset, r.size),
                CfbWriter::kNoNode);
    }
    writeAndCheck(t, dir.file("out.aaf"));
  }
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// at + 3 must lie inside b. The casts come before the shifts, because a byte of 0x80 or more
// shifted left by 24 as int would run into the sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(CfbWriter, HeaderAndRootEntryFields) {
  TempDir dir;
  for (uint32_t ss : {512u, 4096u}) {
    SCOPED_TRACE(ss);
    Tree t(ss);
    t.stream(t.w.root(), u"properties", pattern(1, 68));
    ASSERT_EQ(t.w.write(dir.file("h.aaf")), 0);
    std::vector<uint8_t> b = readFile(dir.file("h.aaf"));
    // Stops before the fixed offsets below are read from a short or missing file.
    ASSERT_GE(b.size(), size_t(ss) * 2);
    EXPECT_EQ(b.size() % ss, 0u);
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    EXPECT_EQ(0, std::memcmp(b.data(), sig, 8));
    EXPECT_EQ(0, std::memcmp(b.data() + 8, ss == 4096 ? CfbWriter::kAafSignature4k : CfbWriter::kAafSignature512, 16));
    EXPECT_EQ(le16(b, 24), 0x003E);
    EXPECT_EQ(le16(b, 26), ss == 4096 ? 4 : 3);
    EXPECT_EQ(le16(b, 28), 0xFFFE);
    // Sector sizes are stored as powers of two: 1 << 9 = 512, 1 << 12 = 4096, and at offset 32 the
    // mini sector, 1 << 6 = 64.
    EXPECT_EQ(le16(b, 30), ss == 4096 ? 12 : 9);
    EXPECT_EQ(le16(b, 32), 6);
    EXPECT_EQ(le32(b, 40), ss == 4096 ? 1u : 0u);  // directory sectors: 0 in version 3
    EXPECT_EQ(le32(b, 44), 1u);                    // one FAT sector
    EXPECT_EQ(le32(b, 52), 0u);                    // transaction signature
    EXPECT_EQ(le32(b, 56), 4096u);                 // mini stream cutoff
    EXPECT_EQ(le32(b, 68), 0xFFFFFFFEu);           // no DIFAT sector
    EXPECT_EQ(le32(b, 72), 0u);
    // Entry 0 names the one FAT sector and is left out; the other 108 must be marked free. The
    // list ends at 76 + 4 * 109 = 512.
    for (size_t i = 1; i < 109; ++i) EXPECT_EQ(le32(b, 76 + 4 * i), 0xFFFFFFFFu);
    for (size_t i = 512; i < ss; ++i) ASSERT_EQ(b[i], 0) << i;
    // Sector n starts at (n + 1) * ss, because the header takes the place of one sector: sector 1
    // is at byte 1024 when ss is 512.
    size_t dir0 = (size_t(le32(b, 48)) + 1) * ss;
    EXPECT_EQ(0, std::memcmp(b.data() + dir0, u"Root Entry", 20));  // little-endian host
    // The name length counts bytes with the terminating NUL: (10 + 1) * 2. Next come the entry
    // type, 5 for the root, and the colour, 1 for black.
    EXPECT_EQ(le16(b, dir0 + 64), 22);
    EXPECT_EQ(b[dir0 + 66], 5);
    EXPECT_EQ(b[dir0 + 67], 1);
    EXPECT_EQ(0, std::memcmp(b.data() + dir0 + 80, CfbWriter::kAafRootClsid, 16));
    EXPECT_EQ(le32(b, dir0 + 120), 128u);  // mini stream: the used mini sectors, 2 * 64
  }
}

TEST(CfbWriter, OutputIsDeterministicAndTimesAreStored) {
  TempDir dir;
  Tree t(4096);
  CfbWriter::NodeId s = t.storage(t.w.root(), u"Header-2", kClassA);
  t.stream(s, u"properties", pattern(2, 500));
  // The four times differ in the last digit, so a swap of creation and modification time or of the
  // two entries would show. In decimal the first is 133137663984140289, as searched for below.
  t.w.setTimes(s, 0x01D9000000000001ull, 0x01D9000000000002ull);
  t.w.setTimes(t.w.root(), 0x01D9000000000003ull, 0x01D9000000000004ull);
  ASSERT_EQ(t.w.write(dir.file("a.aaf")), 0);
  // The same writer writes twice, so this also checks that a write leaves the tree and its
  // contents usable.
  ASSERT_EQ(t.w.write(dir.file("b.aaf")), 0);
  EXPECT_EQ(readFile(dir.file("a.aaf")), readFile(dir.file("b.aaf")));
  std::string json = cfbtest::run(cfbtest::tool("cfbcheck.py") + " --json " + cfbtest::quote(dir.file("a.aaf")));
  EXPECT_NE(json.find("\"created\": 133137663984140289"), std::string::npos) << json;
  EXPECT_NE(json.find("\"modified\": 133137663984140290"), std::string::npos) << json;
  // The root entry keeps a zero creation time, as readers require; cfbcheck checks it.
  EXPECT_EQ(cfbtest::cfbcheck(dir.file("a.aaf")).problems, std::vector<std::string>{});
}

TEST(CfbWriter, RefusedEntriesMakeTheWriteFail) {
  struct Case {
    // Returns the id of the call that must be refused; earlier calls in the same function set up
    // the conflict.
    const char* what;
    std::function<CfbWriter::NodeId(CfbWriter&)> add;
  };
  // Where numbers decide: 27 units plus {123} make 32, one too many, and the file range ~0 - 5 +
  // 10 wraps around to 4. An element's index counts as its hexadecimal text, so 26 clashes with
  // {1A} and 0xc with the third sibling, {c}.
  const Case cases[] = {
      {"empty name", [](CfbWriter& w) { return w.addStorage(w.root(), u""); }},
      {"32 units", [](CfbWriter& w) { return w.addStream(w.root(), std::u16string(32, u'x'), {}); }},
      {"slash", [](CfbWriter& w) { return w.addStorage(w.root(), u"a/b"); }},
      {"backslash", [](CfbWriter& w) { return w.addStorage(w.root(), u"a\\b"); }},
      {"colon", [](CfbWriter& w) { return w.addStorage(w.root(), u"a:b"); }},
      {"exclamation", [](CfbWriter& w) { return w.addStorage(w.root(), u"a!b"); }},
      {"NUL", [](CfbWriter& w) { return w.addStorage(w.root(), std::u16string(u"a\0b", 3)); }},
      {"same name other case",
       [](CfbWriter& w) {
         w.addStorage(w.root(), u"Header-2");
         return w.addStream(w.root(), u"HEADER-2", {});
       }},
      {"same name after upper-casing beyond ASCII",
       [](CfbWriter& w) {
         w.addStream(w.root(), u"\u00b5", {});        // micro sign upper-cases to Greek Mu
         return w.addStream(w.root(), u"\u039c", {});
       }},
      // A storage's first children are compared one by one, later ones found by their hash:
      // the child that moves them into the index, and one well past it.
      {"same name as the first of eight siblings",
       [](CfbWriter& w) {
         for (int i = 0; i < 8; ++i) w.addStream(w.root(), u"s" + std::u16string(1, char16_t(u'a' + i)), {});
         return w.addStream(w.root(), u"SA", {});
       }},
      {"same name among many siblings",
       [](CfbWriter& w) {
         CfbWriter::NodeId s = w.addStorage(w.root(), u"Mobs");
         // The 40 units from a to U+0088 stay distinct after upper-casing and include none of the
         // refused ones; MOB{C} meets the third.
         for (int i = 0; i < 40; ++i) w.addStorage(s, u"Mob{" + std::u16string(1, char16_t(u'a' + i)) + u"}");
         return w.addStorage(s, u"MOB{C}");
       }},
      // Names made once and given to many entries: a collection's elements by their index.
      {"element named as a sibling named by its text",
       [](CfbWriter& w) {
         CfbWriter::Name mob(u"Mob");
         CfbWriter::NodeId s = w.addStorage(w.root(), u"Mobs");
         for (uint32_t i = 0; i < 40; ++i) w.addStorage(s, CfbWriter::Name(mob, i));
         return w.addStorage(s, u"MOB{1A}");
       }},
      {"sibling named as an element",
       [](CfbWriter& w) {
         CfbWriter::NodeId s = w.addStorage(w.root(), u"Mobs");
         for (int i = 0; i < 40; ++i) w.addStorage(s, u"Mob{" + std::u16string(1, char16_t(u'a' + i)) + u"}");
         return w.addStorage(s, CfbWriter::Name(CfbWriter::Name(u"mob"), 0xc));
       }},
      {"element past 31 units",
       [](CfbWriter& w) { return w.addStorage(w.root(), CfbWriter::Name(CfbWriter::Name(std::u16string(27, u'x')), 0x123)); }},
      {"element of a refused name",
       [](CfbWriter& w) { return w.addStorage(w.root(), CfbWriter::Name(CfbWriter::Name(u"a:b"), 1)); }},
      {"parent is a stream",
       [](CfbWriter& w) { return w.addStorage(w.addStream(w.root(), u"s", {}), u"t"); }},
      {"parent does not exist", [](CfbWriter& w) { return w.addStorage(77, u"t"); }},
      {"source missing", [](CfbWriter& w) { return w.addStreamFromSource(w.root(), u"s", 10, {}); }},
      {"file range overflows",
       [](CfbWriter& w) { return w.addStreamFromFile(w.root(), u"s", "/x", ~0ull - 5, 10); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CfbWriter w(512);
    EXPECT_EQ(c.add(w), CfbWriter::kNoNode);
    EXPECT_FALSE(w.errorText().empty());
    // A refusal stays with the writer: a later good entry is accepted and gets an id, yet write()
    // returns EINVAL and creates no file.
    EXPECT_NE(w.addStream(w.root(), u"fine", {1, 2, 3}), CfbWriter::kNoNode);
    EXPECT_EQ(w.write(dir.file("refused.aaf")), EINVAL);
    EXPECT_TRUE(dir.list().empty());
  }
  // Only the two sector sizes of the format.
  CfbWriter odd(1024);
  // The bad size is reported by write(), not by the constructor.
  EXPECT_EQ(odd.write(dir.file("odd.aaf")), EINVAL);
  EXPECT_TRUE(dir.list().empty());
  // 31 units is the longest name allowed; the units beside those refused are allowed.
  CfbWriter w(512);
  EXPECT_NE(w.addStream(w.root(), std::u16string(31, u'x'), {1}), CfbWriter::kNoNode);
  CfbWriter::Name element(CfbWriter::Name(std::u16string(25, u'x')), 0x1ab);
  EXPECT_EQ(element.str(), std::u16string(25, u'x') + u"{1ab}");
  EXPECT_NE(w.addStorage(w.root(), element), CfbWriter::kNoNode) << w.errorText();
  EXPECT_EQ(CfbWriter::Name(CfbWriter::Name(u"Mobs-1901"), 0).str(), u"Mobs-1901{0}");
  // Holds the neighbours of the refused units: the quotation mark follows !, the dot and 0 enclose
  // /, 9 and ; enclose :, and the square brackets enclose the backslash.
  EXPECT_NE(w.addStream(w.root(), u"\x01 \"#.09;?@[]^`{}~\x7f\u0100", {1}), CfbWriter::kNoNode) << w.errorText();
  EXPECT_EQ(w.write(dir.file("ok.aaf")), 0) << w.errorText();
}

TEST(CfbWriter, SiblingOrder) {
  struct Case {
    std::u16string a, b;
    int order;
  };
  const Case cases[] = {
      {u"B", u"AA", -1},                        // length first
      {u"abc", u"ABC", 0},
      {u"a", u"B", -1},                         // case-blind
      {u"Header-2", u"MetaDictionary-1", -1},
      {u"properties", u"PROPERTIEs", 0},
      {u"\u00e9", u"\u00c9", 0},                // Latin-1 letters
      {u"\u00ff", u"\u0178", 0},                // y diaeresis upper-cases outside Latin-1
      {u"\u00e9", u"z", 1},
      {u"\u0434", u"\u0414", 0},                // Cyrillic
      {u"\u00df", u"S", 1},                     // sharp s keeps itself (no one-unit upper case)
      {u"\U0001F600", u"\U0001F601", -1},     // surrogate pairs compare as units
      {u"Components-1001{1a}", u"Components-1001{1B}", -1},  // after a long shared prefix
      {u"Components-1001{1a}", u"COMPONENTS-1001{1A}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.a) + " vs " + utf8(c.b));
    int got = CfbWriter::compareNames(c.a, c.b);
    // Reduces the result to its sign, since its size is not part of what is tested. The swapped
    // call must give the opposite sign, as a search through sorted siblings depends on a
    // consistent order.
    EXPECT_EQ((got > 0) - (got < 0), c.order);
    int back = CfbWriter::compareNames(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.order);
  }
}

// The upper-case table is generated data; it must agree with the Unicode database that the
// independent reader (and Python-based AAF readers) compare with, for every code unit.
TEST(CfbWriter, UpperCaseAgreesWithPythonForEveryCodeUnit) {
  int status = -1;
  // Python prints one line per code unit, in order, so the line number is the unit. Surrogates,
  // and letters whose upper case is longer than one character or beyond 16 bits, print themselves:
  // U+00DF, whose upper case is SS, gives 223.
  std::string out = cfbtest::run(
      "/usr/bin/python3 -c \"import sys\n"
      "for c in range(65536):\n"
      "  u = chr(c).upper() if not 0xD800 <= c <= 0xDFFF else chr(c)\n"
      "  sys.stdout.write('%d\\n' % (ord(u) if len(u) == 1 and ord(u) < 65536 else c))\"",
      &status);
  ASSERT_EQ(status, 0);
  size_t pos = 0;
  int mismatches = 0;
  for (uint32_t c = 0; c < 65536; ++c) {
    size_t e = out.find('\n', pos);
    ASSERT_NE(e, std::string::npos);
    uint32_t want = uint32_t(std::stoul(out.substr(pos, e - pos)));
    pos = e + 1;
    // The counter rises on mismatches alone, and the first nine are shown, so a wrong table does
    // not flood the output.
    if (CfbWriter::upperCase(char16_t(c)) != want && ++mismatches < 10)
      ADD_FAILURE() << std::hex << "U+" << c << ": " << uint32_t(CfbWriter::upperCase(char16_t(c)))
                    << " != " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

// A write that fails leaves neither the target nor a temporary file behind, and an older file
// at the target keeps its bytes.
TEST(CfbWriter, FailedWriteLeavesNoFile) {
  struct Case {
    const char* what;
    int expect;
    std::function<void(CfbWriter&, const TempDir&)> setup;
    const char* target;
  };
  const Case cases[] = {
      {"missing source file", ENOENT,
       [](CfbWriter& w, const TempDir& d) { w.addStreamFromFile(w.root(), u"Data-2702", d.file("gone.bin"), 0, 10000); },
       "out.aaf"},
      {"source file too short", EIO,
       [](CfbWriter& w, const TempDir& d) {
         // The file has 9000 bytes but the range ends at 100 + 9000 = 9100. The unnamed stream is
         // closed at the end of its statement, before the writer needs the file.
         std::ofstream(d.file("short.bin")) << std::string(9000, 'x');
         w.addStreamFromFile(w.root(), u"Data-2702", d.file("short.bin"), 100, 9000);
       },
       "out.aaf"},
      {"small stream from a missing file", ENOENT,
       [](CfbWriter& w, const TempDir& d) { w.addStreamFromFile(w.root(), u"tiny", d.file("gone.bin"), 0, 10); },
       "out.aaf"},
      {"generator fails half-way", EIO,
       [](CfbWriter& w, const TempDir&) {
         w.addStreamFromSource(w.root(), u"Data-2702", 8 << 20, [](uint64_t off, uint8_t* p, size_t n) {
           if (off >= (4u << 20)) return EIO;
           std::memset(p, 1, n);
           return 0;
         });
       },
       "out.aaf"},
      {"cancelled by the progress callback", ECANCELED,
       [](CfbWriter& w, const TempDir&) {
         w.addStreamFromSource(w.root(), u"Data-2702", 8 << 20, [](uint64_t, uint8_t* p, size_t n) {
           std::memset(p, 2, n);
           return 0;
         });
         w.setProgress([](uint64_t written, uint64_t total) {
           EXPECT_LE(written, total);
           // Returning false cancels the write, here at the first call that reports 3 MiB or more.
           return written < (3u << 20);
         });
       },
       "out.aaf"},
      {"folder missing", ENOENT, [](CfbWriter& w, const TempDir&) { w.addStream(w.root(), u"s", {1}); },
       "no/such/folder/out.aaf"},
      {"version 3 beyond 2 GiB", EFBIG,
       [](CfbWriter& w, const TempDir&) {
         // 3 GiB is past the limit for 512-byte sectors, and the size must be refused before the
         // source is asked for a byte, hence the failure inside the callback. 3ull keeps the shift
         // out of int.
         w.addStreamFromSource(w.root(), u"Data-2702", 3ull << 30, [](uint64_t, uint8_t*, size_t) {
           ADD_FAILURE() << "nothing may be written";
           return EIO;
         });
       },
       "out.aaf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::ofstream(dir.file("out.aaf")) << "an older file";
    CfbWriter w(512);
    c.setup(w, dir);
    // Listed after setup, which may add source files of its own, and sorted below because the
    // folder's order is unspecified.
    std::vector<std::string> before = dir.list();
    EXPECT_EQ(w.write(dir.file(c.target)), c.expect);
    EXPECT_FALSE(w.errorText().empty());
    std::vector<std::string> after = dir.list();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    std::vector<uint8_t> old = readFile(dir.file("out.aaf"));
    EXPECT_EQ(std::string(old.begin(), old.end()), "an older file");
  }
}

TEST(CfbWriter, SuccessfulWriteReplacesAnOlderFile) {
  TempDir dir;
  std::ofstream(dir.file("out.aaf")) << "an older file";
  Tree t(4096);
  t.stream(t.w.root(), u"properties", pattern(5, 68));
  writeAndCheck(t, dir.file("out.aaf"));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"out.aaf"});
  struct stat st;
  ASSERT_EQ(::stat(dir.file("out.aaf").c_str(), &st), 0);
  // The mask can be read just by setting it, so it is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The mode of a plain new file: with a mask of 022 it is 0644. A temporary file created as 0600
  // and renamed unchanged would fail here.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
