// New WAV and AIFC media files that also become OMF 1.x media files (the
// setting "mediaconvertomfenable", on by default), under an AAF and under an
// OMF composition, the test job feeder moving each job's sound: every file
// still plays its job's samples to ffprobe and sox, ends in an OMF 1.x
// container whose media data are the file's own bytes, under the identities
// of the composition's master and file mobs, and the composition locates it
// (an AAF composition's WAVE descriptor summarises it by its real header).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/VantrelCli.h"
#include "platform/progress/ProgressInterrupt.h"
#include "sdk/omf/OMFTestHooks.h"
#include "share/Settings.h"
#include "tests/support/MediaJobFeeder.h"
#include "tests/support/TempHome.h"
#include "tests/writers/AafWriterTestSupport.h"
#include "tests/writers/MediaFileTestSupport.h"

namespace {

using aaftest::quote;

std::string sample(const char* name) { return std::string(VANTREL_SAMPLES) + "/xmeml/" + name; }

std::string shell(const std::string& command, int* status = nullptr) {
  return aaftest::run(command + " 2>&1", status);
}

std::string tool(const char* name, const std::string& args, int* status = nullptr) {
  return shell(aaftest::tool(name) + " " + args, status);
}

std::string value(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "?";
  size_t end = text.find_first_of(" \n", at);
  return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

using mediatest::be32;
using mediatest::le32;

struct Exported {
  int status = -1;
  std::vector<MediaJobFeeder::Job> jobs;
  std::vector<std::string> files;  // the media folder's files, sorted
  std::string folder;
  std::string output;
};

Exported exportWith(TempHome& home, const char* xml, const std::string& format, const std::string& kind,
                    std::vector<std::string> more = {}) {
  home.writeSettings("<plainlogenable>true</plainlogenable>");
  Exported e;
  std::string base = format + "-" + kind;
  e.output = home.file(base + "." + format);
  e.folder = home.file(base);
  MediaJobFeeder feeder;
  VantrelCliOptions options;
  options.installSignalHandler = false;
  std::vector<std::string> args = {"export",  sample(xml), "-o",           e.output, "--quiet", "--format",
                                   format,    "--audio-media", "create", "--audio-file", kind};
  if (format == "omf") more.insert(more.end(), {"--omf-mode", "daw"});
  args.insert(args.end(), more.begin(), more.end());
  e.status = vantrelMain(args, options);
  clearInterrupt();
  resetSettingsToDefaults();
  e.jobs = feeder.jobs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(e.folder, ec)) {
    e.files.push_back(entry.path().filename().string());
  }
  std::sort(e.files.begin(), e.files.end());
  return e;
}

// An AAF mob id as the OMF triple it stands for (the material's AUID text:
// major is its first word, minor its second and third, the prefix its last
// two bytes).
std::string tripleOfAafMobId(const std::string& text) {
  size_t at = text.rfind('.');
  std::string auid = text.substr(at + 1);
  unsigned long d1 = std::stoul(auid.substr(0, 8), nullptr, 16);
  unsigned long d2 = std::stoul(auid.substr(9, 4), nullptr, 16);
  unsigned long d3 = std::stoul(auid.substr(14, 4), nullptr, 16);
  unsigned long b6 = std::stoul(auid.substr(32, 2), nullptr, 16);
  unsigned long b7 = std::stoul(auid.substr(34, 2), nullptr, 16);
  return std::to_string(b6 + 256 * b7) + "." + std::to_string(d1) + "." + std::to_string(d2 | d3 << 16);
}

// What the composition says of its mobs: the ids of its master mobs, the
// file mob (by id) that locates each media file (by leaf name), and the
// summaries of its sound descriptors (hashes of their bytes).
struct Composition {
  std::set<std::string> masters;
  std::map<std::string, std::string> fileMobOf;  // leaf -> file mob id
  std::multiset<std::string> summaries;
};

Composition readOmf(const std::string& path) {
  Composition c;
  int status = -1;
  std::string mobs = tool("omfcheck.py", "mobs " + quote(path), &status);
  EXPECT_EQ(status, 0) << mobs;
  for (const std::string& l : aaftest::linesWith(mobs, "mob master ")) c.masters.insert(l.substr(11, l.find(' ', 11) - 11));
  std::string located = tool("omfcheck.py", "locators " + quote(path), &status);
  EXPECT_EQ(status, 0) << located;
  for (const std::string& l : aaftest::linesWith(located, "locator ")) {
    // locator 'NAME' ID VOLUME:LEAF dir=D omfi=B
    size_t id = l.find("' ") + 2;
    std::string mob = l.substr(id, l.find(' ', id) - id);
    size_t colon = l.find(':', id);
    c.fileMobOf[l.substr(colon + 1, l.find(" dir=") - colon - 1)] = mob;
  }
  std::string tree = tool("omfdump.py", quote(path), &status);
  for (const std::string& l : aaftest::linesWith(tree, "OMFI:WAVD:Summary")) c.summaries.insert(value(l, "md5"));
  return c;
}

Composition readAaf(const std::string& path) {
  Composition c;
  int status = -1;
  std::string tree = shell("/usr/bin/python3 " + quote(std::string(VANTREL_TOOLS) + "/aafdump.py") +
                               " --skip-meta " + quote(path),
                           &status);
  EXPECT_EQ(status, 0) << tree.substr(0, 2000);
  std::istringstream in(tree);
  std::string line, mobId, kind;
  while (std::getline(in, line)) {
    std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    // A mob of the content storage: "[n]: MasterMob", then its MobID.
    if (t[0] == '[' && t.find("]: ") != std::string::npos && t.size() > 3 && t.compare(t.size() - 3, 3, "Mob") == 0) {
      kind = t.substr(t.find("]: ") + 3);
    }
    if (t.rfind("MobID: ", 0) == 0) {
      mobId = tripleOfAafMobId(t.substr(7));
      if (kind == "MasterMob") c.masters.insert(mobId);
    }
    if (t.rfind("URLString: \"", 0) == 0) {
      std::string url = t.substr(12, t.size() - 13);
      c.fileMobOf[url.substr(url.rfind('/') + 1)] = mobId;
    }
    if (t.rfind("Summary: bytes(4096) sha256=", 0) == 0) c.summaries.insert(t.substr(28));
  }
  return c;
}

// The hash of a WAV file's first 4096 bytes as its writer left them when
// it closed the file: the RIFF size then reached the "omfi" chunk header
// (the container after it is taken in afterwards).
std::string headerHash(const std::string& bytes, uint64_t omfiEnd, const char* program, const std::string& scratch) {
  std::string header = bytes.substr(0, 4096);
  uint32_t riff = uint32_t(omfiEnd - 8);
  for (int i = 0; i < 4; ++i) header[4 + size_t(i)] = char(riff >> (8 * i));
  TempHome::writeFile(scratch, header);
  std::string out = shell(std::string(program) + " " + quote(scratch));
  return out.substr(0, out.find(' '));
}

void checkConverted(const Exported& e, const std::string& format, bool wave) {
  ASSERT_EQ(e.status, 0);
  ASSERT_FALSE(e.jobs.empty());
  ASSERT_EQ(e.files.size(), e.jobs.size());
  Composition comp = format == "aaf" ? readAaf(e.output) : readOmf(e.output);
  if (format == "omf") {
    int status = -1;
    std::string all = tool("omfcheck.py", "all " + quote(e.output), &status);
    EXPECT_EQ(status, 0) << all;
  }
  std::multiset<std::string> heard, wanted, headers;
  for (const MediaJobFeeder::Job& job : e.jobs) wanted.insert(std::to_string(job.written));
  bool secondChannel = false;
  for (const std::string& name : e.files) {
    SCOPED_TRACE(name);
    std::string path = e.folder + "/" + name;
    EXPECT_EQ(name.find("TEMP"), std::string::npos);
    EXPECT_EQ(name.substr(name.size() - 4), wave ? ".wav" : ".aif");
    secondChannel = secondChannel || name.find(".A02.") != std::string::npos;
    // The sound plays as before: ffprobe and sox count the job's samples.
    int status = -1;
    std::string info = shell("ffprobe -v error -show_entries stream=duration_ts,codec_name -of default=nw=1 " +
                                 quote(path),
                             &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_EQ(value(info, "codec_name"), wave ? "pcm_s16le" : "pcm_s16be");
    std::string samples = value(info, "duration_ts");
    heard.insert(samples);
    std::string counted = aaftest::run("sox --i -s " + quote(path) + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << counted;
    EXPECT_EQ(counted.substr(0, counted.find('\n')), samples);
    if (wave) {
      std::string chunks = tool("chunkcheck.py", quote(path), &status);
      EXPECT_EQ(status, 0) << chunks;
    }
    // The OMF 1.x container at its end: its media data are the bytes before it.
    std::string bytes = TempHome::readFile(path);
    uint64_t before = 0;
    if (wave) {
      size_t omfi = bytes.find("omfi", 4088);
      ASSERT_NE(omfi, std::string::npos);
      before = omfi + 8;
      EXPECT_EQ(omfi % 4096, 0u);
      EXPECT_EQ(le32(bytes, 4) + 8ull, bytes.size()) << "the RIFF size takes in the container";
      EXPECT_EQ(le32(bytes, omfi + 4) + before, bytes.size()) << "so does the omfi chunk";
      headers.insert(headerHash(bytes, before, format == "aaf" ? "sha256sum" : "md5sum", e.folder + ".header"));
    } else {
      before = 8 + be32(bytes, 4);
      before += before & 1;
    }
    ASSERT_LT(before, bytes.size());
    std::string dumped = tool("omfdump.py", "--no-tree " + quote(path), &status);
    ASSERT_EQ(status, 0) << dumped;
    EXPECT_NE(dumped.find("format=1.0d4"), std::string::npos) << dumped;
    std::string media = tool("omfcheck.py", "media " + quote(path), &status);
    ASSERT_EQ(status, 0) << media;
    std::vector<std::string> lines = aaftest::linesWith(media, "media ");
    ASSERT_EQ(lines.size(), 1u) << media;
    EXPECT_EQ(lines[0].rfind(wave ? "media WAVE " : "media AIFC ", 0), 0u) << media;
    EXPECT_EQ(value(lines[0], "data"), "0+" + std::to_string(before)) << media;
    // The composition's identities: the data's file mob is the one of the
    // composition that locates this file, the master mob one of its own;
    // the record's sound needs no picture track.
    std::string fileMob = value(lines[0], "mob");
    ASSERT_TRUE(comp.fileMobOf.count(name)) << name << " is located by no file mob";
    EXPECT_EQ(fileMob, comp.fileMobOf[name]);
    std::string mobs = tool("omfcheck.py", "mobs " + quote(path), &status);
    std::vector<std::string> masters = aaftest::linesWith(mobs, "mob master ");
    ASSERT_EQ(masters.size(), 1u) << mobs;
    std::string master = masters[0].substr(11, masters[0].find(' ', 11) - 11);
    EXPECT_TRUE(comp.masters.count(master)) << master << "\n" << mobs;
    EXPECT_EQ(masters[0].find("tracks=V"), std::string::npos) << mobs;
    EXPECT_EQ(masters[0].find(",V"), std::string::npos) << mobs;
  }
  EXPECT_TRUE(heard == wanted);
  EXPECT_TRUE(secondChannel) << "a channel 2 is named with A02";
  // The WAVE descriptors summarise the files by their real headers, as
  // their writer closed them.
  if (wave) {
    EXPECT_TRUE(comp.summaries == headers) << comp.summaries.size() << " summaries, " << headers.size() << " files";
  }
}

}  // namespace

TEST(CliExportOmfMedia, WaveAndAifcFilesBecomeOmfMediaUnderEitherComposition) {
  for (const char* format : {"aaf", "omf"}) {
    for (const char* kind : {"wave", "aifc"}) {
      SCOPED_TRACE(std::string(format) + " " + kind);
      TempHome home;
      Exported e = exportWith(home, "fcp7-v5_bare-musikk_25.xml", format, kind);
      checkConverted(e, format, std::string(kind) == "wave");
    }
  }
}

// A record with picture and sound, whose media files are made whole (no
// handles): its OMF media files' master mobs get the picture track too, with
// the AAF composition's picture values.
TEST(CliExportOmfMedia, AVideoRecordsFilesCarryItsPictureTrack) {
  TempHome home;
  Exported e = exportWith(home, "fcp7-v1_elsker_25.xml", "aaf", "wave", {"--handles", "entire"});
  ASSERT_EQ(e.status, 0);
  int withPicture = 0;
  for (const std::string& name : e.files) {
    std::string path = e.folder + "/" + name;
    int status = -1;
    std::string mobs = tool("omfcheck.py", "mobs " + quote(path), &status);
    ASSERT_EQ(status, 0) << mobs;
    std::vector<std::string> masters = aaftest::linesWith(mobs, "mob master ");
    ASSERT_EQ(masters.size(), 1u) << mobs;
    if (masters[0].find("tracks=V1@") == std::string::npos) continue;
    ++withPicture;
    std::string tree = tool("omfdump.py", quote(path), &status);
    ASSERT_EQ(status, 0) << tree;
    EXPECT_NE(tree.find("OMFI:DIDD:StoredWidth (omfi:Long) = 720"), std::string::npos) << tree;
    EXPECT_NE(tree.find("OMFI:DIDD:OffsetToRLEFrameIndexes (omfi:Long) = -1"), std::string::npos) << tree;
    EXPECT_NE(tree.find("OMFI:DIDD:AMEVersion (omfi:VarLenBytes) = <6 bytes> 020102030405"), std::string::npos);
  }
  EXPECT_GT(withPicture, 0);
}

// A container that cannot be written (here: every write of the toolkit
// fails) leaves each media file as its writer made it, a plain WAV file,
// which still gets its final name and the composition's locator.
TEST(CliExportOmfMedia, AFailedConversionStillNamesAndLocatesTheFile) {
  TempHome home;
  OmfTestFailWritesAfter(0);
  Exported e = exportWith(home, "fcp7-v5_bare-musikk_25.xml", "aaf", "wave");
  OmfTestFailWritesAfter(-1);
  ASSERT_EQ(e.status, 0);
  ASSERT_EQ(e.files.size(), e.jobs.size());
  Composition comp = readAaf(e.output);
  for (const std::string& name : e.files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find("TEMP"), std::string::npos);
    EXPECT_TRUE(comp.fileMobOf.count(name)) << "located";
    std::string path = e.folder + "/" + name;
    int status = -1;
    std::string chunks = tool("chunkcheck.py", quote(path), &status);
    EXPECT_EQ(status, 0) << chunks;
    std::string bytes = TempHome::readFile(path);
    EXPECT_EQ(le32(bytes, 4) + 8ull, bytes.size()) << "no container after the sound";
    tool("omfdump.py", "--no-tree " + quote(path), &status);
    EXPECT_NE(status, 0) << "not an OMF file";
  }
  std::string log = TempHome::readFile(home.file("state/Tarnwick/Logs/Vantrel FCP.log"));
  EXPECT_NE(log.find("** omf convert failed; '"), std::string::npos);
}
